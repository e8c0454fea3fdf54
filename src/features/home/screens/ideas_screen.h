#pragma once

#include "features/home/screens/idea_filter.h"
#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace qm {

class IdeaTile;
class StepColumn;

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
