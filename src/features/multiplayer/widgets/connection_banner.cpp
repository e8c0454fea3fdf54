#include "features/multiplayer/widgets/connection_banner.h"

#include "core/layout/max_width_box.h"
#include "core/widgets/accessibility.h"
#include "data/providers/remote_data_providers.h"

#include <QVBoxLayout>

namespace qm {

ConnectionBanner::ConnectionBanner(qm::ProviderContainer& container, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setShown(false);
    m_ref = std::make_unique<qm::WidgetRef>(container, [this](qm::WidgetRef& ref) { render(ref); });
    m_ref->renderNow();
}

ConnectionBanner::~ConnectionBanner() = default;

void ConnectionBanner::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<std::optional<AuthUser>> user = ref.watch(currentUserProvider);
    if (!user.valueOrNull() || !user.valueOrNull()->has_value()) {
        show(std::nullopt);
        return;
    }
    const qm::AsyncValue<ConnState> connection = ref.watch(connectionStateProvider);
    if (!connection.valueOrNull() || *connection.valueOrNull() == ConnState::connected) {
        // The banner's last words stay with assistive technology until
        // something else is said: the connection's return is said (a first
        // connection is no return).
        if (m_shown && m_shown->first != ConnState::connecting && connection.valueOrNull())
            Accessibility::announce(this, QStringLiteral("Connected again."));
        show(std::nullopt);
        return;
    }
    // A server on this machine is reached without any network: the device
    // is never "offline" for it.
    bool online = ref.watch(apiConfigProvider).isOnThisMachine();
    if (!online) {
        const qm::AsyncValue<bool> device = ref.watch(deviceOnlineProvider);
        online = device.valueOrNull() ? *device.valueOrNull() : true;
    }
    show(std::pair(*connection.valueOrNull(), online));
}

void ConnectionBanner::setShown(bool shown)
{
    if (!isWindow()) {
        setVisible(shown);
        return;
    }
    // Not placed yet: only decide whether the layout that takes it shows it.
    if (shown)
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    else
        hide();
}

void ConnectionBanner::show(std::optional<std::pair<ConnState, bool>> shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    delete m_view;
    m_view = nullptr;
    if (!shown) {
        setShown(false);
        return;
    }
    m_view = new ConnectionBannerView(shown->first, shown->second, this);
    layout()->addWidget(m_view);
    setShown(true);
}

QWidget* connectionBannerAt(qm::ProviderContainer& container, qreal maxWidth)
{
    // The banner is made in the holder it stays in: one hidden before it
    // has its place would stay hidden when it moves there.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    // The side insets of the pages' scrolling columns, so that the banner
    // lines up with the content under it also where the window is narrow.
    constexpr int inset = 16;
    column->setContentsMargins(inset, 0, inset, 0);
    column->addWidget(new ConnectionBanner(container, holder));
    auto* box = new MaxWidthBox(holder, maxWidth + 2 * inset);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return box;
}

} // namespace qm
