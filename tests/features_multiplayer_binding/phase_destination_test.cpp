// The one table from a session's phase to the route that shows it.

#include "features/multiplayer/widgets/phase_router.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Looks each listed phase up twice, once with the session card id sc7 and once with none, always
// for session s1. Only the reveal and vote routes carry the card id in their path, so those phases
// have no destination when the card is missing. The play, canvas, final and summary routes are
// built from the session id and come out the same either way.
TEST(PhaseDestination, everyPhaseWithAndWithoutASessionCard)
{
    using P = SessionPhase;
    const QString play = QStringLiteral("/team/play/s1");
    const QString reveal = QStringLiteral("/team/reveal/sc7");
    const QString vote = QStringLiteral("/team/vote/sc7");
    const QString canvas = QStringLiteral("/team/canvas/s1");
    const QString final = QStringLiteral("/team/final/s1");
    const QString summary = QStringLiteral("/team/summary/s1");
    struct Case {
        SessionPhase phase;
        std::optional<QString> withCard;
        std::optional<QString> withoutCard;
    };
    // The first three phases lead nowhere even with a card at hand.
    const Case cases[] = {
        {P::idle, std::nullopt, std::nullopt},
        {P::lobby, std::nullopt, std::nullopt},
        {P::problemSetup, std::nullopt, std::nullopt},
        {P::cardIntro, play, play},
        {P::thinking, play, play},
        {P::answering, play, play},
        {P::waiting, play, play},
        {P::reveal, reveal, std::nullopt},
        {P::voting, vote, std::nullopt},
        {P::voteResult, vote, std::nullopt},
        {P::canvasUpdate, canvas, canvas},
        {P::nextCard, play, play},
        {P::finalVote, final, final},
        {P::summary, summary, summary},
        {P::completed, summary, summary},
    };
    for (const Case& c : cases) {
        const auto with = PhaseDestination::forPhase(c.phase, QStringLiteral("sc7"), QStringLiteral("s1"));
        const auto without = PhaseDestination::forPhase(c.phase, std::nullopt, QStringLiteral("s1"));
        // The path is lifted into an optional so that a missing destination compares equal to
        // nullopt instead of being dereferenced.
        EXPECT_EQ(with ? std::optional<QString>(with->path) : std::nullopt, c.withCard) << int(c.phase);
        EXPECT_EQ(without ? std::optional<QString>(without->path) : std::nullopt, c.withoutCard) << int(c.phase);
    }
    EXPECT_EQ(PhaseDestination{play}, PhaseDestination{QStringLiteral("/team/play/s1")});
}

} // namespace
} // namespace qm::test
