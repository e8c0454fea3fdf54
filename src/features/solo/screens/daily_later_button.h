#pragma once

namespace qm {

class DailyCardScreen;
class KitButton;

// "ทำทีหลัง · เก็บที่เขียนไว้" (key daily_later), under the daily's bridge
// and decision steps: keeps what is written as a daily draft and goes home.
KitButton* dailyLaterButton(DailyCardScreen& screen);

} // namespace qm
