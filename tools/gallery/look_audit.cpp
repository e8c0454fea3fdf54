#include "look_audit.h"

#include "core/theme/app_colors.h"
#include "core/theme/decision_style.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "features/home/screens/toggle_switch.h"

#include <QHash>
#include <QPair>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace gallery {

namespace {

// What a text is drawn on: the colour of most of its box, when one colour
// clearly dominates it; a gradient or a picture gives none.
std::optional<QColor> backgroundOf(const QImage& shot, const QRect& box)
{
    QHash<QRgb, int> counts;
    int total = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            ++counts[shot.pixel(x, y) | 0xFF000000u];
            ++total;
        }
    }
    QRgb best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    if (total == 0 || bestCount * 10 < total * 4)
        return std::nullopt;
    return QColor::fromRgb(best);
}

// Whether the colour is painted somewhere in the box: a glyph's stem shows
// the text's own colour; a scrim or a fade over it does not.
bool shows(const QImage& shot, const QRect& box, const QColor& color)
{
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = QColor::fromRgb(shot.pixel(x, y));
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue()) <= 24)
                return true;
        }
    }
    return false;
}

// A card or banner filled with a deck's or a decision's colour: the theme
// gives its text the foreground of AppColors::onColor, which holds 3:1 there
// (white on the build deck's green reads no better), so that foreground is
// judged so; a line faded from it is judged as any text.
bool isDeckFill(const QColor& color)
{
    std::vector<QColor> fills;
    for (const qm::DeckStyle& deck : qm::DeckStyle::all())
        fills.push_back(deck.color);
    fills.push_back(qm::DecisionStyle::color(qm::Decision::park));
    return std::any_of(fills.begin(), fills.end(), [&color](const QColor& fill) { return fill.rgb() == color.rgb(); });
}

QString keyOf(const QWidget* w)
{
    for (const QObject* up = w; up; up = up->parent())
        if (!up->objectName().isEmpty())
            return up == w ? up->objectName() : QStringLiteral("in ") + up->objectName();
    return QStringLiteral("?");
}

struct Text {
    QString words;
    QColor color;
    qreal size;
    int weight;
};

void judge(const QWidget* w, const QImage& shot, const QWidget* window, const Text& text, QStringList& problems)
{
    if (text.words.trimmed().isEmpty() || !text.color.isValid() || text.color.alpha() == 0)
        return;
    const QRect box = QRect(w->mapTo(window, QPoint(0, 0)), w->size())
                          .intersected(w->visibleRegion().boundingRect().translated(w->mapTo(window, QPoint(0, 0))))
                          .intersected(shot.rect());
    if (box.width() < 2 || box.height() < 2)
        return;
    // A sheet, a dialog or a scrim over the text covers it: what shows there
    // is not the text on its own background.
    const QWidget* top = window->childAt(box.center());
    if (!top || !(top == w || w->isAncestorOf(top) || top->isAncestorOf(w)))
        return;
    const std::optional<QColor> behind = backgroundOf(shot, box);
    if (!behind)
        return;
    const QColor seen = qm::AppColors::over(text.color, *behind);
    if (!shows(shot, box, seen))
        return;
    // On a deck's fill only the plain foreground is let off with 3:1: a
    // quieter line faded from it has to read as text.
    const bool plainOnFill = isDeckFill(*behind) && text.color == qm::AppColors::onColor(*behind);
    const double needed = qm::AppColors::isLargeText(text.size, text.weight) || plainOnFill
                              ? qm::AppColors::kLargeTextContrast
                              : qm::AppColors::kTextContrast;
    const double ratio = qm::AppColors::contrast(seen, *behind);
    if (ratio + 0.005 < needed)
        problems << QStringLiteral("%1: \"%2\" %3 on %4 reads %5:1, below %6:1")
                        .arg(keyOf(w), text.words.left(40), seen.name(), behind->name(),
                             QString::number(ratio, 'f', 2), QString::number(needed, 'f', 1));
}

} // namespace

QStringList auditTextContrast(QWidget* window, const QImage& shot)
{
    QStringList problems;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (const auto* text = qobject_cast<const qm::KitText*>(w)) {
            const qm::TextStyle style = text->style();
            judge(w, shot, window, {text->text(), text->color(), style.size, style.weight}, problems);
            if (const std::optional<QColor> highlight = text->highlightColor())
                judge(w, shot, window, {text->highlight(), *highlight, style.size, text->highlightWeight()}, problems);
        } else if (const auto* pill = qobject_cast<const qm::Pill*>(w)) {
            const qm::TextStyle style = qm::PaletteContext::theme(pill).textTheme.labelSmall;
            judge(w, shot, window, {pill->text(), pill->textColor(), style.size, style.weight}, problems);
        }
    }
    return problems;
}

QStringList auditControlContrast(QWidget* window, const QImage& shot)
{
    QStringList problems;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const auto* toggle = qobject_cast<const qm::ToggleSwitch*>(w);
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<qm::DateField*>(w);
        if ((!field && !toggle) || !w->isVisibleTo(window) || !w->isEnabled() || w->hasFocus()
            || w->property("error").toBool() || (toggle && toggle->isOn()))
            continue;
        const QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!shot.rect().contains(box) || box.width() < 8 || box.height() < 8)
            continue;
        const QWidget* top = window->childAt(box.center());
        if (!top || !(top == w || w->isAncestorOf(top) || top->isAncestorOf(w)))
            continue;
        // Along the middle of one side: 4 px out, the outline's pixel (a
        // switch's 2 px pen covers the second), and 8 px in.
        const int y = box.center().y();
        const bool left = box.left() >= 4;
        const int step = left ? 1 : -1;
        const int edge = left ? box.left() : box.right();
        if (!left && edge + 4 >= shot.width())
            continue;
        const QColor outside = QColor::fromRgb(shot.pixel(edge - 4 * step, y));
        const QColor outline = QColor::fromRgb(shot.pixel(edge + (toggle ? 1 : 0) * step, y));
        const QColor fill = QColor::fromRgb(shot.pixel(edge + 8 * step, y));
        const double byOutline = qm::AppColors::contrast(outline, outside);
        const double byFill = qm::AppColors::contrast(fill, outside);
        if (std::max(byOutline, byFill) + 0.005 < qm::AppColors::kNonTextContrast)
            problems << QStringLiteral("%1: %2 outline %3 on %4 reads %5:1 (fill %6, %7:1), below %8:1")
                            .arg(keyOf(w), toggle ? QStringLiteral("switch") : QStringLiteral("field"), outline.name(),
                                 outside.name(), QString::number(byOutline, 'f', 2), fill.name(),
                                 QString::number(byFill, 'f', 2),
                                 QString::number(qm::AppColors::kNonTextContrast, 'f', 1));
    }
    return problems;
}

QStringList auditButtonRows(QWidget* window)
{
    QStringList problems;
    QHash<QPair<const QObject*, int>, QList<const qm::KitButton*>> rows;
    for (const qm::KitButton* button : window->findChildren<qm::KitButton*>()) {
        if (!button->isVisibleTo(window) || button->label().isEmpty())
            continue;
        rows[{button->parent(), button->geometry().center().y()}].append(button);
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QList<const qm::KitButton*>& row = it.value();
        const auto withGlyph = std::count_if(row.begin(), row.end(), [](const qm::KitButton* b) { return bool(b->glyph()); });
        if (withGlyph == 0 || withGlyph == row.size())
            continue;
        QStringList labels;
        for (const qm::KitButton* b : row)
            labels << (b->glyph() ? QStringLiteral("[icon] ") : QString()) + b->label();
        problems << QStringLiteral("%1: buttons side by side with and without icons: %2")
                        .arg(keyOf(row.first()), labels.join(QStringLiteral(", ")));
    }
    return problems;
}

} // namespace gallery
