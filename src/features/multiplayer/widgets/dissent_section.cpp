/*
 * Shows a round's dissent in one of four states: nothing, the posted card, the composer for the
 * dissenter, or a waiting note for the others. setView works out the state a view asks for and a
 * text key of its content, and returns early if both match what is up. Otherwise it replaces
 * m_content, the one content widget. m_shown, m_shownKey and m_content describe the same widget
 * and have to change together.
 */
#include "features/multiplayer/widgets/dissent_section.h"

#include "core/theme/app_icons.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "features/multiplayer/widgets/dissent_card.h"
#include "features/multiplayer/widgets/dissent_composer.h"
#include "features/multiplayer/widgets/group_norms_common.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

DissentSection::DissentSection(const TeamGameView& view, std::shared_ptr<TeamGameActions> actions, QWidget* parent)
    : QWidget(parent), m_column(columnOf(this)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dissent_section"));
    setView(view);
}

DissentComposer* DissentSection::composer() const
{
    // The cast rests on m_shown: setView pairs the composer state with a DissentComposer in
    // m_content.
    return m_shown == Shown::composer ? static_cast<DissentComposer*>(m_content) : nullptr;
}

void DissentSection::setView(const TeamGameView& view)
{
    Shown next = Shown::nothing;
    QString key;
    if (view.dissenterId) {
        // A posted dissent comes first, so the dissenter too moves from the composer to the card
        // once the view holds it.
        if (view.dissent) {
            next = Shown::card;
            const std::optional<TeamAnswer> target = view.answerById(view.dissent->targetId());
            // The key is made of what the card draws. A new author name, or a target that turns up
            // later, changes it and rebuilds the card; a view that differs elsewhere leaves the
            // card alone.
            key = view.nameFor(view.dissent->userId()) + u'\n' + view.dissent->body() + u'\n' +
                  (target ? target->content() : QString());
        } else if (view.amDissenter()) {
            next = Shown::composer;
            const std::optional<TeamAnswer> leading = view.answerById(view.leadingIdeaId);
            key = leading ? QStringLiteral("+") + leading->content() : QString();
        } else {
            next = Shown::waiting;
            key = view.nameFor(*view.dissenterId);
        }
    }
    if (next != Shown::nothing && next == m_shown && key == m_shownKey && m_content)
        return;
    // A composer keeps its text: only the leading idea line would change, and
    // the text matters more than a refreshed quote.
    if (next == Shown::composer && m_shown == Shown::composer && m_content)
        return;
    // deleteLater keeps the old widget alive until the event loop runs again, so it is hidden now
    // to keep it from standing beside its successor.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_shown = next;
    m_shownKey = key;
    switch (next) {
    // m_content is already null here, so the next view with something to show builds it afresh, a
    // composer then starting empty.
    case Shown::nothing:
        hide();
        return;
    case Shown::card: {
        const std::optional<TeamAnswer> target = view.answerById(view.dissent->targetId());
        m_content = new DissentCard(view.nameFor(view.dissent->userId()), view.dissent->body(),
                                    target ? std::optional<QString>(target->content()) : std::nullopt);
        break;
    }
    case Shown::composer: {
        const std::optional<TeamAnswer> leading = view.answerById(view.leadingIdeaId);
        // The callback holds its own shared pointer instead of `this`, so it does not depend on
        // the section staying alive.
        std::shared_ptr<TeamGameActions> actions = m_actions;
        m_content = new DissentComposer(leading ? std::optional<QString>(leading->content()) : std::nullopt, QString(),
                                        [actions](QString text) { return ignoreOutcome(actions->postDissent(std::move(text))); });
        break;
    }
    case Shown::waiting: {
        auto* box = new RoundedBox(ColorRoles::surfaceAlt(), {}, 16);
        box->setObjectName(QStringLiteral("dissent_waiting"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        row->addWidget(new KitIcon(AppIcons::gavel, 18, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
        auto* text = new KitText(norms::devilsAdvocateCaption() + QStringLiteral(" รอบนี้: ") + view.nameFor(*view.dissenterId) +
                                     QStringLiteral(" — กำลังเขียนข้อค้านไอเดียที่นำอยู่"),
                                 TextRoles::bodyMedium(), ColorRoles::inkMuted());
        text->setObjectName(QStringLiteral("dissent_waiting_text"));
        row->addWidget(text, 1);
        // Nothing to press: a Tab stop that reads it, as a sighted member reads it.
        Accessibility::setRole(box, QAccessible::Grouping);
        box->setAccessibleName(text->text());
        box->setFocusPolicy(Qt::TabFocus);
        m_content = box;
        break;
    }
    }
    m_column->addWidget(m_content);
    // Without a parent, show() would open the section as a window of its own.
    if (parentWidget())
        show();
}

} // namespace qm
