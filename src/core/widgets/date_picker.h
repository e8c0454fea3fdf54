#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

namespace qm {

class IconButton;
class KitText;

// A month of days to pick one from, between the first and the last day.
// Days outside that range cannot be chosen. Keys: "date_picker_prev",
// "date_picker_next" and "date_picker_day_<yyyy-MM-dd>" for each day cell.
class CalendarView : public QWidget {
    Q_OBJECT
public:
    // The initial day is moved into [first, last] when it lies outside.
    CalendarView(QDate first, QDate initial, QDate last, std::optional<QDate> today = std::nullopt,
                 QWidget* parent = nullptr);

    QDate selectedDate() const { return m_selected; }
    void setSelectedDate(QDate date);
    // The first day of the month shown.
    QDate shownMonth() const { return m_month; }
    void showMonth(QDate anyDayOfMonth);
    bool canGoBack() const;
    bool canGoForward() const;
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_last; }

    // "Mon, Jan 5", the header's reading of a day.
    static QString headerText(QDate date);
    static QString monthTitle(QDate month);

signals:
    void selectedDateChanged(QDate date);

private:
    class DayCell;
    void rebuild();

    QDate m_first;
    QDate m_last;
    QDate m_selected;
    QDate m_month;
    std::optional<QDate> m_today;
    KitText* m_header = nullptr;
    KitText* m_monthTitle = nullptr;
    IconButton* m_prev = nullptr;
    IconButton* m_next = nullptr;
    QWidget* m_grid = nullptr;
};

// The date picker dialog: completes with the picked day (OK) or none
// (CANCEL, the scrim, Escape). Keys: "date_picker", "date_picker_ok",
// "date_picker_cancel". today, when given, is ringed.
QCoro::Task<std::optional<QDate>> showDatePickerDialog(QWidget* context, QDate first, QDate initial, QDate last,
                                                       std::optional<QDate> today = std::nullopt);

} // namespace qm
