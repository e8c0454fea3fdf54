/*
 * Draws one exchange state as a framed panel and hands the user's replies and dismissal to two
 * callbacks. setState() either rewrites the question in place or has rebuild() replace the whole
 * frame; the entrance key made from card and phase decides which. rebuild() owns the shared
 * pointers: m_reveal is the current animated frame, m_question the live text inside it, and m_key
 * stays empty while nothing is shown. The panel doesn't change its own state when the user
 * answers, so a new look comes only from the next setState().
 */
#include "features/solo/widgets/facilitator_panel.h"

#include "core/motion/reveal_in.h"
#include "core/theme/app_colors.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kThinkingText = QStringLiteral("กำลังคิด…");

// Tells assistive technology that a live text changed.
void announce(QWidget* view, const QString& text)
{
    // The label is set before the event goes out, because a screen reader asks for the name when
    // it receives NameChanged. Without an active reader only the label is stored.
    Accessibility::setLabel(view, text);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(view, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

// This also gates rebuild(): a phase left out here gets no frame, an empty key and a zero size
// hint.
bool FacilitatorPanel::shows(FacilitatorPhase phase)
{
    return phase == FacilitatorPhase::thinking || phase == FacilitatorPhase::asking
        || phase == FacilitatorPhase::answered;
}

QString FacilitatorPanel::entranceKey(const FacilitatorState& state)
{
    // The two-value arg() fills both places in one pass, so a "%2" inside a card id is left as it
    // is. Card "c7" while asking gives "facilitator_c7_FacilitatorPhase.asking"; a state without a
    // card leaves that part empty.
    return QStringLiteral("facilitator_%1_FacilitatorPhase.%2")
        .arg(state.cardId().value_or(QString()), valueName(state.phase()));
}

FacilitatorPanel::FacilitatorPanel(FacilitatorState state, std::function<void(const QString&)> onAnswer,
                                   std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_onAnswer(std::move(onAnswer)), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("facilitator_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Needs the layout created above, as rebuild() adds the frame to it.
    rebuild();
}

QSize FacilitatorPanel::sizeHint() const
{
    // Zero while hidden, so a parent that asks for the hint reserves no room; rebuild() calls
    // updateGeometry() whenever this answer may change.
    return m_reveal ? QWidget::sizeHint() : QSize(0, 0);
}

QSize FacilitatorPanel::minimumSizeHint() const
{
    return m_reveal ? QWidget::minimumSizeHint() : QSize(0, 0);
}

void FacilitatorPanel::setState(const FacilitatorState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    // m_key still describes the frame on screen, while the new key comes from the incoming state.
    // Going from thinking to asking on one card changes the key and rebuilds; a longer question
    // within asking doesn't. After a hidden phase m_key is empty, so the same card and phase would
    // enter afresh.
    if (shows(state.phase()) && entranceKey(state) == m_key) {
        // The same exchange in the same phase: the question streams on, and
        // a reply being typed stays.
        refreshQuestion();
        return;
    }
    rebuild();
}

void FacilitatorPanel::rebuild()
{
    // The call may come from a chip or button inside the old frame, through a callback that sets a
    // new state. Hiding takes the frame off screen at once, and deleteLater() keeps the clicked
    // widget alive until its handler has returned. m_question points into that frame, so it is
    // cleared too.
    if (m_reveal) {
        m_reveal->hide();
        m_reveal->deleteLater();
        m_reveal = nullptr;
        m_question = nullptr;
    }
    m_key.clear();
    if (!shows(m_state.phase())) {
        hide();
        updateGeometry();
        return;
    }
    // Recorded before the frame is built, so the next setState() compares against what is now
    // shown.
    m_key = entranceKey(m_state);
    m_reveal = new RevealIn(buildFrame(), std::chrono::milliseconds(0), RevealIn::kDuration, RevealIn::kOffset, this);
    layout()->addWidget(m_reveal);
    m_reveal->show();
    show();
    updateGeometry();
}

QWidget* FacilitatorPanel::buildFrame()
{
    const FacilitatorPhase phase = m_state.phase();
    const ColorRole accent = ColorRoles::fixed(kAccent);
    // Created without a parent; the RevealIn in rebuild() receives it.
    auto* frame = new RoundedBox(ColorRoles::surface(), ColorRoles::fixed(AppColors::withOpacity(kAccent, 0.4)), 20, 1);
    frame->setObjectName(QStringLiteral("facilitator_panel"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 12, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(new KitIcon(KitIcons::psychologyOutlined, 18, accent, frame), 0, Qt::AlignVCenter);
    header->addWidget(new KitText(QStringLiteral("ถามต่อ"), TextRoles::labelSmall(), accent, frame), 1,
                      Qt::AlignVCenter);
    // Thinking and asking can be dismissed; once a reply is given the button is left out.
    if (phase != FacilitatorPhase::answered) {
        auto* dismiss = new IconButton(AppIcons::close, QStringLiteral("Dismiss"), [this] {
            if (m_onDismiss)
                m_onDismiss();
        }, 16, 32, frame);
        dismiss->setObjectName(QStringLiteral("facilitator_dismiss"));
        dismiss->setColor(ColorRoles::inkMuted());
        header->addWidget(dismiss);
    }
    column->addLayout(header);

    // The answered frame is fixed text. It doesn't set m_question, which rebuild() has cleared, so
    // refreshQuestion() has nothing to update here.
    if (phase == FacilitatorPhase::answered) {
        auto* question = new KitText(m_state.question(), TextRoles::bodySmall(), ColorRoles::inkMuted(), frame);
        question->setObjectName(QStringLiteral("facilitator_question"));
        column->addWidget(question);
        auto* reply = new QHBoxLayout();
        reply->setSpacing(8);
        reply->addWidget(new KitIcon(KitIcons::check, 18, ColorRoles::fixed(kReplyCheck), frame), 0, Qt::AlignTop);
        auto* text = new KitText(m_state.answer(), TextRoles::bodyMedium(), ColorRoles::ink(), frame);
        text->setObjectName(QStringLiteral("facilitator_reply"));
        reply->addWidget(text, 1);
        column->addLayout(reply);
        return frame;
    }

    auto* question = new KitText(QString(), TextRoles::bodyMedium(), ColorRoles::ink(), frame);
    question->setObjectName(QStringLiteral("facilitator_question"));
    // Must be set before refreshQuestion(), which writes through this pointer and returns early
    // when it is null.
    m_question = question;
    column->addWidget(question);
    refreshQuestion();
    if (phase == FacilitatorPhase::thinking)
        return frame;

    const QStringList options = m_state.options().value_or(QStringList());
    // A single option is treated like none and leads to the reply field. Three options give chips
    // facilitator_option_0 to facilitator_option_2 and no field.
    if (options.size() >= 2) {
        auto* chips = new QWidget(frame);
        auto* flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (qsizetype i = 0; i < options.size(); ++i) {
            // Copied for the click handler, which runs long after the local list is gone.
            const QString option = options.at(i);
            auto* chip = new ActionChip(option, [this, option] {
                if (m_onAnswer)
                    m_onAnswer(option);
            }, std::nullopt, chips);
            chip->setObjectName(QStringLiteral("facilitator_option_%1").arg(i));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        return frame;
    }
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    auto* field = new LineField(QStringLiteral("ตอบสั้น ๆ ก็ได้"), frame);
    field->setObjectName(QStringLiteral("facilitator_input"));
    field->setOnSubmitted([this](const QString& text) {
        if (m_onAnswer)
            m_onAnswer(text);
    });
    row->addWidget(field, 1);
    // Turns null if the field is destroyed, so a late click sends nothing. The text is passed on
    // as it stands, with no check here for an empty one.
    QPointer<LineField> reply(field);
    auto* send = new IconButton(KitIcons::arrowForward, QStringLiteral("Answer"), [this, reply] {
        if (m_onAnswer && reply)
            m_onAnswer(reply->text());
    }, 20, 40, frame);
    send->setObjectName(QStringLiteral("facilitator_send"));
    send->setColor(accent);
    row->addWidget(send);
    column->addLayout(row);
    return frame;
}

void FacilitatorPanel::refreshQuestion()
{
    auto* question = static_cast<KitText*>(m_question);
    if (!question)
        return;
    const QString text = m_state.question();
    // The placeholder stands only until the first piece of the question arrives; from then on the
    // streamed text replaces it even though the phase is still thinking. The spoken text differs
    // from the drawn one.
    if (m_state.phase() == FacilitatorPhase::thinking && text.isEmpty()) {
        question->setText(kThinkingText);
        question->setColor(ColorRoles::inkMuted());
        announce(question, QStringLiteral("Thinking about your answer"));
    } else {
        question->setText(text);
        question->setColor(ColorRoles::ink());
        announce(question, text);
    }
}

} // namespace qm
