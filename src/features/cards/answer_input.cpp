#include "features/cards/answer_input.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/rounded_box.h"

#include "qm/errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kRobotIcon{0xf06c}; // smart_toy
constexpr AppIcon kPersonIcon{0xe7fd};
constexpr AppIcon kDrawIcon{0xe746};
constexpr AppIcon kMicIcon{0xe029};

// A rounded pill or box drawn in the surface look, or inverted in ink.
void paintFrame(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette, bool inverted,
                qreal borderWidth = 1)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(inverted ? palette.ink : palette.border, borderWidth));
    painter.setBrush(inverted ? palette.ink : palette.surface);
    painter.drawRoundedRect(box, radius, radius);
}

// One option of a choice: a row with a radio mark and the option's text,
// drawn inverted while selected.
class OptionButton : public QAbstractButton {
public:
    OptionButton(const QString& option, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addSpacing(30); // the radio mark and its gap
        m_label = new KitText(option, TextRoles::bodyMedium(), ColorRoles::ink(), this);
        row->addWidget(m_label, 1);
        Accessibility::makeSingleNode(this, QAccessible::Button, option);
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        m_label->setColor(selected ? ColorRoles::background() : ColorRoles::ink());
        Accessibility::setSelected(this, selected);
        update();
    }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppPalette& palette = PaletteContext::palette(this);
        paintFrame(painter, rect(), 14, palette, m_selected);
        const QRectF mark(16, height() / 2.0 - 9, 18, 18);
        const QColor markColor = m_selected ? palette.background : palette.inkMuted;
        painter.setPen(QPen(markColor, 2));
        painter.setBrush(Qt::NoBrush);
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
    CheckChip(const QString& option, bool named, QWidget* parent) : QWidget(parent), m_named(named)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(4);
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
        paintFrame(painter, rect(), height() / 2.0, palette, m_named);
        if (m_named)
            paintIcon(painter, QRectF(12, height() / 2.0 - 6, 12, 12), KitIcons::check, palette.background);
    }

private:
    bool m_named;
};

// A pool item of the sort form: dragged (its image under the pointer where
// it was grabbed, the pill left behind at 30 %), or tapped for the bucket
// menu.
class SortItemPill : public QAbstractButton {
public:
    SortItemPill(SortInput* form, const QString& item, bool enabled, QWidget* parent)
        : QAbstractButton(parent), m_form(form), m_item(item), m_draggable(enabled)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        row->addWidget(new KitText(item, TextRoles::bodySmall(), ColorRoles::ink(), this));
        if (enabled) {
            setCursor(Qt::OpenHandCursor);
            Accessibility::makeSingleNode(
                this, QAccessible::Button, item + QStringLiteral(". Double tap to choose a bucket, or drag it."));
            connect(this, &QAbstractButton::clicked, this, [this] {
                if (m_form)
                    m_form->chooseBucket(m_item);
            });
        } else {
            setFocusPolicy(Qt::NoFocus);
            Accessibility::makeSingleNode(this, QAccessible::StaticText, item);
        }
    }

    bool isGhost() const { return m_ghost; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_ghost)
            painter.setOpacity(0.3);
        paintFrame(painter, rect(), height() / 2.0, PaletteContext::palette(this), false);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!m_draggable)
            return;
        m_pressAt = event->position().toPoint();
        QAbstractButton::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_draggable || !m_pressAt || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
            QAbstractButton::mouseMoveEvent(event);
            return;
        }
        const QPoint hotSpot = *m_pressAt;
        m_pressAt.reset();
        setDown(false);
        startDrag(hotSpot);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_pressAt.reset();
        if (m_draggable)
            QAbstractButton::mouseReleaseEvent(event);
    }

private:
    void startDrag(QPoint hotSpot)
    {
        if (!m_form)
            return;
        auto* data = new QMimeData();
        data->setData(SortInput::kMimeType, m_form->dragPayload(m_item, SortAnswer::kPool));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(grab());
        drag->setHotSpot(hotSpot);
        m_ghost = true;
        update();
        QPointer<SortItemPill> self(this);
        // A drop rebuilds the form; this pill goes with a deferred delete.
        drag->exec(Qt::MoveAction);
        if (!self)
            return;
        m_ghost = false;
        update();
    }

    QPointer<SortInput> m_form;
    QString m_item;
    bool m_draggable;
    bool m_ghost = false;
    std::optional<QPoint> m_pressAt;
};

QString textFieldHint(CardType type)
{
    return AnswerInput::hintFor(type);
}

} // namespace

// --- namedOptions --------------------------------------------------------------

QStringList namedOptions(const QString& answer, const QStringList& options, const QStringList& optionsTh)
{
    const QString lower = answer.toLower();
    QStringList named;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& option = options.at(i);
        // \b without the unicode flag: the ASCII word boundary, as the stored
        // checks were made with.
        static const QString kAsciiBoundary = QStringLiteral("(?<![A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])");
        const QRegularExpression pattern(QStringLiteral("(?:%1)%2").arg(kAsciiBoundary,
                                                                          QRegularExpression::escape(option.toLower())));
        bool found = pattern.match(lower).hasMatch();
        if (!found && i < optionsTh.size()) {
            for (const QString& alternative : optionsTh.at(i).split(QLatin1Char('|'))) {
                const QString thai = alternative.trimmed();
                if (!thai.isEmpty() && answer.contains(thai)) {
                    found = true;
                    break;
                }
            }
        }
        if (found && !named.contains(option))
            named.append(option);
    }
    return named;
}

// --- AnswerInput -----------------------------------------------------------------

QString AnswerInput::hintFor(CardType type)
{
    switch (type) {
    case CardType::challenge: return QStringLiteral("Argue against your own idea…");
    case CardType::reflection: return QStringLiteral("What does this make you notice?");
    case CardType::action: return QStringLiteral("What will you actually do?");
    case CardType::pitch: return QStringLiteral("Pitch it in three sentences…");
    default: return QStringLiteral("Write what you think…");
    }
}

AnswerInput::AnswerInput(ThinkingCard card, QString answer, std::function<void(const QString&)> onChanged,
                         bool enabled, QWidget* parent)
    : QWidget(parent)
    , m_card(std::move(card))
    , m_answer(std::move(answer))
    , m_onChanged(std::move(onChanged))
    , m_enabled(enabled)
{
    setObjectName(QStringLiteral("answer_input"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const qm::Json& config = m_card.interactionConfig();
    m_options = configTextList(config, "options");
    m_optionsTh = configTextList(config, "options_th");
    const QString kind = m_card.inputKind();
    if (kind == QLatin1String("choice")) {
        m_form = Form::choice;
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
                                   m_answer = text;
                                   if (m_onChanged)
                                       m_onChanged(text);
                               },
                               m_enabled, this);
        column->addWidget(m_sort);
    } else if (kind == QLatin1String("write_check")) {
        m_form = Form::writeCheck;
        buildWriteCheck(textFieldHint(m_card.type()));
    } else if (kind == QLatin1String("drawing")) {
        m_form = Form::drawing;
        buildUnavailable(true);
    } else if (kind == QLatin1String("voice")) {
        m_form = Form::voice;
        buildUnavailable(false);
    } else {
        m_field = makeField(textFieldHint(m_card.type()));
        column->addWidget(m_field);
    }
    refresh();
}

GrowingTextField* AnswerInput::makeField(const QString& hint)
{
    auto* field = new GrowingTextField(5, 100000, this);
    field->setObjectName(QStringLiteral("answer_field"));
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setText(m_answer);
    field->setEnabled(m_enabled);
    field->setOnChanged([this](const QString& text) { fieldEdited(text); });
    return field;
}

void AnswerInput::fieldEdited(const QString& text)
{
    if (text == m_answer)
        return;
    m_answer = text;
    refresh();
    if (m_onChanged)
        m_onChanged(text);
}

void AnswerInput::buildChoice(const QStringList& options)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (qsizetype i = 0; i < options.size(); ++i) {
        auto* button = new OptionButton(options.at(i), this);
        button->setObjectName(QStringLiteral("answer_option_%1").arg(i));
        const QString option = options.at(i);
        connect(button, &QAbstractButton::clicked, this, [this, option] { pick(option); });
        column->addWidget(button);
        m_optionButtons.append(button);
    }
    column->addWidget(new KitText(QStringLiteral("Pick the one closest to the truth."), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted(), this));
}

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
    m_checkArea = new QWidget(this);
    auto* check = new QVBoxLayout(m_checkArea);
    check->setContentsMargins(0, 0, 0, 0);
    check->setSpacing(8);
    layout()->addWidget(m_checkArea);
}

void AnswerInput::buildUnavailable(bool drawing)
{
    const QString title = drawing ? QStringLiteral("Drawing is coming soon")
                                  : QStringLiteral("Voice notes are coming soon");
    const QString body = drawing ? QStringLiteral("Sketch it on paper if you like — then describe it here in words.")
                                 : QStringLiteral("Say it out loud first, then type the short version.");
    auto* note = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 14, 1, this);
    note->setObjectName(QStringLiteral("answer_unavailable"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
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
    if (m_form == Form::sort || answer == m_answer)
        return;
    m_answer = answer;
    if (m_field && m_field->text() != answer)
        m_field->setText(answer);
    refresh();
}

void AnswerInput::setInputEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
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

QStringList AnswerInput::namedNow() const
{
    return namedOptions(m_answer.trimmed(), m_options, m_optionsTh);
}

void AnswerInput::refresh()
{
    for (QWidget* button : m_optionButtons) {
        auto* option = static_cast<OptionButton*>(button);
        option->setSelected(option->accessibleName() == m_answer);
    }
    if (!m_checkArea)
        return;
    QLayout* check = m_checkArea->layout();
    while (QLayoutItem* item = check->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QString trimmed = m_answer.trimmed();
    if (trimmed.isEmpty() || m_options.isEmpty()) {
        m_checkArea->hide();
        return;
    }
    const QStringList named = namedOptions(trimmed, m_options, m_optionsTh);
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
    m_checkArea->show();
}

// --- SortInput -----------------------------------------------------------------

SortInput::SortInput(SortAnswer placements, std::function<void(const QString&)> onChanged, bool enabled,
                     QWidget* parent)
    : QWidget(parent), m_placements(std::move(placements)), m_onChanged(std::move(onChanged)), m_enabled(enabled)
{
    setObjectName(QStringLiteral("sort_input"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    m_addField = new LineField(QStringLiteral("Add a step or task…"), this);
    m_addField->setObjectName(QStringLiteral("sort_add_field"));
    m_addField->setOnSubmitted([this](const QString&) { addTyped(); });
    addRow->addWidget(m_addField, 1);
    auto* add = new IconButton(KitIcons::add, QStringLiteral("Add item"), [this] { addTyped(); }, 24, 48, this);
    add->setObjectName(QStringLiteral("sort_add_button"));
    add->setFilled(true);
    m_addButton = add;
    addRow->addWidget(add);
    column->addLayout(addRow);
    setInputEnabled(enabled);
    rebuild();
}

void SortInput::setInputEnabled(bool enabled)
{
    m_enabled = enabled;
    m_addField->setEnabled(enabled);
    m_addButton->setEnabled(enabled);
    if (m_body)
        rebuild();
}

QByteArray SortInput::dragPayload(const QString& item, const QString& from) const
{
    QJsonObject payload{{QStringLiteral("form"), QString::number(reinterpret_cast<quintptr>(this))},
                        {QStringLiteral("item"), item},
                        {QStringLiteral("from"), from}};
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

bool SortInput::dropPayload(const QByteArray& payload, const QString& target)
{
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    if (object.value(QStringLiteral("form")).toString() != QString::number(reinterpret_cast<quintptr>(this)))
        return false;
    const QString item = object.value(QStringLiteral("item")).toString();
    const QString from = object.value(QStringLiteral("from")).toString();
    if (!m_placements.itemsIn(from).contains(item))
        return false;
    moveItem(item, from, target);
    return true;
}

void SortInput::moveItem(const QString& item, const QString& from, const QString& to)
{
    if (!m_enabled || !m_placements.move(item, from, to))
        return;
    rebuild();
    if (m_onChanged)
        m_onChanged(m_placements.format());
}

void SortInput::addTyped()
{
    if (!m_enabled || !m_placements.add(m_addField->text()))
        return;
    m_addField->clear();
    rebuild();
}

void SortInput::chooseBucket(const QString& item)
{
    if (m_enabled)
        runBucketMenu(item);
}

QCoro::Task<> SortInput::runBucketMenu(QString item)
{
    QPointer<SortInput> self(this);
    const QStringList buckets = m_placements.buckets();
    try {
        SheetOptions options;
        options.key = QStringLiteral("sort_bucket_menu");
        BottomSheetRoute::Builder build = [buckets](BottomSheetRoute& route) -> QWidget* {
            auto* menu = new QWidget();
            auto* column = new QVBoxLayout(menu);
            column->setContentsMargins(16, 8, 16, 24);
            column->setSpacing(4);
            for (qsizetype i = 0; i < buckets.size(); ++i) {
                const QString bucket = buckets.at(i);
                QPointer<BottomSheetRoute> sheet(&route);
                auto* choice = textButton(bucket, [sheet, bucket] {
                    if (sheet)
                        sheet->close(QVariant(bucket));
                });
                choice->setObjectName(QStringLiteral("sort_menu_%1").arg(i));
                column->addWidget(choice);
            }
            return menu;
        };
        const OverlayRoute::Result picked = co_await showModalBottomSheet(this, std::move(build), options);
        const std::optional<QString> bucket = overlayValue<QString>(picked);
        if (self && bucket)
            self->moveItem(item, SortAnswer::kPool, *bucket);
    } catch (...) {
        qDebug().noquote() << "bucket menu failed:" << qm::errorText(std::current_exception());
    }
}

void SortInput::rebuild()
{
    if (m_body) {
        // A drop or a menu pick runs inside a view of the old body.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QStringList pool = m_placements.pool();
    if (!pool.isEmpty()) {
        auto* poolView = new QWidget(m_body);
        poolView->setObjectName(QStringLiteral("sort_pool"));
        auto* poolColumn = new QVBoxLayout(poolView);
        poolColumn->setContentsMargins(0, 0, 0, 0);
        poolColumn->setSpacing(8);
        poolColumn->addWidget(
            new KitText(QStringLiteral("UNSORTED"), TextRoles::labelSmall(), ColorRoles::inkMuted(), poolView));
        auto* items = new QWidget(poolView);
        auto* flow = new FlowLayout(items, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (qsizetype i = 0; i < pool.size(); ++i) {
            auto* pill = new SortItemPill(this, pool.at(i), m_enabled, items);
            pill->setObjectName(QStringLiteral("sort_item_%1").arg(i));
            flow->addWidget(pill);
        }
        poolColumn->addWidget(items);
        column->addWidget(poolView);
    }
    const QStringList& buckets = m_placements.buckets();
    for (qsizetype n = 0; n < buckets.size(); ++n) {
        auto* box = new SortBucket(this, buckets.at(n), m_body);
        box->setObjectName(QStringLiteral("sort_bucket_%1").arg(n));
        for (Chip* chip : box->findChildren<Chip*>())
            chip->setObjectName(QStringLiteral("sort_placed_%1_%2").arg(n).arg(chip->property("sortIndex").toInt()));
        column->addWidget(box);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
    m_body->show();
}

// --- SortBucket ------------------------------------------------------------------

SortBucket::SortBucket(SortInput* form, QString bucket, QWidget* parent)
    : QWidget(parent), m_form(form), m_bucket(std::move(bucket))
{
    setAcceptDrops(true);
    setMinimumHeight(96);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    const QString upper = m_bucket.toUpper();
    header->addWidget(new KitIcon(upper == QLatin1String("AI") ? kRobotIcon : kPersonIcon, 16, ColorRoles::inkMuted(), this));
    header->addWidget(new KitText(upper, TextRoles::labelSmall(), ColorRoles::inkMuted(), this), 1);
    column->addLayout(header);
    const QStringList items = form->placements().itemsIn(m_bucket);
    const bool enabled = form->isInputEnabled();
    if (items.isEmpty()) {
        column->addWidget(new KitText(QStringLiteral("Drop items here"), TextRoles::bodySmall(),
                                      ColorRoles::inkMuted(), this));
    } else {
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (qsizetype m = 0; m < items.size(); ++m) {
            const QString item = items.at(m);
            Chip* chip = nullptr;
            if (enabled) {
                QPointer<SortInput> owner(form);
                const QString from = m_bucket;
                chip = new InputChip(item, [owner, item, from] {
                    if (owner)
                        owner->moveItem(item, from, SortAnswer::kPool);
                }, chips);
            } else {
                chip = new Chip(Chip::Kind::action, item, chips);
                chip->setEnabled(false);
            }
            chip->setProperty("sortIndex", int(m));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    column->addStretch(1);
}

void SortBucket::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

void SortBucket::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = PaletteContext::palette(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_hovering ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(m_hovering ? palette.ink : palette.border, width));
    painter.setBrush(m_hovering ? palette.background : palette.surface);
    painter.drawRoundedRect(box, 14, 14);
}

void SortBucket::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(SortInput::kMimeType)) {
        event->ignore();
        return;
    }
    setHovering(true);
    if (m_form && m_form->isInputEnabled())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SortBucket::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_form && m_form->isInputEnabled() && event->mimeData()->hasFormat(SortInput::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SortBucket::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHovering(false);
    event->accept();
}

void SortBucket::dropEvent(QDropEvent* event)
{
    setHovering(false);
    if (!m_form || !m_form->isInputEnabled() || !event->mimeData()->hasFormat(SortInput::kMimeType)) {
        event->ignore();
        return;
    }
    const QByteArray payload = event->mimeData()->data(SortInput::kMimeType);
    if (m_form->dropPayload(payload, m_bucket))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace qm
