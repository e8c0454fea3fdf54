#pragma once

#include "domain/models/decision.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

namespace qm {

class KitIcon;

// One decision to pick on the decision step: a rounded surface with the
// decision's tinted icon tile, its label in its colour (with a check when
// selected) and what the decision means. Selected, the border turns 2 px
// wide in the decision's colour. One button for assistive technology,
// "BUILD. Problem, user and value …". Key: "decision_" + the decision's name.
class DecisionCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChange{200};

    DecisionCard(Decision decision, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    Decision decision() const { return m_decision; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // What each decision means, as the card says it.
    static QString description(Decision decision);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Decision m_decision;
    bool m_selected;
    KitIcon* m_check = nullptr;
    // 0 unselected, 1 selected; the border follows it.
    QVariantAnimation m_selection;
};

} // namespace qm
