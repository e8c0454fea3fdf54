#pragma once

#include "domain/models/thinking_card.h"
#include "features/retrieval/daily_decision.h"

#include "qm/time.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class DailyCardScreen;

// The end of the daily: the success animation, "Nice thinking.", the
// decision's line, when it comes back (keep with a due date, park with a
// reopen date), and DONE (home).
//
// Keys: daily_done, daily_done_line, daily_recurrence, daily_done_button.
class DailyDoneView : public QWidget {
    Q_OBJECT
public:
    DailyDoneView(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent = nullptr);

    // The line under the title for the decision.
    static QString decisionLine(DailyDecision decision);
    // The line saying when the idea comes back; none for kill and without a date.
    static std::optional<QString> recurrence(DailyDecision decision, const DailyClosure& closure,
                                             const qm::Instant& now);
};

} // namespace qm
