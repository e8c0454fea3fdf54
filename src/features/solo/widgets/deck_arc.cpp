/*
 * Paints session progress as a row of equal bars, one per card, and describes the same position in
 * words for assistive technology. The cards' decks and the current index are fixed at
 * construction. Static helpers derive the distinct stages, the fraction done and the spoken label
 * from those two values, while painting asks for a colour bar by bar.
 */
#include "features/solo/widgets/deck_arc.h"

#include "core/theme/app_colors.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {

DeckArc::DeckArc(std::vector<DeckId> decks, int currentIndex, QWidget* parent)
    : QWidget(parent), m_decks(std::move(decks)), m_current(currentIndex)
{
    setObjectName(QStringLiteral("deck_progress"));
    setFixedHeight(int(kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads the members, not the parameter: decks has been moved from by now.
    Accessibility::makeSingleNode(this, QAccessible::Grouping, semanticLabel(m_decks, m_current));
    if (m_decks.empty())
        hide();
}

// Walks the fixed style list and not the cards, so a deck dealt several times appears once and the
// order of dealing has no effect.
std::vector<DeckId> DeckArc::stages(const std::vector<DeckId>& decks)
{
    std::vector<DeckId> out;
    for (const DeckStyle& style : DeckStyle::all()) {
        if (std::find(decks.begin(), decks.end(), style.deck) != decks.end())
            out.push_back(style.deck);
    }
    return out;
}

// The current card counts as reached: index 4 of 10 gives 5 / 10 = 0.5. An index of -1 gives 0,
// and one past the end is held at 1.
qreal DeckArc::progress(const std::vector<DeckId>& decks, int currentIndex)
{
    if (decks.empty())
        return 0;
    return std::clamp(qreal(currentIndex + 1) / qreal(decks.size()), 0.0, 1.0);
}

// The index is checked before it is used to read decks. The search relies on DeckStyle::all()
// listing every deck that can be dealt.
std::optional<int> DeckArc::currentStage(const std::vector<DeckId>& decks, int currentIndex)
{
    if (currentIndex < 0 || currentIndex >= int(decks.size()))
        return std::nullopt;
    const std::vector<DeckId> all = stages(decks);
    return int(std::find(all.begin(), all.end(), decks[std::size_t(currentIndex)]) - all.begin());
}

QString DeckArc::semanticLabel(const std::vector<DeckId>& decks, int currentIndex)
{
    const std::vector<DeckId> all = stages(decks);
    QStringList labels;
    for (DeckId deck : all)
        labels << DeckStyle::of(deck).label;
    QString label = QStringLiteral("Session stages: ") + labels.join(QStringLiteral(", "));
    const std::optional<int> stage = currentStage(decks, currentIndex);
    // With no current card the label ends after the list of stages.
    if (!stage)
        return label + QStringLiteral(".");
    const DeckStyle& current = DeckStyle::of(all[std::size_t(*stage)]);
    // Halves round away from zero.
    const long percent = std::lround(progress(decks, currentIndex) * 100);
    return label + QStringLiteral(". You are in ") + current.label + QStringLiteral(": ") + current.tagline
           + QStringLiteral(". Stage ") + QString::number(*stage + 1) + QStringLiteral(" of ")
           + QString::number(all.size()) + QStringLiteral(", ") + QString::number(percent)
           + QStringLiteral(" percent through the session.");
}

// Cards before the current index are done. An index past the end therefore shows each bar as done,
// and a negative one shows them all in the border colour.
QColor DeckArc::segmentColor(int index) const
{
    const AppPalette& palette = PaletteContext::palette(this);
    if (index < m_current) {
        const QColor done = AppColors::withOpacity(palette.ink, 0.35);
        return done;
    }
    if (index == m_current && index < int(m_decks.size()))
        return DeckStyle::of(m_decks[std::size_t(index)]).color;
    return palette.border;
}

QSize DeckArc::sizeHint() const
{
    // Allows 8 px of bar and 4 px of gap per card, so ten cards suggest 120 px. The expanding
    // policy lets the strip grow wider.
    return QSize(int(m_decks.size() * (8 + kGap)), int(kHeight));
}

QSize DeckArc::minimumSizeHint() const
{
    return QSize(0, int(kHeight));
}

void DeckArc::paintEvent(QPaintEvent*)
{
    const int count = int(m_decks.size());
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Ten cards in 396 px have nine gaps: (396 - 36) / 10 = 36 px per bar. The division is in
    // floating point, so the bars fill the width without a leftover.
    const qreal segment = (width() - kGap * (count - 1)) / count;
    for (int i = 0; i < count; ++i) {
        QPainterPath bar;
        // A radius of half the height makes the ends fully round.
        bar.addRoundedRect(QRectF(i * (segment + kGap), 0, segment, kHeight), kHeight / 2, kHeight / 2);
        painter.fillPath(bar, segmentColor(i));
    }
}

} // namespace qm
