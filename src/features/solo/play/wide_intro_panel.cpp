#include "features/solo/play/wide_intro_panel.h"

#include "core/theme/app_page.h"
#include "core/widgets/after_first_paint.h"
#include "core/widgets/idle_work.h"
#include "core/widgets/layouts.h"
#include "features/solo/play/deck_entrance.h"
#include "features/solo/widgets/answer_guidance.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace qm {

WideIntroPanel::WideIntroPanel(const SoloGameState& state, QWidget* parent)
    : QScrollArea(parent), m_phase(state.phase())
{
    setObjectName(QStringLiteral("wide_intro_panel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    m_column = columnOf(body, 12, QMargins(0, 8, 0, 8));
    m_column->addStretch(1);
    if (const std::optional<ThinkingCard> card = state.currentCard())
        m_deck = card->deck();
    showPhase(state);
    setScrollContent(this, body);
    // The viewport, covered by the body (which the area fills), gets no
    // paint of its own: once the body's first paint is on screen, the
    // guidance is readied (in card intro; prepare checks).
    afterFirstPaint(body, this, [this] { prepare(); });
}

void WideIntroPanel::showPhase(const SoloGameState& state)
{
    const SoloPhase phase = state.phase();
    if (phase != m_phase) {
        m_phase = phase;
        // What the new phase shows starts at its top, as a panel made for it would.
        verticalScrollBar()->setValue(0);
    }
    if (phase == SoloPhase::cardIntro && !m_entranceBuilt) {
        m_entranceBuilt = true;
        m_entrance = buildDeckEntrance(state);
        if (m_entrance)
            m_column->insertWidget(0, m_entrance);
    }
    if (phase == SoloPhase::thinking)
        buildGuidance();
    if (m_entrance)
        m_entrance->setVisible(phase == SoloPhase::cardIntro);
    if (m_guidance)
        m_guidance->setVisible(phase == SoloPhase::thinking);
}

void WideIntroPanel::buildGuidance()
{
    if (m_guidance || !m_deck)
        return;
    m_guidance = new AnswerGuidance(*m_deck);
    // Added hidden: shown only by the phase that shows it.
    m_guidance->hide();
    // Below the entrance, above the stretch.
    m_column->insertWidget(m_column->count() - 1, m_guidance);
}

void WideIntroPanel::prepare()
{
    if (m_phase != SoloPhase::cardIntro || m_guidance)
        return;
    buildGuidance();
    if (!m_guidance)
        return;
    // Styled and measured in a turn of its own, at the width it will be
    // shown at: loading its fonts and shaping its text is what the press
    // would pay.
    runWhenIdle(m_guidance, [this] {
        m_guidance->ensurePolished();
        const int width = viewport()->width();
        m_guidance->heightForWidth(width);
        m_guidance->sizeHint();
    });
}

} // namespace qm
