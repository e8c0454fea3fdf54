#pragma once
// The short banner at the top of every team screen that says the realtime
// connection is not up, and whether the device itself is offline.

#include "domain/repositories/realtime_repository.h"
#include "features/multiplayer/widgets/connection_banner_view.h"

#include "qm/state.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace qm {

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
