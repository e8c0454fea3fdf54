#pragma once

#include "features/home/screens/idea_filter.h"
#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace qm {

class AppCard;
class DecisionChip;
class KitText;
class StepColumn;

// The twelve segments under an idea: the first `filled` in ink.
class CanvasProgress : public QWidget {
    Q_OBJECT
public:
    explicit CanvasProgress(int filled, QWidget* parent = nullptr);
    int filled() const { return m_filled; }

private:
    int m_filled;
};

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

// The ideas tab at "/ideas": the visible opportunities with a filter by
// decision; from 1100 wide the chosen idea's detail opens beside the list.
// The chosen filter and idea live as long as the screen.
class IdeasScreen : public QWidget {
    Q_OBJECT
public:
    // Tiles made at first and added each time the list scrolls near its end.
    static constexpr int kBatch = 12;

    explicit IdeasScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~IdeasScreen() override;

    IdeaFilter filter() const { return m_filter; }
    std::optional<QString> chosenId() const { return m_chosen; }
    bool isWide() const { return m_wide; }
    // The tiles made so far, in list order.
    QList<IdeaTile*> tiles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    void choose(IdeaFilter filter);
    void select(const QString& id);
    QWidget* listBody();
    void growList();
    void showDetail();

    qm::ProviderContainer* m_container;
    IdeaFilter m_filter = IdeaFilter::all;
    std::optional<QString> m_chosen;
    bool m_wide = false;
    QList<Opportunity> m_all;
    QList<Opportunity> m_shown;
    QString m_selected;
    QWidget* m_host;
    QWidget* m_body = nullptr;
    StepColumn* m_list = nullptr;
    QWidget* m_detailSlot = nullptr;
    int m_made = 0;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
