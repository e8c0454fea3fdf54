#pragma once

#include "domain/models/thinking_card.h"
#include "features/solo/controller/daily_flow.h"

#include "qm/async_value.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class FlickListener;
class PageScaffold;

// "/daily": one card a day (see DailyFlow, which holds its steps, drafts
// and writes). The screen watches the flow's state, today's card and the due
// recall for it, builds the view of the step, and owns the dialogs and the
// navigation: the discard and exit questions, the date picker, home after
// done or later.
//
// Keys: daily_screen, daily_close, daily_loading, daily_card_error,
// daily_pending_banner, daily_header, daily_card, daily_flip,
// daily_wide_split, daily_insight_input, daily_error, daily_save, and those
// of the step views.
class DailyCardScreen : public QWidget {
    Q_OBJECT
public:
    using Step = DailyStep;

    explicit DailyCardScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~DailyCardScreen() override;

    qm::ProviderContainer& container() const { return *m_container; }
    // The intents; the views render from state().
    DailyFlow& flow() const;
    // The flow's state as the screen last rendered it.
    const DailyState& state() const { return m_state; }
    // The card on show: the resumed daily's, else the one turned, else
    // today's once it has loaded.
    std::optional<ThinkingCard> card() const;
    // The day of today's card on show (DailyFlow::day) as last rendered.
    qm::Instant day() const { return m_state.turnedDay.value_or(m_day); }
    // The key of this screen's flow in dailyFlowProvider.
    int flowKey() const { return m_flowKey; }

    // The close button and every refused back navigation.
    QCoro::Task<> close();
    // Stores the unfinished daily and goes home.
    QCoro::Task<> later();
    // The date picker for the reopen date (true) or the due date (false).
    QCoro::Task<> pickDate(bool reopen);
    // Opens the field's page, or the date picker for the due date.
    void edit(DailyField field);

    // Runs an action started by a view; a failure that escapes it is a debug
    // line and the error line of the flow.
    void run(const char* what, std::function<QCoro::Task<>(DailyCardScreen&)> action);

    PageScaffold* scaffold() const { return m_scaffold; }
    QWidget* stepView() const { return m_stepView; }
    FlickListener* flickListener() const { return m_flick; }

    // "FRIDAY · 7 MAR".
    static QString dailyDateLabel(const qm::Instant& date);

signals:
    // After every render of the flow's state; step views refresh from it.
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    // The flow's state now, for a decision taken before the next render.
    DailyState current() const;
    void refreshBody();
    void refreshFlick();
    QWidget* buildStepView(const ThinkingCard& card);

    qm::ProviderContainer* m_container;
    const int m_flowKey;
    bool m_closing = false;

    // What the last render watched.
    qm::AsyncValue<ThinkingCard> m_today;
    qm::Instant m_day;
    DailyState m_state;

    // What the body shows now.
    struct BodyKey {
        int kind = -1;  // 0 loading, 1 error, 2 recall, 3 card step, 4 bridge, 5 decision, 6 done
        bool wide = false;
        bool flipped = false;
        QString cardId;
        qm::Instant day;
        bool operator==(const BodyKey&) const = default;
    };
    BodyKey m_bodyKey;
    PageScaffold* m_scaffold = nullptr;
    FlickListener* m_flick = nullptr;
    QWidget* m_stepView = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
