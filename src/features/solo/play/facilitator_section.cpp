/*
 * Keeps a follow-up panel in step with the facilitator's state, for one card id only. The
 * constructor renders once, and render runs again when the provider it watches changes: it builds
 * the panel, updates it in place or removes it. Answers and dismissals go from the panel to the
 * controller, whose new state comes back through render.
 */
#include "features/solo/play/facilitator_section.h"
#include "core/widgets/layouts.h"

#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/widgets/facilitator_panel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qm {

FacilitatorSection::FacilitatorSection(CardPlayScreen& screen, QString cardId, QWidget* parent)
    : QWidget(parent)
    , m_screen(&screen)
    , m_cardId(std::move(cardId))
    , m_ref(screen.container(), [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("facilitator_section"));
    // The layout must exist before the first render, which adds the panel through layout().
    columnOf(this);
    m_ref.renderNow();
}

void FacilitatorSection::render(qm::WidgetRef& ref)
{
    const FacilitatorState state = ref.watch(facilitatorControllerProvider);
    // The card id alone would match the same card in another session; the
    // screen resets the facilitator whenever it shows another card, so an
    // exchange about this card id belongs to this session.
    const bool shows = FacilitatorPanel::shows(state.phase()) && state.cardId() == m_cardId;
    if (!shows) {
        // The change may come from the panel's own button, so the panel is hidden now and deleted
        // later. Clearing the pointer makes the next exchange build a new one.
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
            m_panel = nullptr;
        }
        setVisible(false);
        return;
    }
    if (m_panel) {
        m_panel->setState(state);
    } else {
        QPointer<CardPlayScreen> screen(m_screen);
        qm::ProviderContainer* container = &m_screen->container();
        m_panel = new FacilitatorPanel(
            state,
            [screen, container](const QString& text) {
                container->notifier(facilitatorControllerProvider).answerFollowUp(text);
                const QString reply = text.trimmed();
                // Checked only after the answer is handed over; a reply of blanks trims to empty
                // and does not reach the screen.
                if (screen && !reply.isEmpty())
                    screen->takeFacilitatorReply(reply);
            },
            [container] { container->notifier(facilitatorControllerProvider).dismiss(); }, this);
        layout()->addWidget(m_panel);
    }
    setVisible(true);
}

} // namespace qm
