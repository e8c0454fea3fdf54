/*
 * Takes an answer through one of several forms and keeps it as a single text in m_answer. The
 * constructor reads the card's options and input kind once and builds the matching widgets. An
 * edit in a field or a picked option is stored first, then refresh redraws the selection or the
 * check area, and m_onChanged is called last; the sort form stores and reports without a refresh.
 * setAnswer goes the other way, from the caller to the widgets. The write-check compares the text
 * with the options through namedOptions and rebuilds its chips from the result.
 */
#include "features/cards/answer_input.h"

#include "features/cards/answer_frame.h"
#include "features/cards/sort_answer.h"
#include "features/cards/sort_input.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/rounded_box.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kDrawIcon{0xe746};
constexpr AppIcon kMicIcon{0xe029};

// One option of a choice: a row with a radio mark and the option's text,
// drawn inverted while selected.
class OptionButton : public QAbstractButton {
public:
    OptionButton(const QString& option, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = rowOf(this, 12, QMargins(16, 14, 16, 14));
        row->addSpacing(30); // the radio mark and its gap
        m_label = new KitText(option, TextRoles::bodyMedium(), ColorRoles::ink(), this);
        row->addWidget(m_label, 1);
        // Drawn as a radio and read as one: a button that says "selected".
        Accessibility::makeSingleNode(this, QAccessible::RadioButton, option);
    }

    // The label is a child widget with its own colour, so it is switched here along with the flag
    // that paintEvent reads. The accessible state is set too, because nothing else tells a screen
    // reader about the inversion.
    void setSelected(bool selected)
    {
        m_selected = selected;
        m_label->setColor(selected ? ColorRoles::background() : ColorRoles::ink());
        Accessibility::setSelected(this, selected);
        update();
    }
    bool isSelected() const { return m_selected; }

    // The row decides the size, and its height for a given width is passed on so that the column
    // can give a narrow button more height.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppPalette& palette = PaletteContext::palette(this);
        paintAnswerFrame(painter, rect(), 14, palette, m_selected);
        // The square starts at the row's left margin of 16 and takes 18 of the 30 the constructor
        // reserves before the text, so these numbers have to change together.
        const QRectF mark(16, height() / 2.0 - 9, 18, 18);
        const QColor markColor = m_selected ? palette.background : palette.inkMuted;
        painter.setPen(QPen(markColor, 2));
        painter.setBrush(Qt::NoBrush);
        // Drawing the ring 1 inside the square keeps its 2 wide pen within the 18 across, which
        // leaves 14 free inside. The dot below is 8 across, so a gap of 3 stays around it.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(markColor);
            painter.drawEllipse(mark.adjusted(5, 5, -5, -5));
        }
    }

private:
    KitText* m_label;
    bool m_selected = false;
};

// An option of the write-check: inverted with a check mark once named.
class CheckChip : public QWidget {
public:
    // A chip keeps the state it is built with: refresh makes new chips instead of changing old
    // ones. The spoken text carries the state as a suffix, since the check mark is only painted.
    CheckChip(const QString& option, bool named, QWidget* parent) : QWidget(parent), m_named(named)
    {
        auto* row = rowOf(this, 4, QMargins(12, 6, 12, 6));
        if (named)
            row->addSpacing(12 + 2); // the check mark
        row->addWidget(new KitText(option, TextRoles::labelMedium(),
                                   named ? ColorRoles::background() : ColorRoles::inkMuted(), this));
        Accessibility::makeSingleNode(this, QAccessible::StaticText,
                                      named ? option + QStringLiteral(", named") : option);
    }
    bool isNamed() const { return m_named; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppPalette& palette = PaletteContext::palette(this);
        // Half the height as the radius turns the frame into a pill at any height.
        paintAnswerFrame(painter, rect(), height() / 2.0, palette, m_named);
        if (m_named)
            paintIcon(painter, QRectF(12, height() / 2.0 - 6, 12, 12), KitIcons::check, palette.background);
    }

private:
    bool m_named;
};

} // namespace

// Looks for each option first as the start of a word, then through its Thai alternatives. With the
// option "test", the answer "We Tested it" names it, because only the start is tied to a boundary,
// while "contest" does not.
QStringList namedOptions(const QString& answer, const QStringList& options, const QStringList& optionsTh)
{
    const QString lower = answer.toLower();
    QStringList named;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& option = options.at(i);
        // \b without the unicode flag: the ASCII word boundary, as the stored
        // checks were made with.
        static const QString kAsciiBoundary = QStringLiteral("(?<![A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])");
        // The group keeps both halves of the boundary in front of the option; without it the
        // alternation would split the whole pattern in two. Escaping makes punctuation in an
        // option literal. The two-argument arg fills both places in one pass, so a "%1" inside an
        // option is not replaced again.
        const QRegularExpression pattern(QStringLiteral("(?:%1)%2").arg(kAsciiBoundary,
                                                                          QRegularExpression::escape(option.toLower())));
        bool found = pattern.match(lower).hasMatch();
        // The Thai list may be shorter than the options, so the index is checked before at(i).
        // These alternatives are searched in the answer as passed, not in the lower-cased copy,
        // and as plain substrings, since Thai is written without spaces between words.
        if (!found && i < optionsTh.size()) {
            for (const QString& alternative : optionsTh.at(i).split(QLatin1Char('|'))) {
                const QString thai = alternative.trimmed();
                // Every string contains the empty one, so without this test a value such as "a||b"
                // or an empty entry would name its option for any answer.
                if (!thai.isEmpty() && answer.contains(thai)) {
                    found = true;
                    break;
                }
            }
        }
        // An option listed twice is reported once, at its first place.
        if (found && !named.contains(option))
            named.append(option);
    }
    return named;
}

QString AnswerInput::hintFor(CardType type)
{
    switch (type) {
    case CardType::challenge: return QStringLiteral("Argue against your own idea…");
    case CardType::reflection: return QStringLiteral("What does this make you notice?");
    case CardType::action: return QStringLiteral("What will you actually do?");
    case CardType::pitch: return QStringLiteral("Pitch it in three sentences…");
    // Types without a case of their own share this hint. Because of the default, the compiler will
    // not point out a type added later.
    default: return QStringLiteral("Write what you think…");
    }
}

// Builds the widgets for one input kind, which stays fixed for the life of the control. The
// parameters are moved into the members, so the body has to read m_card and m_answer, never card
// or answer.
AnswerInput::AnswerInput(ThinkingCard card, QString answer, std::function<void(const QString&)> onChanged,
                         bool enabled, QWidget* parent)
    : QWidget(parent)
    , m_card(std::move(card))
    , m_answer(std::move(answer))
    , m_onChanged(std::move(onChanged))
    , m_enabled(enabled)
{
    setObjectName(QStringLiteral("answer_input"));
    auto* column = columnOf(this, 12);

    const qm::Json& config = m_card.interactionConfig();
    // Both lists are read before any form is built, whatever the kind, because buildChoice,
    // refresh and namedNow depend on them.
    m_options = configTextList(config, "options");
    m_optionsTh = configTextList(config, "options_th");
    const QString kind = m_card.inputKind();
    if (kind == QLatin1String("choice")) {
        m_form = Form::choice;
        // form() still says choice here although a text field is built, so callers that need the
        // field should test answerField() and not the form.
        if (m_options.isEmpty()) {
            // Nothing to pick from: the card is answered in words.
            m_field = makeField(hintFor(CardType::question));
            column->addWidget(m_field);
        } else {
            buildChoice(m_options);
        }
    } else if (kind == QLatin1String("drag")) {
        m_form = Form::sort;
        const QStringList buckets = SortAnswer::bucketsOr(configTextList(config, "buckets"));
        m_sort = new SortInput(SortAnswer::parse(m_answer, buckets, configTextList(config, "items")),
                               [this](const QString& text) {
                                   // Stored before the callback runs, so answer() already gives
                                   // the new text inside it. No refresh follows, as this form has
                                   // neither option buttons nor a check area.
                                   m_answer = text;
                                   if (m_onChanged)
                                       m_onChanged(text);
                               },
                               m_enabled, this);
        column->addWidget(m_sort);
    } else if (kind == QLatin1String("write_check")) {
        m_form = Form::writeCheck;
        buildWriteCheck(hintFor(m_card.type()));
    } else if (kind == QLatin1String("drawing")) {
        m_form = Form::drawing;
        buildUnavailable(true);
    } else if (kind == QLatin1String("voice")) {
        m_form = Form::voice;
        buildUnavailable(false);
    } else {
        m_field = makeField(hintFor(m_card.type()));
        column->addWidget(m_field);
    }
    // Brings the selection or the check in line with the answer passed in, without reporting a
    // change.
    refresh();
}

// Creates the field and fills it from m_answer, but leaves it to the caller to put it in a layout
// and keep the pointer in m_field.
GrowingTextField* AnswerInput::makeField(const QString& hint)
{
    auto* field = new GrowingTextField(5, 100000, this);
    field->setObjectName(QStringLiteral("answer_field"));
    field->setPlaceholderText(hint);
    // Read by the question it answers; the hint says how.
    field->setAccessibleName(m_card.questionTh());
    field->setAccessibleDescription(hint);
    KeyboardSupport::markStart(field);
    field->setText(m_answer);
    field->setEnabled(m_enabled);
    // Connected after setText, so filling in the starting answer does not pass through fieldEdited
    // as if the user had typed it.
    field->setOnChanged([this](const QString& text) { fieldEdited(text); });
    return field;
}

void AnswerInput::fieldEdited(const QString& text)
{
    // setAnswer stores its text before it touches the field, so an echo of that text from the
    // field ends here and is not reported as an edit.
    if (text == m_answer)
        return;
    m_answer = text;
    refresh();
    if (m_onChanged)
        m_onChanged(text);
}

// Needs the column layout the constructor installs first, and at least one option, since the empty
// case is handled there with a field.
void AnswerInput::buildChoice(const QStringList& options)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (qsizetype i = 0; i < options.size(); ++i) {
        auto* button = new OptionButton(options.at(i), this);
        button->setObjectName(QStringLiteral("answer_option_%1").arg(i));
        // The lambda outlives this call, so it holds its own copy of the text and not a reference
        // into the list.
        const QString option = options.at(i);
        connect(button, &QAbstractButton::clicked, this, [this, option] { pick(option); });
        // The options stand where a field would: the card starts on them.
        if (i == 0)
            KeyboardSupport::markStart(button);
        column->addWidget(button);
        // The list is typed as QWidget because OptionButton is private to this source file.
        // refresh casts the entries back without a check, so nothing but an OptionButton may be
        // added.
        m_optionButtons.append(button);
    }
    column->addWidget(new KitText(QStringLiteral("Pick the one closest to the truth."), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted(), this));
}

// Unlike fieldEdited this has no test for an unchanged text, so picking the selected option again
// reports it again. The guard matters for a control constructed with enabled false: buildChoice
// does not disable the buttons, and a click still arrives here.
void AnswerInput::pick(const QString& option)
{
    if (!m_enabled)
        return;
    playSubmitHaptic(this);
    m_answer = option;
    refresh();
    if (m_onChanged)
        m_onChanged(option);
}

void AnswerInput::buildWriteCheck(const QString& hint)
{
    m_field = makeField(hint);
    layout()->addWidget(m_field);
    // A non-null m_checkArea is what makes refresh do the check; the other forms leave it null.
    // The area starts empty and is filled by the refresh at the end of the constructor.
    m_checkArea = new QWidget(this);
    columnOf(m_checkArea, 8);
    layout()->addWidget(m_checkArea);
}

// Shows a note above an ordinary text field, so the answer takes the same path through fieldEdited
// as free text. The flag picks the drawing wording and icon, or else the voice ones.
void AnswerInput::buildUnavailable(bool drawing)
{
    const QString title = drawing ? QStringLiteral("Drawing is coming soon")
                                  : QStringLiteral("Voice notes are coming soon");
    const QString body = drawing ? QStringLiteral("Sketch it on paper if you like — then describe it here in words.")
                                 : QStringLiteral("Say it out loud first, then type the short version.");
    auto* note = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 14, 1, this);
    note->setObjectName(QStringLiteral("answer_unavailable"));
    auto* row = rowOf(note, 12, QMargins(14, 14, 14, 14));
    row->addWidget(new KitIcon(drawing ? kDrawIcon : kMicIcon, 22, ColorRoles::inkMuted(), note), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(new KitText(title, TextRoles::titleSmall(), ColorRoles::ink(), note));
    texts->addWidget(new KitText(body, TextRoles::bodySmall(), ColorRoles::inkMuted(), note));
    row->addLayout(texts, 1);
    Accessibility::makeSingleNode(note, QAccessible::StaticText, title + QStringLiteral(". ") + body);
    layout()->addWidget(note);
    m_field = makeField(drawing ? QStringLiteral("Describe your sketch…") : QStringLiteral("Type what you would have said…"));
    layout()->addWidget(m_field);
}

void AnswerInput::setAnswer(const QString& answer)
{
    // The sort form drops the call whole, so m_answer does not drift away from the placements
    // SortInput holds.
    if (m_form == Form::sort || answer == m_answer)
        return;
    // Must come before setText, because fieldEdited tells an echo from an edit by comparing with
    // m_answer.
    m_answer = answer;
    if (m_field && m_field->text() != answer)
        m_field->setText(answer);
    refresh();
}

void AnswerInput::setInputEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // pick reads this flag as well, so it has to change together with the widgets below. The
    // pointers are tested because a form has only some of these parts.
    m_enabled = enabled;
    if (m_field)
        m_field->setEnabled(enabled);
    if (m_sort)
        m_sort->setInputEnabled(enabled);
    for (QWidget* button : m_optionButtons)
        button->setEnabled(enabled);
}

void AnswerInput::focusAnswerField()
{
    if (m_field)
        m_field->setFocus(Qt::OtherFocusReason);
}

// Computed from the answer and not read from the chips, with the same trimming as refresh, so both
// agree.
QStringList AnswerInput::namedNow() const
{
    return namedOptions(m_answer.trimmed(), m_options, m_optionsTh);
}

// Derives everything that depends on m_answer, so each change of the answer outside the sort form
// has to end up here. It does not report, which lets the constructor and setAnswer use it too.
void AnswerInput::refresh()
{
    for (QWidget* button : m_optionButtons) {
        auto* option = static_cast<OptionButton*>(button);
        // The option's text is read back from the accessible name set in the constructor, so a
        // different spoken name there would break the selection. An answer that equals no option
        // leaves every button unselected.
        option->setSelected(option->accessibleName() == m_answer);
    }
    if (!m_checkArea)
        return;
    QLayout* check = m_checkArea->layout();
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // disposed of. deleteLater waits for the event loop, so the old widgets are hidden at once;
    // until then they stay children under the same object names as their successors.
    while (QLayoutItem* item = check->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QString trimmed = m_answer.trimmed();
    // The old rows are already gone at this point, so a blank answer or a card without options
    // leaves an empty, hidden area.
    if (trimmed.isEmpty() || m_options.isEmpty()) {
        m_checkArea->hide();
        return;
    }
    const QStringList named = namedOptions(trimmed, m_options, m_optionsTh);
    // The count is of distinct names, while the chips below follow m_options entry by entry. If an
    // option were listed twice and named, the summary would say 1 and two chips would be inverted.
    const QString summary = named.isEmpty()
        ? QStringLiteral("เช็ค: ยังไม่มีข้อไหนในนี้ — ลองเขียนเป็นกริยา")
        : QStringLiteral("เช็ค: คุณเขียนถึง %1 ข้อ").arg(named.size());
    auto* line = new KitText(summary, TextRoles::labelSmall(), ColorRoles::inkMuted(), m_checkArea);
    line->setObjectName(QStringLiteral("write_check_summary"));
    check->addWidget(line);
    auto* chips = new QWidget(m_checkArea);
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        auto* chip = new CheckChip(m_options.at(i), named.contains(m_options.at(i)), chips);
        chip->setObjectName(QStringLiteral("write_check_chip_%1").arg(i));
        flow->addWidget(chip);
    }
    check->addWidget(chips);
    // An earlier blank answer may have hidden the area, so it is shown again explicitly.
    m_checkArea->show();
}

} // namespace qm
