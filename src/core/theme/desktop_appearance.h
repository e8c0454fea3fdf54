#pragma once

#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace qm {

// What the desktop says about the look: its light or dark colour scheme, its
// text scale and whether it asks for animations to be turned off. Qt 6.4 has
// no API for the first and last, so they are read from the desktop portal
// (Linux) or the registry (Windows); without an answer the scheme follows the
// platform palette's lightness.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    struct State {
        // None: the desktop states no preference.
        std::optional<bool> prefersDark;
        qreal textScale = 1.0;
        bool disableAnimations = false;
        bool operator==(const State&) const = default;
    };

    explicit DesktopAppearance(QObject* parent = nullptr);

    // Starts reading the desktop's settings and following their changes.
    void watchSystem();

    const State& state() const { return m_state; }
    void setState(const State& state);

    // The scheme in force: the desktop's preference, else the platform
    // palette's lightness.
    bool isDark() const;
    qreal textScale() const { return m_state.textScale; }
    bool disableAnimations() const { return m_state.disableAnimations; }

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light,
    // anything else states no preference.
    static std::optional<bool> schemeFromPortal(uint value);
    // The platform palette's window colour, as the fallback reads it.
    static bool isDarkColor(int lightness);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The portal's SettingChanged (group, key, value). Taken as the whole
    // message: a slot typed (QString, QString, QDBusVariant) is refused by
    // QtDBus's connect, and no change would ever arrive.
    void onPortalSettingChanged(const QDBusMessage& message);

private:
    void readPortal();
    void portalValue(const QString& group, const QString& key, const QVariant& value);
    void readRegistry();

    State m_state;
};

} // namespace qm
