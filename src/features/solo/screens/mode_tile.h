#pragma once

#include "domain/models/solo_mode.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class AppCard;

// One solo mode on the play hub: the recommended strip, the tinted cover with
// the mode's decks, the label, the time it takes and what it is. One button
// for assistive technology; it takes no taps while off.
class ModeTile : public QWidget {
    Q_OBJECT
public:
    ModeTile(SoloMode mode, std::function<void()> onTap, QWidget* parent = nullptr);

    SoloMode mode() const { return m_mode; }
    // "<label>. <description> Takes about <time>." and " Recommended." for the recommended mode.
    static QString accessibleLabel(SoloMode mode);
    // The cover colour: the tint deck's colour at 12 % (20 % in the dark
    // theme) over the surface-variant colour.
    static QColor tint(const QWidget* context, SoloMode mode);
    QWidget* accessibleNode() const;

private:
    SoloMode m_mode;
    AppCard* m_card;
};

} // namespace qm
