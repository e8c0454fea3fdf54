#pragma once

#include "core/theme/app_icons.h"

#include <QWidget>

#include <functional>

namespace qm {

class AppCard;
class KitText;

// A tappable row card that leads back into earlier work: the icon on a
// rounded tile, the title and the muted subtitle (two lines each at most)
// and a chevron. Assistive technology reads one button, "title. subtitle".
class HomeCard : public QWidget {
    Q_OBJECT
public:
    HomeCard(AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
             QWidget* parent = nullptr);

    AppCard* card() const { return m_card; }
    KitText* titleLabel() const { return m_title; }
    KitText* subtitleLabel() const { return m_subtitle; }
    // The node assistive technology sees (the card's press area).
    QWidget* accessibleNode() const;

private:
    AppCard* m_card;
    KitText* m_title;
    KitText* m_subtitle;
};

} // namespace qm
