#include "core/widgets/idle_work.h"

#include <QApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

// Each piece in a turn of the loop of its own, in the order given by every
// caller: never inside the call, one a turn, a piece added by a piece after
// those already waiting.
TEST(IdleWorkTest, eachPieceTakesATurnOfItsOwnInTheOrderGiven)
{
    QObject first;
    QObject second;
    std::vector<std::string> ran;
    runWhenIdle(&first, [&] { ran.push_back("a"); });
    runWhenIdle(&second, [&] {
        ran.push_back("b");
        runWhenIdle(&second, [&] { ran.push_back("d"); });
    });
    runWhenIdle(&first, [&] { ran.push_back("c"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(idleWorkWaiting());

    const std::vector<std::vector<std::string>> turns = {{"a"}, {"a", "b"}, {"a", "b", "c"}, {"a", "b", "c", "d"}};
    for (const std::vector<std::string>& expected : turns) {
        QApplication::processEvents();
        EXPECT_EQ(ran, expected);
    }
    EXPECT_FALSE(idleWorkWaiting());
    QApplication::processEvents();
    EXPECT_EQ(ran.size(), 4u);
}

// A piece whose context is gone is dropped and takes no turn: the next live
// piece runs in it.
TEST(IdleWorkTest, aPieceWhoseContextIsGoneTakesNoTurn)
{
    QObject kept;
    auto gone = std::make_unique<QObject>();
    std::vector<std::string> ran;
    runWhenIdle(gone.get(), [&] { ran.push_back("gone"); });
    runWhenIdle(gone.get(), [&] { ran.push_back("gone too"); });
    runWhenIdle(&kept, [&] { ran.push_back("kept"); });
    runWhenIdle(nullptr, [&] { ran.push_back("no context"); });
    gone.reset();
    QApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"kept"});
    EXPECT_FALSE(idleWorkWaiting());
    QApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

} // namespace
} // namespace qm
