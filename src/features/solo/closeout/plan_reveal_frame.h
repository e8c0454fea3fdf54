#pragma once
// The plan reveal as a function of time: where every card of the overlay
// stands at a moment of the run. The view only draws what these give.
//
// The run, as fractions of its length (2500 ms from the plan step):
//   mini card i of n   0.2·i/n to 0.2·i/n + 0.2   ease-out cubic
//   gather             0.40 to 0.55               ease-in-out cubic
//   idea card appears  0.45 to 0.55               linear
//   flip               0.55 to 0.75               ease-in-out cubic (front from half way)
//   fade               0.88 to 1.00               ease-in cubic

#include "domain/models/answer.h"
#include "domain/models/deck_id.h"
#include "features/closeout/next_action.h"

#include "qm/time.h"

#include <QColor>
#include <QEasingCurve>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <vector>

namespace qm {

namespace PlanRevealTimeline {

inline constexpr std::chrono::milliseconds kDuration{2500};
// No more mini cards fly than this: the newest ones.
inline constexpr int kMaxDecks = 10;
inline constexpr qreal kMiniWidth = 72;
inline constexpr qreal kMiniHeight = 100;

// The curve applied to (t − a)/(b − a) clamped to [0, 1].
qreal phase(qreal t, qreal a, qreal b, const QEasingCurve& curve = QEasingCurve(QEasingCurve::Linear));
qreal miniCard(qreal t, int index, int count);
qreal gather(qreal t);
qreal appear(qreal t);
qreal flip(qreal t);
qreal fade(qreal t);

} // namespace PlanRevealTimeline

// One flying mini card, its centre given from the overlay's centre; drawn
// faded, scaled about its centre, then turned about it by `rotation` radians.
struct MiniCardPose {
    QPointF position;
    qreal opacity = 0;
    qreal scale = 1;
    qreal rotation = 0;
};

// The idea card, centred on the overlay: turned about its vertical centre
// line by `turn` radians (the side shown reads the right way round), then
// scaled about its centre and faded.
struct IdeaCardPose {
    bool drawn = false;
    bool front = false;
    qreal turn = 0;
    qreal scale = 1;
    qreal opacity = 0;
    // Face up and still: neither turning, fading nor growing.
    bool atRest() const { return drawn && front && turn == 0 && scale == 1 && opacity == 1; }
};

struct PlanRevealFrame {
    // The opacity of the backdrop, the title and the hint: 1 − fade.
    qreal veil = 1;
    // The idea card's size: w = min(width − 64, 260, (height − 160)/1.3), not
    // below 0, and 1.3·w high.
    QSizeF card;
    // Later decks are drawn above earlier ones.
    std::vector<MiniCardPose> minis;
    IdeaCardPose idea;
    // The flip's progress: the half-flip moment is when it reaches 0.5.
    qreal flip = 0;
};

// The frame at fraction t (0 to 1) of the run, for an overlay of that size
// with that many decks flying in.
PlanRevealFrame planRevealFrame(qreal t, QSizeF overlay, int deckCount);

// The decks of the answered cards (non-blank answers, oldest first), one per
// answer, repeats kept; an answer on no deck's card is left out.
QList<DeckId> answeredDecks(QList<Answer> answers);
// The decks that fly: all of them up to ten, else the last ten.
QList<DeckId> flyingDecks(const QList<DeckId>& decks);
// The colours of the idea card's back: one per deck present, in deck order;
// the build green alone when there is none.
QList<QColor> ideaBackColors(const QList<DeckId>& decks);
// The due date (as dates are shown) and the trimmed owner, those present,
// joined with " · ".
QString dueAndOwnerLine(const NextAction& action, const qm::Instant& now);
// The front's title: the trimmed experiment, else the trimmed problem.
QString ideaTitle(const NextAction& action, const QString& problem);

} // namespace qm
