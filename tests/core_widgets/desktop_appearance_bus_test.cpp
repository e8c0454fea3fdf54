// The desktop's dark mode followed live through the settings portal, on a
// session bus of the test's own with a stand-in portal on it.

#include "core/theme/desktop_appearance.h"

#include "qm/task_wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
// Must equal the Q_CLASSINFO text below, which names the interface Read is exported under; signals
// are sent under this one.
constexpr auto kPortalInterface = "org.freedesktop.portal.Settings";

// Answers Read for the colour scheme and sends SettingChanged on request,
// on a connection of its own, as the real portal does.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // Sends the signal only: the scheme field keeps its value, so a later Read would still answer
    // the old one. The value travels in a single variant here, while Read wraps it in two.
    void announce(uint scheme)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kPortalPath), QLatin1String(kPortalInterface),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        m_bus.send(signal);
    }

    uint scheme = 2; // light

public slots:
    // Q_SCRIPTABLE is what puts this slot on the bus, since the object is registered with
    // ExportScriptableSlots. The value is a uint inside a variant inside the reply's own variant,
    // and a reader has to unwrap both.
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
        // Any other setting gets 0 rather than an error reply.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(0u))));
    }

private:
    QDBusConnection m_bus;
};

class DesktopAppearanceBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon on this machine";
        // With --nofork the daemon stays this process's child, so TearDown can kill it;
        // --print-address=1 writes the bus address to standard output, where it is read below.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        // Waits for a whole line, so that the address is not read half written.
        ASSERT_TRUE(qm::runUntil([&] { return m_daemon.canReadLine(); }));
        const QByteArray address = m_daemon.readLine().trimmed();
        // Each test runs in a process of its own: the session bus is first
        // asked for below, on this address.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        // A second, named connection keeps the portal apart from the session bus connection, so
        // calls and signals pass through the daemon.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("portal"));
        ASSERT_TRUE(portalBus.isConnected());
        m_portal = std::make_unique<StandInPortal>(portalBus);
        // The object goes up before the service name is claimed, so whoever finds the name can
        // already call Read.
        ASSERT_TRUE(portalBus.registerObject(QLatin1String(kPortalPath), m_portal.get(), QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // Also runs after a skipped SetUp, when there is no portal and the daemon never started. The
    // portal goes before its connection is dropped, and the daemon last; waiting for its end keeps
    // QProcess from being destroyed while it still runs.
    void TearDown() override
    {
        m_portal.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QProcess m_daemon;
    std::unique_ptr<StandInPortal> m_portal;
};

TEST_F(DesktopAppearanceBusTest, liveChangeOfTheColourScheme_isFollowed)
{
    DesktopAppearance appearance;
    int changes = 0;
    // Connected before the watch begins, so that the change made by the first answer is counted
    // too.
    QObject::connect(&appearance, &DesktopAppearance::changed, &appearance, [&changes] { ++changes; });
    appearance.watchSystem();
    // The first value comes from Read: 2 gives false, which differs from an empty optional.
    // Waiting for it keeps the signal below from overtaking the initial answer.
    ASSERT_TRUE(qm::runUntil([&] { return appearance.state().prefersDark == std::optional<bool>(false); }));

    m_portal->announce(1);
    ASSERT_TRUE(qm::runUntil([&] { return appearance.state().prefersDark == std::optional<bool>(true); }));
    EXPECT_TRUE(appearance.isDark());

    // 0 states no preference, so the optional must become empty again instead of staying true.
    m_portal->announce(0);
    EXPECT_TRUE(qm::runUntil([&] { return !appearance.state().prefersDark.has_value(); }));
    // Light, dark and no preference make three changes; more notifications than that are allowed.
    EXPECT_GE(changes, 3);
}

} // namespace
} // namespace qm::test

#include "desktop_appearance_bus_test.moc"
