/*
 * Adds shorthands that turn a few arguments into stored sessions, answers and opportunities, dated
 * from the world's clock, so moving the clock between calls spaces records apart.
 */
#pragma once
// The home tab's screens on a real store (see ScreenWorld), with the records
// their tests are made of.

#include "support/screen_world.h"

#include <chrono>

namespace qm::test {

class HomeWorld : public ScreenWorld {
public:
    using ScreenWorld::ScreenWorld;

    // --- Records -------------------------------------------------------------
    SoloSession session(const QString& id, SoloMode mode, SessionStatus status, const QString& problem, int cards,
                        int current, std::chrono::minutes ago)
    {
        SoloSession::Fields s;
        s.id = id;
        s.mode = mode;
        s.problem = problem;
        s.status = status;
        // Ids are padded to two digits: 3 cards give `see_01`, `see_02` and `see_03`.
        for (int i = 0; i < cards; ++i)
            s.cardIds << QStringLiteral("see_%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        s.currentIndex = current;
        s.startedAt = clock().now() - ago;
        // A completed session begun 3 hours ago finished 2 hours 55 minutes ago; other states have
        // no finish time.
        if (status == SessionStatus::completed)
            s.finishedAt = clock().now() - ago + std::chrono::minutes(5);
        SoloSession made(s);
        seed(s);
        return made;
    }

    void answer(const QString& sessionId, const QString& cardId, const QString& content)
    {
        Answer::Fields a;
        a.id = Answer::idFor(sessionId, cardId);
        a.sessionId = sessionId;
        a.cardId = cardId;
        a.content = content;
        a.createdAt = clock().now();
        seed(a);
    }

    void opportunity(Opportunity::Fields o)
    {
        // Overwrites any dates the caller set; seed directly to store an older opportunity.
        o.createdAt = clock().now();
        o.updatedAt = clock().now();
        seed(o);
    }

};

} // namespace qm::test
