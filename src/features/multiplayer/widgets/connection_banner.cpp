#include "features/multiplayer/widgets/connection_banner.h"

#include "core/layout/max_width_box.h"
#include "core/theme/app_colors.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/rounded_box.h"
#include "data/providers/remote_data_providers.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kWifiTethering{0xe1e2};
constexpr AppIcon kCloudOffOutlined{0xe2c1, true};


} // namespace

ConnectionBannerView::Look ConnectionBannerView::lookOf(ConnState state, bool online)
{
    switch (state) {
    case ConnState::connecting:
        return {ColorRoles::fixed(AppColors::warning()), kWifiTethering, QStringLiteral("Connecting…"),
                QStringLiteral("Hang on a moment.")};
    case ConnState::reconnecting:
        return {ColorRoles::fixed(AppColors::warning()), kWifiTethering, QStringLiteral("Reconnecting…"),
                QStringLiteral("Nothing you've typed is lost.")};
    case ConnState::connected:
    case ConnState::disconnected:
        break;
    }
    if (online)
        return {ColorRoles::inkMuted(), kCloudOffOutlined, QStringLiteral("Can't reach the game server"),
                QStringLiteral("Solo play still works. We'll reconnect automatically.")};
    return {ColorRoles::fixed(AppColors::error()), KitIcons::wifiOff, QStringLiteral("You are offline"),
            QStringLiteral("Nothing you've typed is lost. We'll resync when you're back.")};
}

ConnectionBannerView::ConnectionBannerView(ConnState state, bool online, QWidget* parent)
    : QWidget(parent), m_state(state), m_online(online), m_look(lookOf(state, online))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new RoundedBox(ColorRoles::withOpacity(m_look.color, 0.10), {}, 14);
    box->setObjectName(QStringLiteral("connection_banner"));
    outer->addWidget(box);

    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new KitIcon(m_look.icon, 20, m_look.color), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new KitText(m_look.title, TextRoles::labelLarge(), ColorRoles::ink());
    title->setObjectName(QStringLiteral("connection_banner_title"));
    texts->addWidget(title);
    if (!m_look.line.isEmpty()) {
        auto* line = new KitText(m_look.line, TextRoles::bodySmall(), ColorRoles::inkMuted());
        line->setObjectName(QStringLiteral("connection_banner_line"));
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);

    // One node for assistive technology, read as a whole on every change.
    Accessibility::makeSingleNode(box, QAccessible::AlertMessage, label());
    Accessibility::setLiveRegion(box);
}

QString ConnectionBannerView::label() const
{
    return m_look.line.isEmpty() ? m_look.title : m_look.title + QStringLiteral(". ") + m_look.line;
}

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
        show(std::nullopt);
        return;
    }
    const qm::AsyncValue<bool> online = ref.watch(deviceOnlineProvider);
    show(std::pair(*connection.valueOrNull(), online.valueOrNull() ? *online.valueOrNull() : true));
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
