#pragma once

#include "qm/state.h"

#include <QWidget>

#include <functional>

class QAction;

namespace qm {

class StepColumn;

// One part of the dashboard watching its own provider: build makes the
// content for what it watched, or nothing, and the part then takes no space.
// The content is made anew on every change of what it watched.
class HomeSection : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget*(qm::WidgetRef& ref, QWidget* context)>;

    HomeSection(qm::ProviderContainer& container, const QString& key, Build build, QWidget* parent = nullptr);
    ~HomeSection() override;

    QWidget* content() const { return m_content; }

private:
    void render(qm::WidgetRef& ref);

    Build m_build;
    QWidget* m_content = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

// The dashboard at "/": the header with solo and team play, today's daily
// card, the session to continue, the ideas count, the recent sessions and
// the statistics, in one column or, from 1100 wide, in two. It keeps no
// state and writes nothing; refreshing (the refresh button or F5) only
// invalidates the stored data.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // The team check-in section comes from the team feature, which sits
    // above home; without it the dashboard has none.
    using SectionFactory = std::function<HomeSection*(qm::ProviderContainer& container)>;

    explicit HomeScreen(qm::ProviderContainer& container, SectionFactory teamCheckIn = {}, QWidget* parent = nullptr);

    bool twoColumns() const { return m_twoColumns; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(bool twoColumns);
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
    bool m_twoColumns = false;
};

} // namespace qm
