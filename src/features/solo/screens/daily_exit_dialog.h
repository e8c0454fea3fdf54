#pragma once
// The daily's two ways-out dialogs: leaving an unsaved answer, and leaving
// a saved answer that has no decision yet.

#include "features/retrieval/daily_decision.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace qm {

// What the exit dialog closed with: a decision to take now, or none (finish later).
struct DailyExitChoice {
    std::optional<DailyDecision> decision;
    friend bool operator==(const DailyExitChoice&, const DailyExitChoice&) = default;
};

// "ทิ้งคำตอบนี้?": true only through "ทิ้ง" (daily_discard_confirm);
// "เขียนต่อ" (daily_discard_cancel) and every other way out give false.
QCoro::Task<bool> showDailyDiscardDialog(QWidget* context);

// "ออกตอนนี้?" (key daily_exit_dialog): a decision chip (daily_exit_keep,
// daily_exit_park, daily_exit_kill; the current one selected) closes it with
// that decision, "ทำทีหลัง" (daily_exit_later) with none, "ทำต่อ"
// (daily_exit_stay) and every other way out with no result.
QCoro::Task<std::optional<DailyExitChoice>> showDailyExitDialog(QWidget* context,
                                                                std::optional<DailyDecision> current);

// "เก็บไว้ใช้", "พักไว้ก่อน", "ทิ้ง".
QString dailyDecisionLabel(DailyDecision decision);

} // namespace qm
