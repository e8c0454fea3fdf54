/*
 * Lets a player whose vote differs from the team's type one line of reason and post it to the
 * session. Text changes and saves both run through refreshButton, which decides whether the button
 * carries an action, and m_saving keeps a second request out while one is waiting. A finished save
 * does not switch the box to its saved line: only setView does, once it is handed a view whose
 * minority notes hold one by this user. The owner therefore has to keep passing views in.
 */
#include "features/multiplayer/screens/minority_reason_box.h"

#include "core/theme/decision_style.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "features/multiplayer/screens/team_screen_frame.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// Used for the field's limit and the counter's second number. The counter's first text spells out
// the same 200, so both change together.
constexpr int kReasonLength = 200;

} // namespace

MinorityReasonBox::MinorityReasonBox(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent), m_container(&container), m_sessionId(std::move(sessionId))
{
    setObjectName(QStringLiteral("minority_reason_box"));
    auto* frame = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 28);
    columnOf(this)->addWidget(frame);
    auto* column = columnOf(frame);
    column->setContentsMargins(16, 16, 16, 16);
    m_title = TeamParts::text(QString(), TextRoles::titleSmall(), ColorRoles::ink());
    column->addWidget(m_title);
    column->addSpacing(2);
    column->addWidget(TeamParts::text(QStringLiteral("เหตุผลหนึ่งบรรทัดจะถูกเก็บไว้คู่กับการตัดสินใจ — ไม่บังคับ"),
                                      TextRoles::bodySmall(), ColorRoles::inkMuted()));
    column->addSpacing(12);

    m_editor = new QWidget;
    auto* editor = columnOf(m_editor, 8);
    auto* field = new LineField(QStringLiteral("ฉันไม่เห็นด้วยเพราะ..."));
    field->setObjectName(QStringLiteral("minority_field"));
    KitText* cut = limitWithNote(field, kReasonLength, QStringLiteral("minority_cut"));
    m_field = field;
    auto* counter = TeamParts::keyedText(QStringLiteral("minority_counter"), QStringLiteral("0/200"),
                                         TextRoles::bodySmall(), ColorRoles::inkMuted());
    counter->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPointer<MinorityReasonBox> self(this);
    // The counter takes the text as typed while the button looks at the trimmed text: three spaces
    // read 3/200 and still give the button no action.
    field->setOnChanged([self, counter](const QString& text) {
        if (!self)
            return;
        counter->setText(QString::number(graphemeCount(text)) + QStringLiteral("/") + QString::number(kReasonLength));
        self->refreshButton();
    });
    // Submitting from the field bypasses the button, so save repeats the button's checks itself.
    field->setOnSubmitted([self](const QString&) {
        if (self)
            self->save();
    });
    editor->addWidget(field);
    editor->addWidget(counter);
    editor->addWidget(cut);
    m_save = new BusyButton(QStringLiteral("บันทึกเหตุผล"), ButtonVariant::outlined);
    m_save->setObjectName(QStringLiteral("minority_save"));
    editor->addWidget(m_save, 0, Qt::AlignLeft);
    column->addWidget(m_editor);
    m_saved = TeamParts::keyedText(QStringLiteral("minority_saved"), QString(), TextRoles::bodyMedium(), ColorRoles::ink());
    m_saved->hide();
    column->addWidget(m_saved);
    column->addSpacing(8);
    column->addWidget(new PrincipleNote(
        QStringLiteral("เสียงส่วนน้อยที่ถูกจดไว้ คือสิ่งแรกที่ทีมควรกลับมาดูเมื่อผลไม่เป็นอย่างที่คิด")));
    // Runs last because it reads m_field and sets m_save; with the field still empty, the button
    // starts without an action.
    refreshButton();
}

void MinorityReasonBox::setView(const TeamGameView& view)
{
    const QString decision = view.myFinalDecision ? DecisionStyle::label(*view.myFinalDecision) : QString();
    m_title->setText(QStringLiteral("คุณโหวต ") + decision + QStringLiteral(" ต่างจากทีม"));
    const auto mine = std::find_if(view.minority.cbegin(), view.minority.cend(),
                                   [&](const TeamNote& note) { return note.userId() == view.myUserId; });
    const bool saved = mine != view.minority.cend();
    // The editor is hidden, not deleted, because a save still waiting for its answer touches the
    // field and the button when it resumes.
    m_editor->setVisible(!saved);
    m_saved->setVisible(saved);
    if (saved)
        m_saved->setText(QStringLiteral("บันทึกแล้ว: \"") + mine->body() + QLatin1Char('"'));
}

void MinorityReasonBox::refreshButton()
{
    m_save->setBusy(m_saving);
    const bool ready = !m_saving && !m_field->text().trimmed().isEmpty();
    QPointer<MinorityReasonBox> self(this);
    m_save->setOnPressed(ready ? std::function<void()>([self] {
        if (self)
            self->save();
    })
                               : std::function<void()>());
}

QCoro::Task<> MinorityReasonBox::save()
{
    const QString reason = m_field->text().trimmed();
    if (reason.isEmpty() || m_saving)
        co_return;
    QPointer<MinorityReasonBox> self(this);
    // Set before the first suspension, so a second press or submit during the request returns at
    // the check above.
    m_saving = true;
    refreshButton();
    // Held in a local so that the actions live until the request ends, even if the box is
    // destroyed meanwhile.
    const std::shared_ptr<TeamGameActions> actions = m_container->read(teamGameActionsProvider(m_sessionId));
    co_await actions->postMinorityReason(reason);
    // The box can be gone after the wait, and then no member may be touched.
    if (!self)
        co_return;
    m_saving = false;
    refreshButton();
}

} // namespace qm
