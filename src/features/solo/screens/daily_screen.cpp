/*
 * Drives one daily session as a widget: watched providers come in through render(), which copies
 * them into members, refreshes body and flick detection, then emits changed() for the step views.
 * User input takes the other direction, through run() into the flow or one of the coroutines here,
 * and the flow's new state comes back as another render. The body is replaced only when its
 * BodyKey changes, so updates within a step leave its widgets alone. Leaving by button, key or
 * back navigation goes through close(), which decides by step whether to ask first. Code that
 * resumes after a dialog checks a QPointer before it touches the screen.
 */
#include "features/solo/screens/daily_screen.h"

#include "core/layout/max_width_box.h"
#include "core/layout/window_size.h"
#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_page.h"
#include "core/widgets/buttons.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/flick_listener.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_views.h"
#include "core/widgets/user_action.h"
#include "data/providers/local_data_providers.h"
#include "features/retrieval/screens/recall_step.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/screens/daily_bridge_step.h"
#include "features/solo/screens/daily_card_step.h"
#include "features/solo/screens/daily_decision_pages.h"
#include "features/solo/screens/daily_done_view.h"
#include "features/solo/screens/daily_exit_dialog.h"

#include "qm/date_utils.h"
#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace qm {

QString DailyCardScreen::dailyDateLabel(const qm::Instant& date)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Weekday, day and month all come from this one local value, so they cannot disagree around
    // midnight. Months count from 1, hence the minus one below: March is 3 and reads kMonths[2],
    // "MAR".
    const qm::Instant local = date.toLocal();
    return weekdayLabel(local) + QStringLiteral(" · ") + QString::number(local.day()) + QLatin1Char(' ') +
           QString::fromLatin1(kMonths[local.month() - 1]);
}

namespace {

// Each screen its own flow, however screens overlap on the way in and out.
int nextFlowKey()
{
    // Counts up for the life of the process and never hands a key out twice; the first screen gets
    // 1. It has no locking, which suits widgets, as they are created on the GUI thread.
    static int last = 0;
    return ++last;
}

} // namespace

// The order matters: render() ends in refreshBody() and refreshFlick(), which use m_scaffold and
// m_flick without a null check, so both must exist before renderNow().
DailyCardScreen::DailyCardScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_flowKey(nextFlowKey())
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("daily_screen"));
    markAppPage(this);

    m_scaffold = new PageScaffold(QStringLiteral("Daily thinking"), PageScaffold::Leading::close);
    m_scaffold->setOnLeading([this] { run("close", [](DailyCardScreen& s) { return s.close(); }); });
    if (IconButton* leading = m_scaffold->leadingButton()) {
        leading->setObjectName(QStringLiteral("daily_close"));
        leading->setToolTip(QStringLiteral("Close"));
        leading->setAccessibleName(QStringLiteral("Close"));
    }
    // True lets the navigation go ahead, false refuses it. The guard doesn't wait for the user's
    // answer: it refuses at once and starts close(), which asks and then navigates by itself. With
    // the screen already destroyed there is nothing left to ask about.
    m_scaffold->setPopGuard([self = QPointer<DailyCardScreen>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->current().mayLeaveFreely())
            co_return true;
        self->run("close", [](DailyCardScreen& s) { return s.close(); });
        co_return false;
    });
    QPointer<DailyCardScreen> self(this);
    // The conditions are tested again when a flick arrives, because refreshFlick() set the enabled
    // state at the last render and the card may have been turned since.
    m_flick = new FlickListener(container.read(gyroscopeProvider), false, [self] {
        if (self && !self->current().flipped && self->card())
            self->run("flip", [](DailyCardScreen& s) { return s.flow().flip(); });
    }, m_scaffold);
    auto* listener = new ReducedMotionListener(container, m_flick, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);
    // Watching at once: the flow lives as long as this screen watches it.
    m_ref.renderNow();
    // After the first frame: an unfinished daily takes the place of today's card.
    QMetaObject::invokeMethod(
        this, [self] {
            if (self)
                self->run("resume daily", [](DailyCardScreen& s) { return s.flow().resumePending(); });
        },
        Qt::QueuedConnection);
}

DailyCardScreen::~DailyCardScreen() = default;

// --- Watching ----------------------------------------------------------------------

void DailyCardScreen::render(qm::WidgetRef& ref)
{
    // These three are stored before anything is refreshed, because card(), day() and the step
    // views read the members and not the providers.
    m_today = ref.watch(dailyCardProvider);
    m_day = ref.watch(localDayProvider);
    m_state = ref.watch(dailyFlowProvider(m_flowKey));
    // The recall is looked at only before the card is turned; the first one
    // seen is kept by the flow (which renders again with it).
    if (m_state.wantsRecall()) {
        const qm::AsyncValue<std::optional<DueRecall>> due = ref.watch(dueRecallProvider);
        // There are two levels of absence here: a null pointer means the lookup has no value yet,
        // an empty optional means it finished and no recall is due. Only a real recall is offered.
        if (const std::optional<DueRecall>* value = due.valueOrNull(); value && *value)
            flow().offerRecall(**value);
    }
    // Watched only so that a settings change causes a render; the value itself is read again in
    // refreshFlick().
    ref.watch(appSettingsProvider);
    refreshBody();
    refreshFlick();
    emit changed();
}

DailyFlow& DailyCardScreen::flow() const
{
    // Looked up by key on each call, so no reference to the notifier is stored in the screen.
    return m_container->notifier(dailyFlowProvider(m_flowKey));
}

DailyState DailyCardScreen::current() const
{
    // Reads the container and not m_state, which may lag behind until the next render. Use it for
    // decisions such as whether leaving needs a question.
    return m_container->read(dailyFlowProvider(m_flowKey));
}

std::optional<ThinkingCard> DailyCardScreen::card() const
{
    // The order of preference keeps the card steady: once a card is resumed or turned, a later
    // change of today's card cannot swap it under the user's answer.
    if (m_state.pendingCard)
        return m_state.pendingCard;
    if (m_state.turnedCard)
        return m_state.turnedCard;
    const ThinkingCard* today = m_today.valueOrNull();
    return today ? std::optional<ThinkingCard>(*today) : std::nullopt;
}

// --- Dialogs and the ways out ---------------------------------------------------------

QCoro::Task<> DailyCardScreen::later()
{
    // The screen may be destroyed during the await, so self is tested before this is used again.
    // If the flow reports that nothing was stored, the screen stays open.
    QPointer<DailyCardScreen> self(this);
    const bool stored = co_await flow().later();
    if (self && stored)
        AppNavigation::goHome(this);
}

QCoro::Task<> DailyCardScreen::close()
{
    const DailyState now = current();
    // Ignores a request while the flow is busy or a question is already open. Pressing Escape
    // twice therefore opens one dialog, since the first call has set m_closing before it awaits.
    if (now.busy || m_closing)
        co_return;
    QPointer<DailyCardScreen> self(this);
    switch (now.step) {
    case Step::done: AppNavigation::goHome(this); co_return;
    case Step::card: {
        // An answer of only spaces or line breaks trims to nothing and counts as unwritten, so
        // it's left without a question.
        if (now.answer.trimmed().isEmpty()) {
            AppNavigation::goHome(this);
            co_return;
        }
        m_closing = true;
        const bool discard = co_await showDailyDiscardDialog(this);
        // m_closing is a member, so it may be reset only after this check has shown that the
        // screen still exists.
        if (!self)
            co_return;
        m_closing = false;
        if (discard)
            AppNavigation::goHome(this);
        co_return;
    }
    case Step::bridge:
    case Step::decision: {
        // Without a session id there is no saved answer waiting for a decision, so the exit
        // question is skipped.
        if (!now.sessionId) {
            AppNavigation::goHome(this);
            co_return;
        }
        m_closing = true;
        // Three outcomes follow. No result keeps the user on the step; a result with a decision
        // hands it to the flow and doesn't navigate from here; a result without one stores the
        // draft through later(), which goes home only if that succeeded.
        const std::optional<DailyExitChoice> choice = co_await showDailyExitDialog(this, now.decision);
        if (!self)
            co_return;
        m_closing = false;
        if (!choice)
            co_return;
        if (choice->decision)
            flow().choose(*choice->decision);
        else
            co_await later();
        co_return;
    }
    }
}

void DailyCardScreen::edit(DailyField field)
{
    // A false from the flow means that the field is edited in the date picker instead of on a page
    // of its own. The false passed to pickDate() selects the due date.
    if (!flow().edit(field))
        run("pick date", [](DailyCardScreen& s) { return s.pickDate(false); });
}

QCoro::Task<> DailyCardScreen::pickDate(bool reopen)
{
    if (current().busy)
        co_return;
    QPointer<DailyCardScreen> self(this);
    // The same reopen flag must go to dateRange() and setDate(), or the limits of one date would
    // be applied to the other.
    const DailyFlow::DateRange range = flow().dateRange(reopen);
    const std::optional<QDate> picked =
        co_await showDatePickerDialog(this, range.first, range.initial, range.last, flow().today());
    // Closing the picker without a date leaves the earlier date as it was.
    if (!self || !picked)
        co_return;
    flow().setDate(reopen, *picked);
}

void DailyCardScreen::run(const char* what, std::function<QCoro::Task<>(DailyCardScreen&)> action)
{
    // The report runs only while the screen, and so its flow, exists.
    startUserAction<DailyCardScreen>(this, QString::fromUtf8(what), std::move(action),
                                     [this](const std::exception_ptr&) { flow().showFailure(); });
}

// --- The body -----------------------------------------------------------------------------

void DailyCardScreen::refreshFlick()
{
    // Flicking needs both the user's setting and motion that isn't reduced. The remaining
    // conditions limit it to a loaded, unturned card on the card step with no recall still open.
    const bool gate = m_container->read(appSettingsProvider).flickToFlip && !Motion::reduced(this);
    m_flick->setEnabledFlicks(m_today.hasData() && !m_state.flipped && m_state.step == Step::card
                              && flow().recallDoneOrNone() && gate);
}

void DailyCardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Width matters to the card step only, through the compact limit. Other resizes produce an
    // equal key, and refreshBody() returns early.
    refreshBody();
}

void DailyCardScreen::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that Alt+Left still matches when the arrow key is reported
    // as a keypad key.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && modifiers == Qt::AltModifier;
    // Handled here only when leaving needs a question. Otherwise the event goes to the base class,
    // and an outer handler can treat it as ordinary back navigation.
    if ((escape || altLeft) && !current().mayLeaveFreely()) {
        event->accept();
        run("close", [](DailyCardScreen& s) { return s.close(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

// Creates the view for the current step without a parent; the layout in refreshBody() takes
// ownership. The recall shares Step::card with the card itself and comes first while showsRecall()
// holds.
QWidget* DailyCardScreen::buildStepView(const ThinkingCard& card)
{
    switch (m_state.step) {
    case Step::card:
        if (m_state.showsRecall()) {
            QPointer<DailyCardScreen> self(this);
            return new RecallStep(*m_container, *m_state.recall, [self] {
                if (self)
                    self->flow().finishRecall();
            }, QStringLiteral("CONTINUE TO TODAY'S CARD"));
        }
        return new DailyCardStep(*this, card, WindowSizeX::of(this) != WindowSize::compact);
    case Step::bridge: return new DailyBridgeStep(*this, card);
    case Step::decision: return new DailyDecisionStep(*this);
    case Step::done: return new DailyDoneView(*this, card);
    }
    return nullptr;
}

// Works out what the body should show, compares that with what it shows now, and rebuilds only on
// a difference. Anything a step view must react to without being rebuilt has to reach it through
// changed().
void DailyCardScreen::refreshBody()
{
    BodyKey key;
    // The body follows today's card, also while an unfinished daily is
    // resumed in its place: without it there is no card for today.
    const std::optional<ThinkingCard> shown = m_today.hasData() ? card() : std::nullopt;
    if (shown) {
        // Card and day are both in the key, so a new day rebuilds the view even if it brings the
        // same card.
        key.cardId = shown->id();
        key.day = day();
        switch (m_state.step) {
        case Step::card:
            key.kind = m_state.showsRecall() ? 2 : 3;
            // Set for the card step alone, so crossing the compact limit on another step doesn't
            // replace the view and the field being typed in.
            key.wide = WindowSizeX::of(this) != WindowSize::compact;
            break;
        case Step::bridge: key.kind = 4; break;
        case Step::decision: key.kind = 5; break;
        case Step::done: key.kind = 6; break;
        }
    } else {
        // An error that is being loaded again counts as loading, so a retry shows the spinner (0)
        // and the error view (1) returns only if that attempt fails too.
        key.kind = (m_today.hasError() && !m_today.isLoading()) ? 1 : 0;
    }
    if (key == m_bodyKey)
        return;
    // Stored before the new widgets are built, so a refreshBody() call arriving in the meantime
    // sees an equal key and stops.
    m_bodyKey = key;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The loading and error bodies have no step view, and stepView() must not go on returning the
    // one from the replaced body.
    m_stepView = nullptr;
    if (key.kind == 0) {
        auto* spinner = new Spinner(32, body);
        spinner->setObjectName(QStringLiteral("daily_loading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (key.kind == 1) {
        auto* view = new ErrorStateView(QStringLiteral("No card for today"), m_today.error(), [this] {
            m_container->invalidate(dailyCardProvider);
        }, QStringLiteral("TRY AGAIN"));
        view->setObjectName(QStringLiteral("daily_card_error"));
        column->addWidget(view);
    } else {
        if (m_state.pending && m_state.step != Step::done) {
            auto* bannerBox = new QWidget;
            auto* bannerColumn = new QVBoxLayout(bannerBox);
            // The 16 on each side is why the box below is 640 + 32 wide: 672 less both margins
            // leaves 640 for the text.
            bannerColumn->setContentsMargins(16, 8, 16, 4);
            auto* banner = new KitText(m_state.pending->label(), TextRoles::titleSmall(), ColorRoles::ink(), bannerBox);
            banner->setObjectName(QStringLiteral("daily_pending_banner"));
            bannerColumn->addWidget(banner);
            // In line with the step pages' column, which centres at 640 on wide windows.
            column->addWidget(new MaxWidthBox(bannerBox, 640 + 32, Qt::AlignTop | Qt::AlignHCenter, 1100));
        }
        // shown has a value here, because kinds 0 and 1, handled above, are the only ones set
        // without a card.
        m_stepView = buildStepView(*shown);
        column->addWidget(m_stepView, 1);
    }
    if (QWidget* old = m_scaffold->body()) {
        disconnect(this, nullptr, old, nullptr);
        old->hide();
    }
    m_scaffold->setBody(body);
}

} // namespace qm
