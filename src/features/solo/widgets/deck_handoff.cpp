/*
 * Shows a small box that names the deck just left and the one entered, above the lines carried
 * between them. The constructor builds it all once from the list it takes over, and that list
 * stays the source for the spoken label and the icon lookup. With nothing to carry, the widget
 * collapses and builds no children.
 */
#include "features/solo/widgets/deck_handoff.h"

#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

// Shared by the constructor and lineIcon(), so the icon reported is the one shown.
AppIcon iconFor(const CarriedAnswer& line)
{
    return line.isInsight ? KitIcons::pushPin : KitIcons::formatQuote;
}

} // namespace

DeckHandoff::DeckHandoff(DeckId from, DeckId to, std::vector<CarriedAnswer> carried, QWidget* parent)
    : QWidget(parent), m_from(from), m_to(to), m_carried(std::move(carried))
{
    setObjectName(QStringLiteral("deck_handoff"));
    // Zero height and hiding keep the widget from taking room in its parent. The early return
    // leaves m_lines empty and sets no spoken label.
    if (m_carried.empty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    const DeckStyle& left = DeckStyle::of(from);
    const DeckStyle& entered = DeckStyle::of(to);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 4, 24, 4);
    auto* box = new RoundedBox(ColorRoles::surface(), ColorRoles::border(),
                               16, 1, this);
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    // The route reads from left to right: old deck, arrow, new deck. The stretch at its end keeps
    // the group together at the left.
    auto* route = new QHBoxLayout();
    route->setSpacing(4);
    route->addWidget(new KitIcon(left.icon, 12, ColorRoles::fixed(left.color), box), 0, Qt::AlignVCenter);
    route->addWidget(new KitText(left.label, TextRoles::labelSmall(), ColorRoles::inkMuted(), box), 0, Qt::AlignVCenter);
    route->addWidget(new KitIcon(KitIcons::arrowForward, 11, ColorRoles::inkMuted(), box), 0, Qt::AlignVCenter);
    route->addWidget(new KitIcon(entered.icon, 12, ColorRoles::fixed(entered.color), box), 0, Qt::AlignVCenter);
    route->addWidget(new KitText(entered.label, TextRoles::labelSmall(), ColorRoles::inkMuted(), box), 0,
                     Qt::AlignVCenter);
    route->addStretch(1);
    column->addLayout(route);
    column->addSpacing(8);
    for (const CarriedAnswer& line : m_carried) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* icon = new QVBoxLayout();
        // The 3 px push the small icon down towards the middle of the first text line; the stretch
        // below holds it there when the text wraps.
        icon->setContentsMargins(0, 3, 0, 0);
        icon->addWidget(new KitIcon(iconFor(line), 11, ColorRoles::inkMuted(), box));
        icon->addStretch(1);
        row->addLayout(icon);
        auto* text = new KitText(line.text, TextRoles::bodySmall(), ColorRoles::ink(), box);
        text->setStyleAdjust([](TextStyle s) { return s.withHeight(1.4); });
        // Limits only what is displayed: the spoken label takes the full text from m_carried.
        text->setMaxLines(3);
        row->addWidget(text, 1, Qt::AlignTop);
        // Kept in the order of m_carried, so one index means the same line in both.
        m_lines.push_back(text);
        column->addLayout(row);
        column->addSpacing(4);
    }
    // One spoken sentence stands for the separate icons and texts built above.
    Accessibility::makeSingleNode(this, QAccessible::Grouping, spokenLabel());
}

// Two lines A and B are spoken as "Carried over from", the old deck's label, then ": A. B". The
// entered deck isn't mentioned.
QString DeckHandoff::spokenLabel() const
{
    QStringList texts;
    for (const CarriedAnswer& line : m_carried)
        texts << line.text;
    return QStringLiteral("Carried over from ") + DeckStyle::of(m_from).label + QStringLiteral(": ")
           + texts.join(QStringLiteral(". "));
}

AppIcon DeckHandoff::lineIcon(int index) const
{
    // The index must lie within the carried lines: at() throws std::out_of_range otherwise, also
    // for a negative index, which the cast turns into a huge one.
    return iconFor(m_carried.at(std::size_t(index)));
}


} // namespace qm
