/*
 * Lays out the closing page of the first run as one centred column: deck covers, caption, rule
 * card, note and closing line. The constructor does all the work, wrapping each block in a
 * RevealIn so that they appear from top to bottom. Small local widgets paint the badge and the
 * card box, while the texts come from OnboardingCopy. The slide keeps no state after it is built.
 */
#include "features/onboarding/golden_rule_slide.h"

#include "core/motion/reveal_in.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_shadows.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/divider.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "features/onboarding/onboarding_copy.h"
#include "features/onboarding/slide_column.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

using namespace std::chrono_literals;

namespace {

// Both colours are taken once at program start, so they do not follow the palette of the widget,
// unlike the card's surface and border.
const QColor kRuleNo = AppColors::error();
const QColor kRuleYes = AppColors::success();

// A 28 × 28 circle of the colour at 12 % holding the glyph at 16.
class RuleBadge : public QWidget {
public:
    RuleBadge(AppIcon icon, QColor color) : m_icon(icon), m_color(color) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::withOpacity(m_color, 0.12));
        painter.drawEllipse(QRectF(rect()));
        // The offset of 6 centres the glyph: (28 - 16) / 2. A change of the badge or glyph size
        // has to change it too.
        paintIcon(painter, QRectF(6, 6, 16, 16), m_icon, m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

// One line of the golden rule: a tinted circle with the glyph, then the text.
QWidget* ruleLine(const QString& text, AppIcon icon, const QColor& color, bool emphasis)
{
    auto* line = new QWidget();
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* badge = new RuleBadge(icon, color);
    badge->setParent(line);
    // Top alignment keeps the badge beside the first line when the text wraps to several.
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* label = new KitText(text, emphasis ? TextRoles::titleMedium() : TextRoles::bodyLarge(),
                              emphasis ? ColorRoles::ink() : ColorRoles::inkMuted(), line);
    label->setStyleAdjust([](TextStyle s) { return s.withHeight(1.45); });
    auto* textColumn = new QVBoxLayout();
    // The 3 px at the top lower the first line of text towards the middle of the 28 px badge; the
    // badge itself stays at the top edge.
    textColumn->setContentsMargins(0, 3, 0, 0);
    textColumn->addWidget(label);
    // The text takes all the width the badge leaves, which is what lets long rules wrap inside the
    // card.
    row->addLayout(textColumn, 1);
    return line;
}

// The rule card's box: surface, 1 px border, radius 28, the soft ink shadow.
class RuleCard : public QWidget {
public:
    RuleCard()
    {
        // The radius must equal the one of the path in paintEvent, or the shadow no longer follows
        // the card's outline.
        new CardShadow(this, 28, [](const QWidget* w) { return AppShadows::card(w); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint, so a repaint after a theme change picks up the new surface and
        // border.
        const AppPalette& palette = PaletteContext::palette(this);
        QPainterPath path;
        // A 1 px pen is centred on its path, so half a pixel of inset keeps the border inside the
        // widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
    }
};

} // namespace

GoldenRuleSlide::GoldenRuleSlide(int step, int total, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding_slide_4"));
    // The spoken text calls the same OnboardingCopy functions as the labels below, so a changed
    // rule is spoken as it is drawn. The principle note is not part of it.
    Accessibility::makeSingleNode(this, QAccessible::Grouping,
                                  QStringLiteral("Slide %1 of %2. The golden rule. ").arg(step).arg(total)
                                      + OnboardingCopy::firstRule() + u' ' + OnboardingCopy::secondRule() + u' '
                                      + OnboardingCopy::closingLine());
    QVBoxLayout* column = slideColumn(this);
    // Together with the stretch at the end this centres the content vertically when the page is
    // taller than it.
    column->addStretch(1);
    auto* decks = new DeckCoverStack({DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::prove}, 76);
    decks->setObjectName(QStringLiteral("onboarding_decks"));
    // The extra row lets the cover stack keep its own width in the centre, while RevealIn moves
    // the row as a whole.
    auto* deckRow = new QWidget();
    auto* deckLayout = new QHBoxLayout(deckRow);
    deckLayout->setContentsMargins(0, 0, 0, 0);
    deckLayout->addWidget(decks, 0, Qt::AlignHCenter);
    // The delays grow down the page: 0 ms for the covers and the caption, then 60, 100 and 140 ms.
    // A block added in between needs a delay between its neighbours' to keep the order.
    column->addWidget(new RevealIn(deckRow, 0ms, RevealIn::kDuration, kSlideCardOffset));
    column->addSpacing(24);
    auto* caption = new KitText(QStringLiteral("THE GOLDEN RULE"), TextRoles::labelSmall(), ColorRoles::inkMuted());
    caption->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(2.0); });
    column->addWidget(new RevealIn(caption, 0ms));
    column->addSpacing(16);

    auto* card = new RuleCard();
    card->setObjectName(QStringLiteral("onboarding_rule_card"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(0);
    cardColumn->addWidget(ruleLine(OnboardingCopy::firstRule(), KitIcons::closeRounded, kRuleNo, false));
    cardColumn->addSpacing(12);
    cardColumn->addWidget(new Divider());
    cardColumn->addSpacing(12);
    // Emphasis gives this rule the title style in full ink, while the rule to avoid above it stays
    // in muted body text.
    cardColumn->addWidget(ruleLine(OnboardingCopy::secondRule(), KitIcons::check, kRuleYes, true));
    column->addWidget(new RevealIn(card, 60ms));
    column->addSpacing(12);
    column->addWidget(new RevealIn(new PrincipleNote(OnboardingCopy::principle()), 100ms));
    column->addSpacing(16);
    auto* closing = new KitText(OnboardingCopy::closingLine(), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    closing->setStyleAdjust([](TextStyle s) { return s.withHeight(1.5); });
    column->addWidget(new RevealIn(closing, 140ms));
    column->addStretch(1);
}

} // namespace qm
