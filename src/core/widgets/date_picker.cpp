/*
 * Lets the user pick one day between two limits from a calendar that shows a month at a time
 * inside an alert dialog. CalendarView holds the chosen day and the month on view; its day cells
 * read the choice back when they paint and send clicks to setSelectedDate. A change of month goes
 * through showMonth to rebuild, which throws the grid away and makes a new one. The dialog
 * function hands the chosen day on through OK, and returns nothing otherwise.
 */
#include "core/widgets/date_picker.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/buttons.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

// Fixed to US English, so month and day names do not follow the system's language.
const QLocale& usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// The day's 36 px circle, centred in its cell however wide the column is.
QRectF circleIn(const QRect& cell)
{
    constexpr qreal side = 36;
    // QRect::center gives a whole pixel, and the half moves to that pixel's middle. In a cell 41
    // px wide, 20 becomes 20.5 and the circle spans 2.5 to 38.5.
    return QRectF(cell.center().x() + 0.5 - side / 2, cell.center().y() + 0.5 - side / 2, side, side);
}

} // namespace

class CalendarView::DayCell : public QAbstractButton {
public:
    DayCell(CalendarView* calendar, QDate date) : QAbstractButton(calendar), m_calendar(calendar), m_date(date)
    {
        // The name carries the date because setSelectedDate finds the chosen cell by it.
        setObjectName(QStringLiteral("date_picker_day_") + date.toString(Qt::ISODate));
        // The columns share the dialog's width; the day's circle stays 36 px.
        setMinimumWidth(40);
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        FocusRing::attach(this, [](const QWidget* cell) {
            QPainterPath ring;
            ring.addEllipse(circleIn(cell->rect()).adjusted(-2, -2, 2, 2));
            return ring;
        });
        setAccessibleName(usLocale().toString(date, QStringLiteral("dddd, MMMM d, yyyy")));
        // One day of the month is chosen: the days read as radio buttons.
        Accessibility::setRole(this, QAccessible::RadioButton);
        // Reads the calendar's selection while the cell is being built, so m_selected must be set
        // before rebuild runs.
        Accessibility::setSelected(this, calendar->selectedDate() == date);
        // Days beyond the limits stay visible but faded: with a first date of 10 March, the 1st to
        // the 9th cannot be pressed.
        setEnabled(date >= calendar->firstDate() && date <= calendar->lastDate());
        // The cell belongs to the month on view, so setSelectedDate does not rebuild the grid for
        // it and the cell is not deleted during its own click.
        connect(this, &QAbstractButton::clicked, this, [this] { m_calendar->setSelectedDate(m_date); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        const bool selected = m_calendar->selectedDate() == m_date;
        const bool today = m_calendar->m_today && *m_calendar->m_today == m_date;
        const QRectF circle = circleIn(rect());
        QColor text = palette.ink;
        // The order decides what shows when several apply: a chosen today is filled, not outlined,
        // and neither gets the hover shade.
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.ink);
            painter.drawEllipse(circle);
            text = palette.background;
        } else if (today) {
            painter.setPen(QPen(palette.ink, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        } else if (underMouse() || isDown()) {
            QColor layer = palette.ink;
            layer.setAlphaF(0.06f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            painter.drawEllipse(circle);
        }
        if (!isEnabled())
            text.setAlphaF(0.38f);
        const TextStyle style = PaletteContext::theme(this).textTheme.bodyMedium;
        painter.setFont(style.font());
        painter.setPen(text);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_date.day()));
    }

private:
    CalendarView* m_calendar;
    QDate m_date;
};

// Limits given in reverse collapse to the first date, which also keeps the lower bound of the
// clamp below from exceeding the upper one.
CalendarView::CalendarView(QDate first, QDate initial, QDate last, std::optional<QDate> today, QWidget* parent)
    : QWidget(parent), m_first(first), m_last(std::max(first, last)), m_today(today)
{
    setObjectName(QStringLiteral("date_picker_calendar"));
    // An initial date outside the limits moves to the nearer one.
    m_selected = std::clamp(initial, m_first, m_last);
    m_month = firstOfMonth(m_selected);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* caption = new KitText(QStringLiteral("Select date"), TextRoles::labelMedium(), ColorRoles::inkMuted(), this);
    column->addWidget(caption);
    column->addSpacing(8);
    m_header = new KitText(headerText(m_selected), TextRoles::headlineSmall(), ColorRoles::ink(), this);
    m_header->setObjectName(QStringLiteral("date_picker_header"));
    column->addWidget(m_header);
    column->addSpacing(16);

    auto* monthRow = new QHBoxLayout();
    monthRow->setContentsMargins(0, 0, 0, 0);
    m_monthTitle = new KitText(monthTitle(m_month), TextRoles::titleSmall(), ColorRoles::ink(), this);
    m_monthTitle->setSingleLine(true);
    monthRow->addWidget(m_monthTitle, 1, Qt::AlignVCenter);
    // The handlers given to both arrows here are replaced by rebuild at the end of the
    // constructor, according to the limits.
    m_prev = new IconButton(KitIcons::chevronLeft, QStringLiteral("Previous month"),
                            [this] { showMonth(m_month.addMonths(-1)); }, 24, 40, this);
    m_prev->setObjectName(QStringLiteral("date_picker_prev"));
    m_next = new IconButton(KitIcons::chevronRight, QStringLiteral("Next month"),
                            [this] { showMonth(m_month.addMonths(1)); }, 24, 40, this);
    m_next->setObjectName(QStringLiteral("date_picker_next"));
    monthRow->addWidget(m_prev);
    monthRow->addWidget(m_next);
    column->addLayout(monthRow);
    column->addSpacing(8);

    m_grid = new QWidget(this);
    column->addWidget(m_grid);
    // Has to come last, as it uses the title, both arrows and the grid widget.
    rebuild();
}

QString CalendarView::headerText(QDate date)
{
    return usLocale().toString(date, QStringLiteral("ddd, MMM d"));
}

QString CalendarView::monthTitle(QDate month)
{
    return usLocale().toString(month, QStringLiteral("MMMM yyyy"));
}

void CalendarView::setSelectedDate(QDate date)
{
    // Dates beyond the limits and the date already chosen are ignored, so the signal is sent only
    // for a real change.
    if (date < m_first || date > m_last || date == m_selected)
        return;
    m_selected = date;
    m_header->setText(headerText(date));
    if (firstOfMonth(date) != m_month)
        showMonth(date);
    else
        m_grid->update();
    const QString selectedKey = QStringLiteral("date_picker_day_") + date.toString(Qt::ISODate);
    // Refreshes the day that lost the choice as well as the one that gained it. The weekday
    // letters are children of the grid too, hence the check of the name.
    for (QWidget* cell : m_grid->findChildren<QWidget*>()) {
        if (cell->objectName().startsWith(QLatin1String("date_picker_day_")))
            Accessibility::setSelected(cell, cell->objectName() == selectedKey);
        cell->update();
    }
    emit selectedDateChanged(date);
}

// Compares months, not days: with a first date of 15 March, April can still go back to March
// although 1 March is before the limit.
bool CalendarView::canGoBack() const
{
    return m_month > firstOfMonth(m_first);
}

bool CalendarView::canGoForward() const
{
    return m_month < firstOfMonth(m_last);
}

void CalendarView::showMonth(QDate anyDayOfMonth)
{
    const QDate month = std::clamp(firstOfMonth(anyDayOfMonth), firstOfMonth(m_first), firstOfMonth(m_last));
    // Staying on the same month keeps the existing cells, and with them the keyboard focus.
    if (month == m_month && m_grid->layout())
        return;
    m_month = month;
    rebuild();
}

void CalendarView::rebuild()
{
    m_monthTitle->setText(monthTitle(m_month));
    // At the first or last month the arrow gets an empty callback, so it cannot leave the limits.
    m_prev->setOnPressed(canGoBack() ? std::function<void()>([this] { showMonth(m_month.addMonths(-1)); })
                                     : std::function<void()>());
    m_next->setOnPressed(canGoForward() ? std::function<void()>([this] { showMonth(m_month.addMonths(1)); })
                                        : std::function<void()>());
    // Deleted at once, so later searches of the grid find only the new cells. Only direct children
    // are listed, because deeper ones go with their parent and would leave dangling pointers in
    // the list.
    for (QWidget* old : m_grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete old;
    // A widget takes a new layout only after its old one is gone. On the first build this is null,
    // which delete accepts.
    delete m_grid->layout();
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Weeks start on Sunday (en-US).
    const QStringList letters{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                              QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")};
    for (int c = 0; c < 7; ++c) {
        auto* letter = new KitText(letters[c], TextRoles::bodySmall(), ColorRoles::inkMuted(), m_grid);
        letter->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        letter->setMinimumWidth(40);
        letter->setFixedHeight(32);
        letter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(letter, 0, c);
        grid->setColumnStretch(c, 1);
    }
    const int lead = m_month.dayOfWeek() % 7; // Sunday = 0
    for (int day = 1; day <= m_month.daysInMonth(); ++day) {
        // Row 0 holds the letters. In a month starting on a Wednesday lead is 3, so day 5 has
        // index 7 and lands in row 2, column 0, a Sunday.
        const int index = lead + day - 1;
        auto* cell = new DayCell(this, QDate(m_month.year(), m_month.month(), day));
        // The constructor makes the calendar the parent; under the grid, the next rebuild finds
        // the cell and deletes it.
        cell->setParent(m_grid);
        grid->addWidget(cell, 1 + index / 7, index % 7);
    }
    // Widgets added to a parent already on screen stay hidden until shown, as does a cell after
    // setParent.
    for (QWidget* w : m_grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->show();
}

QCoro::Task<std::optional<QDate>> showDatePickerDialog(QWidget* context, QDate first, QDate initial, QDate last,
                                                       std::optional<QDate> today)
{
    auto* calendar = new CalendarView(first, initial, last, today);
    AlertDialogSpec spec;
    spec.key = QStringLiteral("date_picker");
    spec.content = calendar;
    // A guarded pointer, because the calendar goes into the dialog and may be gone when the OK
    // function runs.
    QPointer<CalendarView> picked(calendar);
    // OK carries a function instead of a value, since the choice is not known yet when the dialog
    // is described.
    spec.actions = {
        DialogAction{QStringLiteral("date_picker_cancel"), QStringLiteral("CANCEL"), ButtonVariant::text, QVariant()},
        DialogAction{QStringLiteral("date_picker_ok"), QStringLiteral("OK"), ButtonVariant::text, QVariant(),
                     [picked] { return picked ? QVariant(picked->selectedDate()) : QVariant(); }},
    };
    const OverlayRoute::Result result = co_await showAlertDialog(context, std::move(spec));
    // Covers a dialog closed without a result, the invalid value of CANCEL and a value that is not
    // a date.
    if (!result || !result->isValid() || result->typeId() != QMetaType::QDate)
        co_return std::nullopt;
    co_return result->toDate();
}

} // namespace qm
