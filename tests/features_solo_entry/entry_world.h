#pragma once
// Entering a session on a real store (see ScreenWorld), with motion on: the
// play hub in the application's route table, the problem setup when a test
// gives it, every other screen a stand-in.

#include "support/records.h"
#include "support/screen_world.h"

#include "core/motion/motion.h"
#include "features/solo/screens/mode_select_screen.h"

#include <chrono>

namespace qm::test {

class EntryWorld : public ScreenWorld {
public:
    explicit EntryWorld(std::vector<qm::Override> extra = {}) : ScreenWorld(std::move(extra))
    {
        Motion::reducedOverride = false;
    }

    // Opens the location with the play hub and the screens given.
    void open(const QString& location, QSize size = QSize(420, 900), AppScreens screens = {})
    {
        screens.modeSelect = [this] { return new ModeSelectScreen(container()); };
        ScreenWorld::open(location, std::move(screens), size);
    }

    // Lets the entrances run to their end.
    void finishEntrances() { advance(std::chrono::seconds(2)); }

    // A stored session, its answers written days before the clock's now.
    void seedSession(const QString& id, SoloMode mode, const QString& problem, SessionStatus status, int index,
                     QStringList cards, std::chrono::hours age = std::chrono::hours(2))
    {
        seed(qm::test::session(id, clock().now() - age, mode, status, cards, problem, std::nullopt, index));
    }
    void seedAnswer(const QString& sessionId, const QString& cardId, const QString& content, std::chrono::hours age)
    {
        seed(qm::test::answer(sessionId, cardId, content, clock().now() - age));
    }
    // An answer four days old: a recall is due.
    void seedDueRecall()
    {
        seedSession(QStringLiteral("old"), SoloMode::quickFlip, QStringLiteral("Old problem"), SessionStatus::completed, 0,
                    {QStringLiteral("see_01")}, std::chrono::hours(24 * 4));
        seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน"),
                   std::chrono::hours(24 * 4));
    }

};

} // namespace qm::test
