/*
 * Gathers the desktop's look settings into one State and emits changed() when they may have moved.
 * watchSystem() starts it: the registry is read at once on Windows, while on Linux the portal's
 * answers arrive later through the event loop. Both sources edit a copy of the state and hand it
 * to setState(), which drops copies that change nothing. Palette changes of the application come
 * in through the event filter, since isDark() falls back on the palette when no preference is
 * known.
 */
#include "core/theme/desktop_appearance.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

namespace qm {

namespace {

#if defined(Q_OS_LINUX)
constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kPortalInterface = "org.freedesktop.portal.Settings";

// The portal wraps values in one or two variants, by version.
QVariant unwrap(QVariant value)
{
    // Peels one layer per pass: a variant holding a variant holding 1 takes two passes, a bare 1
    // none.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
#endif

} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent)
    : QObject(parent)
{
}

std::optional<bool> DesktopAppearance::schemeFromPortal(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

bool DesktopAppearance::isDarkColor(int lightness)
{
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return lightness < 128;
}

bool DesktopAppearance::isDark() const
{
    // Tests whether a preference exists, not its value: a stored false means light and must not
    // reach the palette fallback.
    if (m_state.prefersDark)
        return *m_state.prefersDark;
    return isDarkColor(QGuiApplication::palette().color(QPalette::Window).lightness());
}

void DesktopAppearance::setState(const State& state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit changed();
}

void DesktopAppearance::watchSystem()
{
    qApp->installEventFilter(this);
    readRegistry();
    readPortal();
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // The platform palette changes with the desktop's theme: the registry
    // and the lightness fallback may now say otherwise.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        readRegistry();
        // Emitted even if the state stayed equal, because isDark() may have changed through the
        // palette alone. Listeners can therefore hear changed() twice for one event.
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::portalValue(const QString& group, const QString& key, const QVariant& value)
{
    // Starting from the current state keeps the other fields, and an unknown group or key leaves
    // the copy equal, so nothing is emitted.
    State next = m_state;
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        next.prefersDark = schemeFromPortal(value.toUInt());
    } else if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("text-scaling-factor")) {
        bool ok = false;
        const double scale = value.toDouble(&ok);
        // A value that is no number, or not above zero, keeps the previous scale.
        if (ok && scale > 0)
            next.textScale = scale;
    } else if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
        next.disableAnimations = !value.toBool();
    }
    setState(next);
}

void DesktopAppearance::readPortal()
{
#if defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing comes before the reads, so a change made while they are pending is still
    // delivered. A failed subscription is only logged; the reads go ahead.
    if (!bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalInterface),
            QStringLiteral("SettingChanged"), this, SLOT(onPortalSettingChanged(QDBusMessage))))
        qDebug().noquote() << "desktop appearance: cannot follow the portal's settings:" << bus.lastError().message();
    const std::pair<const char*, const char*> keys[] = {
        {"org.freedesktop.appearance", "color-scheme"},
        {"org.gnome.desktop.interface", "text-scaling-factor"},
        {"org.gnome.desktop.interface", "enable-animations"},
    };
    for (const auto& [group, key] : keys) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kPortalService),
            QLatin1String(kPortalPath), QLatin1String(kPortalInterface), QStringLiteral("Read"));
        message << QString::fromLatin1(group) << QString::fromLatin1(key);
        // The call does not block, and gives up after 2000 ms with an error reply. The watcher is
        // a child of this object, so it dies with it if no reply came first.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
        const QString g = QString::fromLatin1(group);
        const QString k = QString::fromLatin1(key);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, g, k](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return; // no portal, or the key is unknown to it: the fallback stands
            portalValue(g, k, unwrap(reply.arguments().constFirst()));
        });
    }
#endif
}

void DesktopAppearance::onPortalSettingChanged(const QDBusMessage& message)
{
#if defined(Q_OS_LINUX)
    const QVariantList arguments = message.arguments();
    // Signals with another number of arguments are ignored, which keeps the at() calls in range.
    if (arguments.size() == 3)
        portalValue(arguments.at(0).toString(), arguments.at(1).toString(), unwrap(arguments.at(2)));
#else
    Q_UNUSED(message)
#endif
}

void DesktopAppearance::readRegistry()
{
#if defined(Q_OS_WIN)
    State next = m_state;
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // A stored 0 gives dark and 1 gives light; a missing value clears the preference, so the
    // palette decides.
    next.prefersDark = light.isValid() ? std::optional<bool>(light.toInt() == 0) : std::nullopt;
    const QSettings accessibility(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"), QSettings::NativeFormat);
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor"), 100).toInt();
    // 150 becomes 1.5. A missing value reads as 100, and one that is not a number converts to 0,
    // so both end at 1.0.
    next.textScale = percent > 0 ? percent / 100.0 : 1.0;
    setState(next);
#endif
}

} // namespace qm
