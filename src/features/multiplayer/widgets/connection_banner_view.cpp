/*
 * Builds one finished banner for one connection state. lookOf turns the state and the device flag
 * into a colour, an icon and two texts, the constructor draws them in a tinted box, and label
 * joins the texts for assistive technology. Nothing here changes after construction: a new state
 * needs a new view, and ConnectionBanner deletes the old one and makes another.
 */
#include "features/multiplayer/widgets/connection_banner_view.h"

#include "core/theme/app_colors.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/rounded_box.h"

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
    // ConnectionBanner shows no view while connected, so from there only a lost connection gets
    // here. This is the one path where `online` counts; the two cases above give the same look
    // whatever it is.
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
    // Each look from lookOf has a line, so this matters only for a look added without one; label()
    // makes the same test and then drops the ". " as well.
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
    // For a lost network this gives "You are offline. Nothing you've typed is lost. We'll resync
    // when you're back."
    return m_look.line.isEmpty() ? m_look.title : m_look.title + QStringLiteral(". ") + m_look.line;
}

} // namespace qm
