#pragma once

#include "domain/models/deck_id.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class KitText;
class PressScale;
struct DeckStyle;

// The large coloured card at the top of the home dashboard inviting the user
// to today's daily card, in the day's deck colour (the see deck's while no
// deck is known), with a small drawing of the day's card at its top right.
// One button for assistive technology.
class DailyHeroCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 188;
    static inline const QString kLabelPrefix = QStringLiteral("Daily card. One question. One insight. TODAY ");

    DailyHeroCard(std::optional<DeckId> deck, const QString& weekdayLabel, std::function<void()> onTap,
                  QWidget* parent = nullptr);

    // c: the deck's colour or #F2B705; f: the foreground on it.
    QColor cardColor() const { return m_color; }
    QColor foreground() const;
    const DeckStyle& coverStyle() const;
    PressScale* pressScale() const { return m_press; }
    QWidget* cover() const { return m_cover; }
    KitText* todayLabel() const { return m_today; }

private:
    class Box;
    class HeroCover;

    std::optional<DeckId> m_deck;
    QColor m_color;
    PressScale* m_press;
    QWidget* m_cover = nullptr;
    KitText* m_today;
};

} // namespace qm
