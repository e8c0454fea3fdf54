#pragma once

#include "features/closeout/outcome.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/reopen_answer.h"

#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// The questions of a parked daily idea whose reopen date has come: with a
// park counter-argument first whether it still holds (step 0), then whether
// the reopen condition happened (step 1): close it for good, or park it for
// another 30 days. It closes with a ReopenAnswer.
class ReopenSheet : public QWidget {
    Q_OBJECT
public:
    ReopenSheet(DueReopen reopen, std::function<void(ReopenAnswer)> onPop, QWidget* parent = nullptr);

    bool hasCounter() const;
    int total() const { return hasCounter() ? 2 : 1; }
    bool onCounter() const { return hasCounter() && m_step == 0; }
    bool isReady() const { return !hasCounter() || m_verdict.has_value(); }
    int step() const { return m_step; }
    std::optional<AssumptionVerdict> verdict() const { return m_verdict; }

private:
    void rebuild();
    void pop(bool snooze);

    DueReopen m_reopen;
    std::function<void(ReopenAnswer)> m_onPop;
    std::optional<AssumptionVerdict> m_verdict;
    int m_step = 0;
    QWidget* m_page = nullptr;
};

} // namespace qm

Q_DECLARE_METATYPE(qm::ReopenAnswer)
