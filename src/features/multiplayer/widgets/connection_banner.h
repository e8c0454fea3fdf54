#pragma once
// The short banner at the top of every team screen that says the realtime
// connection is not up, and whether the device itself is offline.

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"
#include "domain/repositories/realtime_repository.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace qm {

// Draws the banner of one connection state.
class ConnectionBannerView : public QWidget {
    Q_OBJECT
public:
    struct Look {
        ColorRole color;
        AppIcon icon;
        QString title;
        QString line;
    };
    // The look of a state; `online` tells a lost server from a lost network.
    static Look lookOf(ConnState state, bool online);

    ConnectionBannerView(ConnState state, bool online, QWidget* parent = nullptr);

    ConnState state() const { return m_state; }
    bool online() const { return m_online; }
    // What assistive technology reads: the title, ". " and the line.
    QString label() const;

private:
    ConnState m_state;
    bool m_online;
    Look m_look;
};

// Shows a ConnectionBannerView while someone is signed in and the
// connection is not up; nothing (no space) otherwise. A change of state is
// announced to assistive technology.
class ConnectionBanner : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionBanner(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~ConnectionBanner() override;

    // The banner shown now, or null.
    ConnectionBannerView* view() const { return m_view; }

private:
    void render(qm::WidgetRef& ref);
    void show(std::optional<std::pair<ConnState, bool>> shown);
    void setShown(bool shown);

    ConnectionBannerView* m_view = nullptr;
    std::optional<std::pair<ConnState, bool>> m_shown;
    std::unique_ptr<qm::WidgetRef> m_ref;  // last: its subscriptions end first
};

// The banner kept to a screen's readable width, centred and inset by 16 at
// the sides as the screens' scrolling columns are, for a screen whose content
// spans the window; it takes no height while it shows nothing.
QWidget* connectionBannerAt(qm::ProviderContainer& container, qreal maxWidth);

} // namespace qm
