#pragma once

#include "domain/models/opportunity.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class AppCard;

// One idea in the list: title and decision, the summary, the canvas
// progress and the last update. Assistive technology reads one button.
class IdeaTile : public QWidget {
    Q_OBJECT
public:
    IdeaTile(qm::ProviderContainer& container, Opportunity opportunity, bool selected, std::function<void()> onTap,
             QWidget* parent = nullptr);
    ~IdeaTile() override;

    const Opportunity& opportunity() const { return m_opportunity; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    AppCard* card() const { return m_card; }
    // The node assistive technology sees and a tap lands on.
    QWidget* accessibleNode() const;

private:
    void render(qm::WidgetRef& ref);
    void rebuild();

    Opportunity m_opportunity;
    bool m_selected;
    std::function<void()> m_onTap;
    QString m_title;
    AppCard* m_card = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
