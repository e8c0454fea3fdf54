/*
 * Stacks icon, value and label in a column inside an AppCard that gets an empty tap callback. The
 * tile itself, not the card, becomes the single accessible node, with its text joined from the
 * constructor's arguments.
 */
#include "features/home/widgets/stat_tile.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"

#include <QVBoxLayout>

namespace qm {

StatTile::StatTile(const QString& value, const QString& label, AppIcon icon, QWidget* parent) : QWidget(parent)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new KitIcon(icon, 16, ColorRoles::inkMuted(), content), 0, Qt::AlignLeft);
    column->addSpacing(8);
    m_value = new FitText(value, TextRoles::stat(), ColorRoles::ink(), FitText::Mode::fitWidth, content);
    m_value->setObjectName(QStringLiteral("stat_tile_value"));
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignoring the hinted width keeps a long value from widening the tile. The height is pinned to
    // the hint taken here, so fitting the text to the width does not move the label.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_value->setFixedHeight(m_value->sizeHint().height());
    column->addWidget(m_value);
    column->addSpacing(2);
    m_label = new KitText(label, TextRoles::bodySmall(), ColorRoles::inkMuted(), content);
    m_label->setObjectName(QStringLiteral("stat_tile_label"));
    m_label->setMaxLines(2);
    column->addWidget(m_label);
    // Takes up spare height below the label, so the content stays at the top of a taller tile.
    column->addStretch(1);

    auto* card = new AppCard(content, AppCard::insetsSymmetric(12, 16), false, {}, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    Accessibility::makeSingleNode(this, QAccessible::StaticText, label + QStringLiteral(": ") + value);
}

} // namespace qm
