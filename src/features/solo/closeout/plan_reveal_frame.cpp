/*
 * Computes the plan reveal as pure functions, so the same time, overlay size and deck count give
 * the same picture. The timeline helpers turn run time into eased 0 to 1 progress for each stage,
 * and planRevealFrame combines them into poses. The remaining functions prepare the content:
 * answers become decks, decks become flying cards and back colours, and the action becomes title
 * and date lines.
 */
#include "features/solo/closeout/plan_reveal_frame.h"

#include "core/theme/deck_style.h"

#include "qm/date_utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

namespace PlanRevealTimeline {

qreal phase(qreal t, qreal a, qreal b, const QEasingCurve& curve)
{
    // Needs a < b, since b − a is the divisor. Gather at t = 0.475 gives 0.075/0.15 = 0.5 before
    // easing.
    return std::clamp(curve.valueForProgress(std::clamp((t - a) / (b - a), 0.0, 1.0)), 0.0, 1.0);
}

qreal miniCard(qreal t, int index, int count)
{
    // The last start stays below 0.2, so every card has landed before gather begins at 0.40: with
    // ten cards, index 9 flies from 0.18 to 0.38.
    const qreal start = 0.2 * index / std::max(count, 1);
    return phase(t, start, start + 0.2, QEasingCurve(QEasingCurve::OutCubic));
}

qreal gather(qreal t)
{
    return phase(t, 0.40, 0.55, QEasingCurve(QEasingCurve::InOutCubic));
}

qreal appear(qreal t)
{
    return phase(t, 0.45, 0.55);
}

qreal flip(qreal t)
{
    return phase(t, 0.55, 0.75, QEasingCurve(QEasingCurve::InOutCubic));
}

qreal fade(qreal t)
{
    return phase(t, 0.88, 1.0, QEasingCurve(QEasingCurve::InCubic));
}

} // namespace PlanRevealTimeline

PlanRevealFrame planRevealFrame(qreal t, QSizeF overlay, int deckCount)
{
    using namespace PlanRevealTimeline;
    constexpr qreal pi = std::numbers::pi;
    PlanRevealFrame frame;
    const qreal faded = fade(t);
    frame.veil = 1 - faded;
    // A 360 × 640 overlay offers 296, 260 and about 369, so w is 260 and the card 338 high.
    const qreal w = std::max(0.0, std::min({overlay.width() - 64, 260.0, (overlay.height() - 160) / 1.3}));
    frame.card = QSizeF(w, 1.3 * w);

    const qreal g = gather(t);
    if (deckCount > 0 && g < 1) {
        const int n = deckCount;
        const qreal radius = 0.75 * (overlay.width() >= 700 ? std::min(overlay.width(), overlay.height())
                                                            : std::max(overlay.width(), overlay.height()));
        for (int i = 0; i < n; ++i) {
            const qreal own = miniCard(t, i, n);
            // Dividing by at least 3 sets two cards 120 degrees apart instead of opposite each
            // other. Card 0 starts just right of the top.
            const qreal angle = 2 * pi / std::max(n, 3) * i - pi / 2 + 0.4;
            const QPointF start(radius * std::cos(angle), radius * std::sin(angle));
            const QPointF pile((i - (n - 1) / 2.0) * 2, -2.0 * i);
            MiniCardPose pose;
            // Own progress carries the card from ring to pile; the gather factor then draws the
            // pile's small offsets into the centre.
            pose.position = (start + (pile - start) * own) * (1 - g);
            pose.opacity = std::clamp(own * (1 - g), 0.0, 1.0);
            pose.scale = 1 + g * (w / kMiniWidth - 1);
            pose.rotation = (i % 2 == 0 ? 1 : -1) * ((1 - own) * 0.6 + 0.05) * (1 - g);
            frame.minis.push_back(pose);
        }
    }

    const qreal a = appear(t);
    frame.flip = flip(t);
    if (a > 0) {
        frame.idea.drawn = true;
        frame.idea.front = frame.flip >= 0.5;
        // The front runs from −π/2 to 0, so it opens from edge-on and is never mirrored; at flip
        // 0.75 the turn is −π/4. A finished flip gives exactly 0, which atRest() compares against.
        frame.idea.turn = frame.flip * pi - (frame.idea.front ? pi : 0);
        frame.idea.scale = 1 + 0.6 * faded;
        frame.idea.opacity = std::clamp(a * (1 - faded), 0.0, 1.0);
    }
    return frame;
}

QList<DeckId> answeredDecks(QList<Answer> answers)
{
    answers.removeIf([](const Answer& answer) { return answer.content().trimmed().isEmpty(); });
    // Answers with equal times keep their incoming order.
    std::stable_sort(answers.begin(), answers.end(),
                     [](const Answer& a, const Answer& b) { return a.createdAt() < b.createdAt(); });
    QList<DeckId> decks;
    for (const Answer& answer : answers) {
        for (DeckId deck : allValues<DeckId>()) {
            // The underscore stops a deck whose name merely begins another's from matching.
            if (answer.cardId().startsWith(valueName(deck) + QLatin1Char('_'))) {
                decks.push_back(deck);
                break;
            }
        }
    }
    return decks;
}

QList<DeckId> flyingDecks(const QList<DeckId>& decks)
{
    return decks.size() <= PlanRevealTimeline::kMaxDecks ? decks : decks.mid(decks.size() - PlanRevealTimeline::kMaxDecks);
}

QList<QColor> ideaBackColors(const QList<DeckId>& decks)
{
    QList<QColor> colors;
    // Walking the enum rather than the argument gives deck order and drops repeats.
    for (DeckId deck : allValues<DeckId>()) {
        if (decks.contains(deck))
            colors.push_back(DeckStyle::of(deck).color);
    }
    if (colors.isEmpty())
        colors.push_back(DeckStyle::of(DeckId::build).color);
    return colors;
}

QString dueAndOwnerLine(const NextAction& action, const qm::Instant& now)
{
    QStringList parts;
    if (action.dueDate())
        parts << formatDate(*action.dueDate(), now);
    if (!action.owner().trimmed().isEmpty())
        parts << action.owner().trimmed();
    return parts.join(QStringLiteral(" · "));
}

QString ideaTitle(const NextAction& action, const QString& problem)
{
    const QString experiment = action.experiment().trimmed();
    return experiment.isEmpty() ? problem.trimmed() : experiment;
}

} // namespace qm
