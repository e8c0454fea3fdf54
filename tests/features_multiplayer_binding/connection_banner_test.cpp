// The banner's look for every connection state, and when it shows at all,
// with the signed-in user, the connection and the connectivity fed by hand.

#include "features/multiplayer/widgets/connection_banner.h"

#include "core/theme/app_palette.h"
#include "core/widgets/accessibility.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"

#include "qm/testsupport.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

TEST(ConnectionBannerView, theLookOfEachState)
{
    struct Case {
        ConnState state;
        bool online;
        QString title;
        QString line;
        std::optional<QColor> color;  // none: the palette's muted ink
    };
    const QColor amber(0xF2, 0xB7, 0x05);
    const QColor red(0xDC, 0x26, 0x26);
    const Case cases[] = {
        {ConnState::connecting, true, QStringLiteral("Connecting…"), QStringLiteral("Hang on a moment."), amber},
        {ConnState::connecting, false, QStringLiteral("Connecting…"), QStringLiteral("Hang on a moment."), amber},
        {ConnState::reconnecting, false, QStringLiteral("Reconnecting…"), QStringLiteral("Nothing you've typed is lost."),
         amber},
        {ConnState::disconnected, true, QStringLiteral("Can't reach the game server"),
         QStringLiteral("Solo play still works. We'll reconnect automatically."), std::nullopt},
        {ConnState::disconnected, false, QStringLiteral("You are offline"),
         QStringLiteral("Nothing you've typed is lost. We'll resync when you're back."), red},
    };
    const AppPalette palette = AppPalette::light();
    for (const Case& c : cases) {
        const ConnectionBannerView::Look look = ConnectionBannerView::lookOf(c.state, c.online);
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.line, c.line);
        EXPECT_EQ(look.color(palette), c.color.value_or(palette.inkMuted)) << c.title.toStdString();

        ConnectionBannerView view(c.state, c.online);
        auto* box = view.findChild<QWidget*>(QStringLiteral("connection_banner"));
        ASSERT_NE(box, nullptr);
        // One node for assistive technology, its parts hidden.
        EXPECT_TRUE(Accessibility::isSingleNode(box));
        EXPECT_EQ(box->accessibleName(), c.title + QStringLiteral(". ") + c.line);
    }
    EXPECT_EQ(ConnectionBannerView(ConnState::reconnecting, true).label(),
              QStringLiteral("Reconnecting…. Nothing you've typed is lost."));
    // The lost network has an icon of its own.
    EXPECT_NE(ConnectionBannerView::lookOf(ConnState::disconnected, false).icon,
              ConnectionBannerView::lookOf(ConnState::disconnected, true).icon);
}

// The three watched values, each a stream the test feeds.
struct Feeds {
    qm::StreamController<std::optional<AuthUser>> user{qm::StreamMode::Broadcast};
    qm::StreamController<ConnState> connection{qm::StreamMode::Broadcast};
    qm::StreamController<bool> online{qm::StreamMode::Broadcast};
    // A server elsewhere, reached through the device's network.
    QString server = QStringLiteral("https://team.example.com");

    std::vector<qm::Override> overrides()
    {
        return {
            apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(server, {})),
            currentUserProvider.overrideWith([this](qm::Ref&) { return user.stream(); }),
            connectionStateProvider.overrideWith([this](qm::Ref&) { return connection.stream(); }),
            deviceOnlineProvider.overrideWith([this](qm::Ref&) { return online.stream(); }),
        };
    }
};

// The feeds deliver through posted events: handling them is enough, no time
// has to pass.
void settle()
{
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

QString shown(const ConnectionBanner& banner)
{
    return banner.view() ? banner.view()->label() : QString();
}

// Until the banner shows the text: the feeds reach it through the event loop.
bool shows(const ConnectionBanner& banner, const QString& text)
{
    return runUntil([&] { return shown(banner) == text; });
}

TEST(ConnectionBanner, showsOnlyForASignedInMemberWhoseConnectionIsNotUp)
{
    Feeds feeds;
    qm::ProviderContainer container(feeds.overrides());
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* banner = new ConnectionBanner(container);  // placed after it is made
    layout->addWidget(banner);
    screen.show();
    settle();
    EXPECT_EQ(banner->view(), nullptr);  // nothing known yet

    // Signed out: no banner at any connection state.
    feeds.user.add(std::nullopt);
    feeds.connection.add(ConnState::disconnected);
    settle();
    EXPECT_EQ(banner->view(), nullptr);
    EXPECT_FALSE(banner->isVisibleTo(&screen));

    // Signed in, the connection not known yet: nothing.
    feeds.user.add(AuthUser({.id = QStringLiteral("u1"), .displayName = QStringLiteral("Pim")}));
    settle();
    EXPECT_EQ(banner->view(), nullptr);
    // Disconnected before the connectivity is known: online is assumed.
    feeds.connection.add(ConnState::disconnected);
    EXPECT_TRUE(shows(*banner,
                      QStringLiteral("Can't reach the game server. Solo play still works. We'll reconnect automatically.")));
    EXPECT_TRUE(banner->isVisibleTo(&screen));

    feeds.online.add(false);
    ASSERT_TRUE(runUntil([&] { return banner->view() && !banner->view()->online(); }));
    EXPECT_EQ(banner->view()->state(), ConnState::disconnected);

    feeds.connection.add(ConnState::reconnecting);
    EXPECT_TRUE(shows(*banner, QStringLiteral("Reconnecting…. Nothing you've typed is lost.")));

    feeds.connection.add(ConnState::connected);
    EXPECT_TRUE(runUntil([&] { return banner->view() == nullptr; }));
    EXPECT_FALSE(banner->isVisibleTo(&screen));

    feeds.connection.add(ConnState::connecting);
    EXPECT_TRUE(shows(*banner, QStringLiteral("Connecting…. Hang on a moment.")));
    feeds.user.add(std::nullopt);
    EXPECT_TRUE(runUntil([&] { return banner->view() == nullptr; }));
}

// A server on this machine is reached without a network: a device without
// one is not "offline" for it. However the banner goes, once the connection
// is back it is said, so the banner's last words do not stay to be read.
TEST(ConnectionBanner, aServerOnThisMachineIsNeverOffline_andTheConnectionsReturnIsSaid)
{
    struct Case {
        const char* server;
        bool offlineShown;
    };
    const std::vector<Case> cases{{"http://127.0.0.1:8080", false}, {"http://localhost:8080", false},
                                  {"http://[::1]:8080", false}, {"https://team.example.com", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        Feeds feeds;
        feeds.server = QString::fromLatin1(c.server);
        qm::ProviderContainer container(feeds.overrides());
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* banner = new ConnectionBanner(container);
        layout->addWidget(banner);
        screen.show();
        // Each feed once its provider is watched: the banner watches the
        // connection once someone is signed in, the network once it is down.
        feeds.user.add(AuthUser({.id = QStringLiteral("u1"), .displayName = QStringLiteral("Pim")}));
        settle();
        feeds.connection.add(ConnState::disconnected);
        settle();
        feeds.online.add(false);
        EXPECT_TRUE(shows(*banner, c.offlineShown
                                       ? QStringLiteral("You are offline. Nothing you've typed is lost. We'll resync when you're back.")
                                       : QStringLiteral("Can't reach the game server. Solo play still works. We'll reconnect automatically.")));
        feeds.connection.add(ConnState::reconnecting);
        EXPECT_TRUE(shows(*banner, QStringLiteral("Reconnecting…. Nothing you've typed is lost.")));
        EXPECT_EQ(Accessibility::lastAnnouncement(banner), QStringLiteral("Reconnecting…. Nothing you've typed is lost."));

        const int said = Accessibility::announcementCount(banner);
        feeds.connection.add(ConnState::connected);
        ASSERT_TRUE(runUntil([&] { return banner->view() == nullptr; }));
        EXPECT_EQ(Accessibility::lastAnnouncement(&screen), QStringLiteral("Connected again."));
        EXPECT_EQ(Accessibility::announcementCount(&screen), said + 1);
        // A first connection is no return; signing out with no banner up
        // says nothing either.
        feeds.connection.add(ConnState::connecting);
        EXPECT_TRUE(shows(*banner, QStringLiteral("Connecting…. Hang on a moment.")));
        const int connecting = Accessibility::announcementCount(&screen);
        feeds.connection.add(ConnState::connected);
        ASSERT_TRUE(runUntil([&] { return banner->view() == nullptr; }));
        feeds.user.add(std::nullopt);
        settle();
        EXPECT_EQ(Accessibility::announcementCount(&screen), connecting);
        EXPECT_EQ(Accessibility::lastAnnouncement(&screen), QStringLiteral("Connecting…. Hang on a moment."));
    }
}

// On a narrow window the banner keeps the 16 at the sides that the content
// under it has; on a wide one it keeps to the readable width, centred.
TEST(ConnectionBanner, linesUpWithThePagesContentAtEveryWidth)
{
    Feeds feeds;
    qm::ProviderContainer container(feeds.overrides());
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(connectionBannerAt(container, 720));
    layout->addStretch(1);
    screen.show();
    settle();  // the banner listens to the user before it is told
    feeds.user.add(AuthUser({.id = QStringLiteral("u1"), .displayName = QStringLiteral("Pim")}));
    settle();  // and to the connection once someone is signed in
    feeds.connection.add(ConnState::disconnected);
    const auto banner = [&screen] { return screen.findChild<QWidget*>(QStringLiteral("connection_banner")); };
    ASSERT_TRUE(runUntil([&] { return banner() && banner()->isVisible(); }));
    struct Case {
        int window;
        int left;
        int width;
    };
    for (const Case c : {Case{400, 16, 368}, Case{900, 90, 720}, Case{1280, 280, 720}}) {
        screen.resize(c.window, 600);
        settle();
        const QRect box(banner()->mapTo(&screen, QPoint()), banner()->size());
        EXPECT_EQ(box.left(), c.left) << c.window;
        EXPECT_EQ(box.width(), c.width) << c.window;
    }
}

} // namespace
} // namespace qm::test
