#pragma once

#include "features/home/screens/home_section.h"
#include "qm/state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QVBoxLayout;

namespace qm {

class StepColumn;

// The dashboard at "/": the header with solo and team play, today's daily
// card, the session to continue, the ideas count, the recent sessions and
// the statistics, in one column or, from 1100 wide, in two. It keeps no
// state and writes nothing; refreshing (the refresh button or F5) only
// reads the stored data again (invalidateSessionData). The parts that stand last in the column are
// built once the page's first frame is painted, so that the first frame
// holds only what the top of the page shows.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // The team check-in section comes from the team feature, which sits
    // above home; without it the dashboard has none.
    using SectionFactory = std::function<HomeSection*(qm::ProviderContainer& container)>;

    explicit HomeScreen(qm::ProviderContainer& container, SectionFactory teamCheckIn = {}, QWidget* parent = nullptr);

    // One read of each provider the dashboard's own sections render from
    // (the team check-in is the team feature's): a read derives the figure
    // when the provider holds none. The start-up runs them while the splash
    // shows, so that the first visit finds every figure derived. A section
    // that watches another provider adds it here.
    using FigureRead = std::function<void(const qm::ProviderAccess& ref)>;
    static const std::vector<FigureRead>& figureReads();

    bool twoColumns() const { return m_twoColumns; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(bool twoColumns);
    // The place of the parts that fill(column) makes once the page's first
    // frame is painted (buildLater), at least atLeast tall until then.
    QWidget* later(int atLeast, std::function<void(QVBoxLayout* column)> fill);
    void buildLater();
    // Lays the page out again from its body down to the changed widget.
    void growDownFromBody(QWidget* changed);
    QWidget* header();
    HomeSection* dailyHero();
    HomeSection* continueSection();
    HomeSection* ideasSection();
    HomeSection* recentSection();
    HomeSection* statsRow();

    qm::ProviderContainer* m_container;
    SectionFactory m_teamCheckIn;
    QWidget* m_host;
    StepColumn* m_list = nullptr;
    // The parts of the current layout that wait for its first frame, made
    // off the page and put in their place at once, so that the page is laid
    // out again once for all of them.
    QPointer<QWidget> m_later;
    std::function<void(QVBoxLayout* column)> m_fillLater;
    bool m_twoColumns = false;
};

} // namespace qm
