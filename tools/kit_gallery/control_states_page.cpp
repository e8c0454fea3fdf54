/*
 * Draws a table of the kit's controls, one row for each control and one column for each state, as
 * still pictures. The page comes in two passes: the first lays out the names and empty labels, the
 * second creates a live control for each label, drives it into its state with simulated input,
 * grabs it and deletes it. Both passes call rows() and meet through the labels' object names, so
 * the list must come out in the same order each time. The active window, the pointer and the
 * keyboard focus belong to the whole application, so the pictures are taken strictly one after
 * another.
 */
#include "control_states_page.h"

#include "core/routing/app_shell.h"
#include "core/theme/app_page.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/chips.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/press_scale.h"
#include "domain/models/deck_id.h"
#include "features/home/widgets/daily_hero_card.h"
#include "features/home/widgets/home_card.h"
#include "features/onboarding/onboarding_copy.h"
#include "features/onboarding/option_row.h"

#include "qm/router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qm::gallery {

namespace {

enum class State { rest, hovered, pressed, focused };
// The order here is the order of the columns. The loops over the columns count to 4, so a new
// state has to be added there as well.
constexpr State kStates[] = {State::rest, State::hovered, State::pressed, State::focused};

QString stateTitle(State state)
{
    switch (state) {
    case State::rest: return QStringLiteral("AT REST");
    case State::hovered: return QStringLiteral("HOVERED");
    case State::pressed: return QStringLiteral("PRESSED");
    case State::focused: return QStringLiteral("KEYBOARD FOCUS");
    }
    return {};
}

// One row: a fresh control per state, and the part of it that is hovered,
// pressed and focused.
struct Row {
    QString name;
    // Gives a new control without a parent; the cell's layout in capture takes it over, and it is
    // deleted with the cell.
    std::function<QWidget*()> make;
    // By default the control itself. Rows whose input goes to an inner part name that part, and it
    // must belong to the control passed in, since capture asks for it twice.
    std::function<QWidget*(QWidget*)> target = [](QWidget* w) { return w; };
    // Shown in a compact window of its own (the shell picks its chrome by the
    // window's width).
    bool compactWindow = false;
};

QWidget* tabTarget(QWidget* shell)
{
    // The Ideas tab while Home is the selected one.
    return shell->findChild<QWidget*>(QStringLiteral("app_shell_tab_2"));
}

// The compact tab bar needs a shell, and a shell a router.
QWidget* makeShell()
{
    qm::RouterConfig config;
    // No transition, so no change of route is caught halfway in a picture.
    config.transition = std::chrono::milliseconds(0);
    qm::ShellRoute shell;
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/play"), QStringLiteral("/ideas"),
                                QStringLiteral("/profile")}) {
        // Each branch shows a blank widget, because only the tab bar matters here.
        shell.branches.push_back(qm::ShellBranch{
            {qm::Route{path, QString(), [](const qm::RouteState&) -> QWidget* { return new QWidget(); }, {}}}, {}});
    }
    shell.build = [](qm::ShellNavigation& navigation) -> QWidget* { return new AppShell(navigation); };
    config.routes.emplace_back(std::move(shell));
    auto* holder = new QWidget();
    auto* router = new qm::Router(std::move(config));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router->view());
    holder->setFixedHeight(68);
    // The layout owns the router's view but not the router, so the router's life is tied to the
    // holder, the only object the caller gets.
    QObject::connect(holder, &QObject::destroyed, [router] { delete router; });
    return holder;
}

std::vector<Row> rows()
{
    // The list holds factories, so calling rows() creates no widgets; the first pass can use it
    // for the names alone.
    return {
        {QStringLiteral("Filled button"), [] { return filledButton(QStringLiteral("NEXT"), [] {}); }},
        {QStringLiteral("Outlined button"), [] { return outlinedButton(QStringLiteral("LATER"), [] {}); }},
        {QStringLiteral("Text button"), [] { return textButton(QStringLiteral("Skip"), [] {}); }},
        {QStringLiteral("Icon button"), [] { return new IconButton(KitIcons::share, QStringLiteral("Share"), [] {}); }},
        {QStringLiteral("Choice chip"), [] { return new ChoiceChip(QStringLiteral("Deep Session"), false, [](bool) {}); }},
        {QStringLiteral("Chosen chip"), [] { return new ChoiceChip(QStringLiteral("Quick Flip"), true, [](bool) {}); }},
        {QStringLiteral("Action chip"), [] { return new ActionChip(QStringLiteral("Add idea"), [] {}, KitIcons::add); }},
        {QStringLiteral("Input chip"), [] { return new InputChip(QStringLiteral("Finance"), [] {}); }},
        {QStringLiteral("Segmented"),
         [] { return new SegmentedButton(QStringLiteral("Fact"), QStringLiteral("Assumption"), 0, [](int) {}); },
         [](QWidget* w) { return static_cast<QWidget*>(static_cast<SegmentedButton*>(w)->segment(1)); }},
        {QStringLiteral("Slider"), [] { return new PercentSlider(70); }},
        {QStringLiteral("Date field"),
         [] {
             auto* field = new DateField(QStringLiteral("Pick a due date"), [] { return DateField::Range{}; });
             // A fixed date, so the picture does not change with the day it is taken.
             field->setDate(QDate(2025, 3, 17));
             return field;
         }},
        {QStringLiteral("Home card"),
         [] {
             return new HomeCard(KitIcons::add, QStringLiteral("How might we cut the approval chain?"),
                                 QStringLiteral("Guided Sprint \u00B7 card 3 of 7"), [] {});
         },
         [](QWidget* w) { return static_cast<HomeCard*>(w)->accessibleNode(); }},
        {QStringLiteral("Tappable card"),
         [] {
             return new AppCard(new KitText(QStringLiteral("A raised card"), TextRoles::bodyMedium()),
                                AppCard::insetsAll(20), true, [] {});
         },
         [](QWidget* w) { return static_cast<QWidget*>(static_cast<AppCard*>(w)->pressScale()); }},
        {QStringLiteral("Daily card"), [] { return new DailyHeroCard(DeckId::think, QStringLiteral("TUESDAY"), [] {}); },
         [](QWidget* w) { return static_cast<QWidget*>(static_cast<DailyHeroCard*>(w)->pressScale()); }},
        {QStringLiteral("Option row"),
         [] { return new OptionRow(OnboardingCopy::frictions()[1], false, [] {}); },
         [](QWidget* w) { return static_cast<QWidget*>(static_cast<OptionRow*>(w)->pressScale()); }},
        {QStringLiteral("Tab bar (Ideas)"), makeShell, tabTarget, true},
    };
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Handles events at least once, even for 0 ms, and keeps going until the time is up, so
    // layouts, timers and animations move on as they would in a running app. A slow handler can
    // make it last longer than asked.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

void apply(State state, QWidget* target)
{
    const QPointF centre = QRectF(target->rect()).center();
    switch (state) {
    case State::rest:
        break;
    case State::hovered:
        // The pointer stays on the control after this; capture moves it away once the picture is
        // taken.
        QTest::mouseMove(target, centre.toPoint());
        break;
    case State::pressed:
        if (auto* button = qobject_cast<QAbstractButton*>(target)) {
            // Shows the button held down without emitting pressed or clicked, so no action runs.
            // It stays down until capture lifts it.
            button->setDown(true);
        } else {
            // Other widgets get a real press with no release after it, so they are still held when
            // the picture is taken.
            QMouseEvent press(QEvent::MouseButtonPress, centre, target->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // Delivered at once and straight to the target, so the event can live on the stack.
            QApplication::sendEvent(target, &press);
        }
        break;
    case State::focused:
        // Set before the focus moves, so the ring already counts the keyboard as in use when the
        // focus arrives.
        FocusRing::setKeyboardInUse(true);
        target->setFocus(Qt::TabFocusReason);
        break;
    }
}

// Shows the control in a cell of its own, moves it to the state and keeps
// the picture.
QPixmap capture(QWidget* page, const Row& row, State state, int width)
{
    // A compact row gets a window of its own, without the page as parent; other cells are children
    // of the page and lie on it only while they are captured.
    auto* cell = new QWidget(row.compactWindow ? nullptr : page);
    std::unique_ptr<ThemeController> theme;
    if (row.compactWindow) {
        // A separate window has no page above it to take the theme from, so it gets its own
        // controller, set light or dark like the page's. The controller outlives the cell, which
        // is deleted before this function returns.
        theme = std::make_unique<ThemeController>(ThemeController::of(page)->isDark());
        theme->attach(cell);
        // Replaces the column width passed in, so compact rows look the same at any page size.
        width = 400;
    }
    markAppPage(cell);
    CardShadow::markSurface(cell);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(16, 12, 16, 20);
    QWidget* control = row.make();
    layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // True for size policies that ask for extra space. Such a control loses its left alignment
    // below and fills the cell's width; the others keep their own width at the left.
    const bool stretch = control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    if (stretch)
        layout->setAlignment(control, Qt::AlignVCenter);
    // The width is given and the height follows from the control.
    cell->resize(width, cell->sizeHint().height());
    cell->show();
    if (row.compactWindow) {
        // Keyboard focus shows only in the active window, and this cell is not part of the page's.
        QApplication::setActiveWindow(cell);
        (void)QTest::qWaitForWindowActive(cell);
    }
    // The control needs its final geometry before any input, because apply aims at the target's
    // centre.
    settle(30);
    apply(state, row.target(control));
    // Press feedback and ripples run on real time.
    settle(state == State::pressed ? 360 : 30);
    // Jumps to the end of the press animation, so the picture does not depend on how far it got in
    // the time given.
    for (PressScale* press : cell->findChildren<PressScale*>())
        press->finishAnimation();
    const QPixmap picture = cell->grab();
    // Lifts what apply pressed; on a button that is not down it changes nothing.
    if (auto* button = qobject_cast<QAbstractButton*>(row.target(control)))
        button->setDown(false);
    // Deleted at once and not later, so the control and its focus are gone before the next cell is
    // made.
    delete cell;
    // Hands activation back to the page, which a compact cell had taken.
    QApplication::setActiveWindow(page->window());
    // The pointer leaves, so the next cell starts at rest.
    QTest::mouseMove(page->window(), QPoint(page->window()->width() - 1, page->window()->height() - 1));
    return picture;
}

} // namespace

KitPage controlStatesPage()
{
    // The first callback builds the empty table, the second fills it from the page it is given;
    // the size comes last.
    return KitPage{
        QStringLiteral("kit-control-states"),
        [](qm::ProviderContainer&) -> QWidget* {
            auto* page = new QWidget();
            markAppPage(page);
            auto* grid = new QGridLayout(page);
            grid->setContentsMargins(16, 16, 16, 16);
            grid->setHorizontalSpacing(8);
            grid->setVerticalSpacing(0);
            for (int column = 0; column < 4; ++column) {
                auto* title = new KitText(stateTitle(kStates[column]), TextRoles::labelSmall(), ColorRoles::inkMuted());
                // Column 0 holds the names, so each state sits one column further right than its
                // index.
                grid->addWidget(title, 0, column + 1);
            }
            const std::vector<Row> list = rows();
            for (int r = 0; r < int(list.size()); ++r) {
                auto* name = new KitText(list[std::size_t(r)].name, TextRoles::labelMedium(), ColorRoles::ink());
                // Names wrap between words, never inside one.
                const QFontMetricsF metrics(name->style().font());
                // The name's minimum width is that of its longest word. For "Tab bar (Ideas)" that
                // is "(Ideas)": a width of 41.3 is rounded up to 42, and 2 are added to make 44.
                qreal widest = 0;
                for (const QString& word : list[std::size_t(r)].name.split(u' '))
                    widest = std::max(widest, metrics.horizontalAdvance(word));
                name->setMinimumWidth(int(std::ceil(widest)) + 2);
                grid->addWidget(name, r + 1, 0, Qt::AlignVCenter);
                for (int column = 0; column < 4; ++column) {
                    auto* cell = new QLabel();
                    // Row and column make the name the second pass looks for: "cell_0_2" is the
                    // filled button, pressed.
                    cell->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(column));
                    grid->addWidget(cell, r + 1, column + 1);
                }
            }
            // The controls take rows 1 to the list's size, so this is the empty row below them. It
            // takes up spare height and keeps the others close together.
            grid->setRowStretch(int(list.size()) + 1, 1);
            return page;
        },
        [](QWidget* page) {
            // The cells lie inside this window, so it has to be active before a control in them
            // can show keyboard focus.
            page->window()->activateWindow();
            QApplication::setActiveWindow(page->window());
            const std::vector<Row> list = rows();
            // Shares the page's width among four columns after keeping back 140: a page 1760 wide
            // gives 405 each. From 1100 downwards the minimum of 240 holds.
            const int width = std::max(240, (page->width() - 140) / 4);
            for (int r = 0; r < int(list.size()); ++r) {
                for (int column = 0; column < 4; ++column) {
                    // Taken for each state anew, so a control never carries one state over into
                    // the next.
                    const QPixmap picture = capture(page, list[std::size_t(r)], kStates[column], width);
                    if (auto* cell = page->findChild<QLabel*>(QStringLiteral("cell_%1_%2").arg(r).arg(column)))
                        cell->setPixmap(picture);
                }
            }
        },
        QSize(1760, 1560),
    };
}

} // namespace qm::gallery
