#pragma once

#include "core/theme/app_colors.h"
#include "features/onboarding/onboarding_copy.h"

#include <QWidget>

#include <functional>

namespace qm {

class AnimatedValue;
class KitIcon;
class PressScale;

// One friction option: press feedback around a rounded box whose fill and
// outline move between the quiet and the selected look.
class OptionRow : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kAccent = AppColors::warning();

    OptionRow(const FrictionOption& option, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // 0 quiet, 1 selected; mid-change while the highlight animates.
    qreal highlight() const;
    bool showsCheck() const;
    PressScale* pressScale() const { return m_press; }

private:
    class Box;
    bool m_selected;
    AnimatedValue* m_highlight;
    PressScale* m_press;
    KitIcon* m_check;
    Box* m_box;
};

} // namespace qm
