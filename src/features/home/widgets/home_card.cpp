/*
 * Composes a row of icon tile, two text lines and chevron, and hands it as content to an AppCard
 * that fills the widget and takes the tap callback. The tile paints itself from the current
 * palette, the texts and the chevron are given colour roles. The card must exist before the
 * accessibility call at the end of the constructor, because the node to label is looked up through
 * it.
 */
#include "features/home/widgets/home_card.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/press_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

// The 40 × 40 surface-alt tile holding the icon.
class IconTile : public QWidget {
public:
    IconTile(AppIcon icon, QWidget* parent) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(40, 40);
        // A click on the tile goes to the widget beneath it, so the icon does not become a dead
        // spot in the card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(tile, palette.surfaceAlt);
        // The 20 wide icon sits in the middle of the 40 wide tile: 10 + 20 + 10.
        paintIcon(painter, QRectF(10, 10, 20, 20), m_icon, palette.inkMuted);
    }

private:
    AppIcon m_icon;
};

} // namespace

HomeCard::HomeCard(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
                   QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new IconTile(icon, content), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new KitText(title, TextRoles::titleSmall(), ColorRoles::ink(), content);
    m_title->setObjectName(QStringLiteral("home_card_title"));
    m_title->setMaxLines(2);
    m_subtitle = new KitText(subtitle, TextRoles::bodySmall(), ColorRoles::inkMuted(), content);
    m_subtitle->setObjectName(QStringLiteral("home_card_subtitle"));
    m_subtitle->setMaxLines(2);
    column->addWidget(m_title);
    column->addSpacing(2);
    column->addWidget(m_subtitle);
    // The stretch of 1 gives the texts the width left over, which pushes the chevron to the right
    // edge.
    row->addLayout(column, 1);
    row->addWidget(new KitIcon(KitIcons::chevronRight, 20, ColorRoles::inkMuted(), content), 0, Qt::AlignVCenter);

    m_card = new AppCard(content, AppCard::insetsAll(16), false, std::move(onTap), {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    Accessibility::makeSingleNode(accessibleNode(), QAccessible::Button, title + QStringLiteral(". ") + subtitle);
}

// Falls back on the card itself when it has no press area, so a caller gets a widget either way.
// Valid only once m_card is set.
QWidget* HomeCard::accessibleNode() const
{
    return m_card->pressScale() ? static_cast<QWidget*>(m_card->pressScale()) : static_cast<QWidget*>(m_card);
}

} // namespace qm
