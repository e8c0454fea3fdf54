// The three screens of one session's canvas opened with an id that names no
// session and no canvas: a not-found state that goes home, and nothing stored.
#include "support/screen_world.h"

#include "core/widgets/kit_text.h"
#include "features/canvas/screens/canvas_screen.h"
#include "features/solo/screens/opportunity_canvas_screen.h"
#include "features/solo/screens/summary_screen.h"

namespace qm::test {
namespace unknown_session_test {

// Opens each of the three routes with an id that was never seeded and follows the same path
// through all of them. One parameter set supplies the route, the key of its not-found state and a
// key that must stay absent; the single test body registers all three screens and opens the one
// named. It then checks the message, looks in the store for a canvas created by accident and
// leaves through the button.
struct UnknownCase {
    const char* name;
    const char* route;
    const char* notFound;
    // A key the screen shows for a session it knows; absent here.
    const char* content;
};

class UnknownSession : public ::testing::TestWithParam<UnknownCase> {
protected:
    ScreenWorld world;
};

TEST_P(UnknownSession, showsNotFound_storesNoCanvas_andGoesHome)
{
    const UnknownCase c = GetParam();
    AppScreens screens;
    qm::ProviderContainer& container = world.container();
    // The builders keep a reference to the container, which the fixture's world owns for the whole
    // test.
    screens.canvas = [&container](const QString& id) { return new CanvasScreen(container, id); };
    screens.opportunityCanvas = [&container](const QString& id) { return new OpportunityCanvasScreen(container, id); };
    screens.summary = [&container](const QString& id) { return new SummaryScreen(container, id); };
    world.open(QString::fromLatin1(c.route) + QStringLiteral("no-such-session"), screens);

    ASSERT_TRUE(world.waitFor(QString::fromLatin1(c.notFound))) << c.name;
    // Absence means little while work is pending, so everything settles before the content key is
    // looked for.
    ScreenWorld::settle();
    EXPECT_FALSE(world.shows(QString::fromLatin1(c.content))) << c.name;
    auto* message = world.find<KitText>(QStringLiteral("error_state_message"));
    ASSERT_NE(message, nullptr) << c.name;
    EXPECT_EQ(message->text(), QStringLiteral("It may have been deleted.")) << c.name;
    EXPECT_TRUE(qm::test::await(world.sessions().allOpportunities()).isEmpty()) << c.name;

    // Despite its key, the button does not load again here but leads home.
    world.click(QStringLiteral("error_state_retry"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/"))) << c.name;
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// free of spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(
    Routes, UnknownSession,
    ::testing::Values(UnknownCase{"summary", "/summary/", "summary_not_found", "decision_step"},
                      UnknownCase{"canvas", "/canvas/", "canvas_not_found", "canvas_list"},
                      UnknownCase{"opportunityCanvas", "/opportunity-canvas/", "opportunity_canvas_not_found",
                                  "opportunity_canvas"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace unknown_session_test
} // namespace qm::test
