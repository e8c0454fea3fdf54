/*
 * Puts together a card for one solo mode from the values in SoloModeInfo: a strip, a painted
 * cover, then the texts. The constructor builds the content, hands it and the tap callback to an
 * AppCard, and last labels the widget that accessibleNode() picks. tint() gives the cover its
 * colour while painting.
 */
#include "features/solo/screens/mode_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/chips.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/press_scale.h"
#include "features/solo/screens/solo_mode_info.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

// The tile's cover: the mode's tint with its decks fanned in the middle.
class ModeCover : public QWidget {
public:
    explicit ModeCover(SoloMode mode, QWidget* parent = nullptr) : QWidget(parent), m_mode(mode)
    {
        setFixedHeight(88);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* layout = columnOf(this);
        layout->addWidget(new DeckCoverStack(SoloModeInfo::of(mode).coverDecks, 60, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        // The colour is worked out at each paint instead of being stored, so a repaint after a
        // theme change uses the new palette.
        painter.fillPath(path, ModeTile::tint(this, m_mode));
    }

private:
    SoloMode m_mode;
};

QString keyOf(SoloMode mode)
{
    return QStringLiteral("mode_tile_") + wireName(mode);
}

} // namespace

QColor ModeTile::tint(const QWidget* context, SoloMode mode)
{
    const QColor deck = DeckStyle::of(SoloModeInfo::of(mode).tintDeck()).color;
    const QColor under = PaletteContext::palette(context).surfaceAlt;
    const qreal a = PaletteContext::theme(context).isDark ? 0.20 : 0.12;
    // Blending by the usual formula, a channel of 200 over 240 in the light theme gives 0.12 × 200
    // + 0.88 × 240, about 235.
    return AppColors::over(AppColors::withOpacity(deck, a), under);
}

QString ModeTile::accessibleLabel(SoloMode mode)
{
    const SoloModeInfo& info = SoloModeInfo::of(mode);
    // No full stop is added after the description, so its text must bring its own.
    QString label = info.label + QStringLiteral(". ") + info.description + QStringLiteral(" Takes about ") +
                    info.timeText + QStringLiteral(".");
    if (info.recommended)
        label += QStringLiteral(" Recommended.");
    return label;
}

ModeTile::ModeTile(SoloMode mode, std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    setObjectName(keyOf(mode));
    const SoloModeInfo& info = SoloModeInfo::of(mode);
    auto* content = new QWidget;
    auto* column = columnOf(content);

    auto* strip = new QWidget(content);
    // The height is fixed even without a pill, so the covers of neighbouring tiles start at the
    // same level.
    strip->setFixedHeight(22);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->addStretch(1);
    if (info.recommended) {
        auto* pill = new Pill(QStringLiteral("RECOMMENDED"), ColorRoles::surface());
        pill->setFill(ColorRoles::ink());
        pill->setObjectName(QStringLiteral("mode_recommended"));
        stripRow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    column->addWidget(strip);
    column->addWidget(new ModeCover(mode, content));
    column->addSpacing(12);
    column->addWidget(new KitText(info.label, TextRoles::titleSmall(), ColorRoles::ink(), content));
    column->addSpacing(2);
    column->addWidget(new KitText(info.timeText, TextRoles::labelSmall(), ColorRoles::inkMuted(), content));
    column->addSpacing(6);
    auto* description = new KitText(info.description, TextRoles::bodySmall(), ColorRoles::inkMuted(), content);
    description->setMaxLines(3);
    column->addWidget(description);
    // When the grid stretches a tile to the height of its row, the spare room goes below the
    // texts.
    column->addStretch(1);

    m_card = new AppCard(content, AppCard::insetsAll(12), false, std::move(onTap), {}, this);
    m_card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    columnOf(this)->addWidget(m_card);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Comes after m_card is set, because accessibleNode() reads it.
    Accessibility::makeSingleNode(accessibleNode(), QAccessible::Button, accessibleLabel(mode));
}

QWidget* ModeTile::accessibleNode() const
{
    // The press-scale wrapper is preferred where the card has one, otherwise the card itself. The
    // casts give both branches the one type that the conditional operator needs.
    return m_card->pressScale() ? static_cast<QWidget*>(m_card->pressScale()) : static_cast<QWidget*>(m_card);
}

} // namespace qm
