#include "features/solo/screens/daily_screen.h"

#include "core/layout/max_width_box.h"
#include "core/layout/window_size.h"
#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/buttons.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_views.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/home/data/home_providers.h"
#include "features/retrieval/recall_step.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/controller/solo_session_factory.h"
#include "features/solo/screens/daily_card_step.h"
#include "features/solo/screens/daily_decision_pages.h"
#include "features/solo/screens/daily_exit_dialog.h"
#include "features/solo/screens/daily_steps.h"
#include "features/solo/summary/summary_providers.h"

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

namespace {

using namespace std::chrono_literals;

// The fields typed as text.
constexpr DailyField kTextFields[] = {DailyField::counter,   DailyField::nextStep,    DailyField::metric,
                                      DailyField::reopenReason, DailyField::killWhy, DailyField::parkCounter,
                                      DailyField::aiRole};

QDate dayOf(const qm::Instant& moment)
{
    const qm::Instant local = moment.toLocal();
    return QDate(local.year(), local.month(), local.day());
}

bool asksForBasis(const ThinkingCard& card)
{
    return card.deck() == DeckId::build || card.deck() == DeckId::prove;
}

} // namespace

QString valueName(DailyCardScreen::Step step)
{
    switch (step) {
    case DailyCardScreen::Step::card: return QStringLiteral("card");
    case DailyCardScreen::Step::bridge: return QStringLiteral("bridge");
    case DailyCardScreen::Step::decision: return QStringLiteral("decision");
    case DailyCardScreen::Step::done: return QStringLiteral("done");
    }
    return {};
}

QString DailyCardScreen::dailyDateLabel(const qm::Instant& date)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const qm::Instant local = date.toLocal();
    return weekdayLabel(local) + QStringLiteral(" · ") + QString::number(local.day()) + QLatin1Char(' ') +
           QString::fromLatin1(kMonths[local.month() - 1]);
}

DailyCardScreen::DailyCardScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container), m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("daily_screen"));
    setProperty("appPage", true);
    setAttribute(Qt::WA_StyledBackground);

    m_scaffold = new PageScaffold(QStringLiteral("Daily thinking"), PageScaffold::Leading::close);
    m_scaffold->setOnLeading([this] { run("close", [](DailyCardScreen& s) { return s.close(); }); });
    if (IconButton* leading = m_scaffold->leadingButton()) {
        leading->setObjectName(QStringLiteral("daily_close"));
        leading->setToolTip(QStringLiteral("Close"));
        leading->setAccessibleName(QStringLiteral("Close"));
    }
    m_scaffold->setPopGuard([self = QPointer<DailyCardScreen>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->popAllowed())
            co_return true;
        self->run("close", [](DailyCardScreen& s) { return s.close(); });
        co_return false;
    });
    QPointer<DailyCardScreen> self(this);
    m_flick = new FlickListener(container.read(gyroscopeProvider), false, [self] {
        if (self && !self->m_flipped && self->card())
            self->run("flip", [](DailyCardScreen& s) { return s.flip(); });
    }, m_scaffold);
    auto* listener = new ReducedMotionListener(container, m_flick, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);
    refreshBody();
    // After the first frame: an unfinished daily takes the place of today's card.
    QMetaObject::invokeMethod(
        this, [self] {
            if (self)
                self->run("resume daily", [](DailyCardScreen& s) { return s.resumePending(); });
        },
        Qt::QueuedConnection);
}

DailyCardScreen::~DailyCardScreen() = default;

const qm::Clock& DailyCardScreen::clock() const
{
    return *m_container->read(clockProvider);
}

// --- Watching ----------------------------------------------------------------------

void DailyCardScreen::render(qm::WidgetRef& ref)
{
    m_today = ref.watch(dailyCardProvider);
    // The recall is looked at only before the card is turned; once one is
    // seen it stays, so a recomputation cannot swap it under the user.
    if (!m_recallDone && !m_flipped && !m_recall) {
        m_due = ref.watch(dueRecallProvider);
        if (const std::optional<DueRecall>* value = m_due.valueOrNull(); value && *value)
            m_recall = **value;
    }
    ref.watch(appSettingsProvider);
    refreshBody();
    refreshFlick();
}

std::optional<ThinkingCard> DailyCardScreen::card() const
{
    if (m_pendingCard)
        return m_pendingCard;
    if (const ThinkingCard* today = m_today.valueOrNull())
        return *today;
    return std::nullopt;
}

bool DailyCardScreen::recallDoneOrNone() const
{
    if (m_recallDone || m_recall)
        return m_recallDone;
    const auto due = m_container->read(dueRecallProvider);
    const std::optional<DueRecall>* value = due.valueOrNull();
    return !(value && *value);
}

// --- The resume ----------------------------------------------------------------------

QCoro::Task<> DailyCardScreen::resumePending()
{
    QPointer<DailyCardScreen> self(this);
    qm::ProviderContainer* container = m_container;
    std::optional<PendingDaily> pending;
    try {
        pending = co_await container->readFuture(pendingDailyProvider);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("resume daily: the unfinished daily could not be read:")
                           << qm::errorText(std::current_exception());
        co_return;
    }
    if (!pending || !self || m_sessionId || m_busy)
        co_return;
    const std::optional<ThinkingCard> card = container->read(cardRepositoryProvider)->byId(pending->cardId);
    if (!card)
        co_return;
    m_answer = pending->answer;
    m_bridge = pending->bridge;
    if (m_bridge.trimmed().isEmpty())
        m_bridge = pending->draft ? pending->draft->bridge : QString();
    m_pending = pending;
    m_pendingCard = card;
    m_sessionId = pending->sessionId;
    m_flipped = true;
    m_recallDone = true;
    m_error.reset();
    m_step = pending->bridge.trimmed().isEmpty() ? Step::bridge : Step::decision;
    if (pending->draft) {
        applyClosure(pending->draft->closure);
        if (pending->draft->decision) {
            m_decision = pending->draft->decision;
            enterPages(*m_decision, true);
        }
    }
    stateChanged();
}

// --- The card step ---------------------------------------------------------------------

void DailyCardScreen::setAnswerText(const QString& text)
{
    if (m_answer == text)
        return;
    m_answer = text;
    clearError();
}

void DailyCardScreen::setBridgeText(const QString& text)
{
    if (m_bridge == text)
        return;
    m_bridge = text;
    clearError();
}

void DailyCardScreen::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    stateChanged();
}

QCoro::Task<> DailyCardScreen::flip()
{
    const std::optional<ThinkingCard> shown = card();
    if (!shown || m_flipped)
        co_return;
    QPointer<DailyCardScreen> self(this);
    const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    if (shown->type() == CardType::wild)
        co_await haptics->wild();
    else
        co_await haptics->flip();
    if (!self)
        co_return;
    m_flipped = true;
    stateChanged();
    refreshFlick();
}

void DailyCardScreen::setBasis(const QString& basis)
{
    m_basis = basis;
    m_error.reset();
    stateChanged();
}

QCoro::Task<> DailyCardScreen::save()
{
    const std::optional<ThinkingCard> shown = card();
    if (!shown || m_busy)
        co_return;
    const ThinkingCard card = *shown;
    const QString answer = m_answer.trimmed();
    if (answer.isEmpty()) {
        m_error = QStringLiteral("Write one line first.");
        stateChanged();
        co_return;
    }
    if (asksForBasis(card) && m_basis.isEmpty()) {
        m_error = QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?");
        stateChanged();
        co_return;
    }
    if (!m_nudged) {
        const QString question = card.questionTh() + QLatin1Char('\n') + card.questionEn().value_or(QString());
        if (const std::optional<EvidenceGap> gap = evidenceGap(answer, card.deck(), question)) {
            m_nudge = gap;
            m_nudged = true;
            m_error.reset();
            stateChanged();
            co_return;
        }
    }
    m_nudge.reset();
    m_error.reset();
    m_busy = true;
    stateChanged();

    QPointer<DailyCardScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const bool nudged = m_nudged;
    const QString basis = asksForBasis(card) ? m_basis : QString();
    try {
        const std::shared_ptr<SessionRepository> sessions = container->read(sessionRepositoryProvider);
        const qm::Clock& clock = *container->read(clockProvider);
        const QString problem = dailySessionTitle(card.title(), answer);
        // A retry after a failed write goes on with the session the first
        // try made: one daily session however often SAVE is pressed.
        if (!m_created) {
            SoloSessionFactory::Options options;
            options.problem = problem;
            options.dailyCard = card;
            const std::shared_ptr<SoloSessionFactory> factory = container->read(soloSessionFactoryProvider);
            const SoloSession created = co_await factory->create(SoloMode::dailyThinking, std::move(options));
            if (!self)
                co_return;
            m_created = created;
        } else if (m_created->problem() != problem) {
            SoloSession::Changes changes;
            changes.problem = problem;
            const SoloSession renamed = m_created->copyWith(changes);
            co_await sessions->save(renamed);
            if (!self)
                co_return;
            m_created = renamed;
        }
        const QString sessionId = m_created->id();
        if (m_storedAnswer != answer + QLatin1Char('\x1f') + basis) {
            const Answer record({
                .id = Answer::idFor(sessionId, card.id()),
                .sessionId = sessionId,
                .cardId = card.id(),
                .content = answer,
                .createdAt = clock.now(),
                .basis = basis,
            });
            co_await sessions->saveAnswer(record);
            if (!self)
                co_return;
            m_storedAnswer = answer + QLatin1Char('\x1f') + basis;
        }
        const Insight insight({
            .id = Insight::noteIdFor(sessionId, card.id()),
            .sessionId = sessionId,
            .cardId = card.id(),
            .text = answer,
            .pinned = false,
            .createdAt = clock.now(),
        });
        co_await sessions->saveInsight(insight);
        if (!self)
            co_return;
        invalidateSessionData(*container, sessionId);
        m_created.reset();
        m_storedAnswer.reset();
        m_busy = false;
        m_sessionId = sessionId;
        m_step = Step::bridge;
        stateChanged();
        co_await showWorkedExample(card, nudged);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("save daily answer failed:") << qm::errorText(std::current_exception());
        if (!self)
            co_return;
        m_busy = false;
        m_error = kSaveFailed;
        stateChanged();
    }
}

QCoro::Task<> DailyCardScreen::showWorkedExample(ThinkingCard card, bool nudged)
{
    QPointer<DailyCardScreen> self(this);
    const std::shared_ptr<WorkedExampleFade> fade = m_container->read(workedExampleFadeProvider);
    const int streak = co_await fade->record(card.deck(), nudged);
    if (!self)
        co_return;
    m_workedExample = streak <= kWorkedExampleMaxStreak ? workedExampleFor(card.deck(), card.id()) : std::nullopt;
    stateChanged();
}

// --- The bridge step and the ways out ----------------------------------------------------

QCoro::Task<> DailyCardScreen::saveBridge()
{
    const std::optional<ThinkingCard> shown = card();
    if (!m_sessionId || !shown || m_busy)
        co_return;
    if (const std::optional<QString> message = bridgeBlocker(m_bridge)) {
        m_error = message;
        stateChanged();
        co_return;
    }
    m_error.reset();
    m_busy = true;
    stateChanged();
    QPointer<DailyCardScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = *m_sessionId;
    const QString line = m_bridge;
    const ThinkingCard card = *shown;
    try {
        const std::shared_ptr<SessionRepository> sessions = container->read(sessionRepositoryProvider);
        co_await qm::saveBridge(*sessions, card, sessionId, line, *container->read(clockProvider));
        if (!self)
            co_return;
        m_busy = false;
        m_step = Step::decision;
        stateChanged();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("save daily bridge failed:") << qm::errorText(std::current_exception());
        if (!self)
            co_return;
        m_busy = false;
        m_error = kSaveFailed;
        stateChanged();
    }
}

QCoro::Task<> DailyCardScreen::later()
{
    if (!m_sessionId || m_busy)
        co_return;
    m_error.reset();
    m_busy = true;
    stateChanged();
    QPointer<DailyCardScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = *m_sessionId;
    const DailyDraft draft{.decision = m_decision, .closure = closure(), .bridge = m_bridge};
    try {
        const std::shared_ptr<SessionRepository> sessions = container->read(sessionRepositoryProvider);
        co_await saveDailyDraft(*sessions, sessionId, draft, *container->read(clockProvider));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("save daily draft failed:") << qm::errorText(std::current_exception());
        if (!self)
            co_return;
        m_busy = false;
        m_error = kSaveFailed;
        stateChanged();
        co_return;
    }
    if (!self)
        co_return;
    invalidateSessionData(*container, sessionId);
    container->invalidate(pendingDailyProvider);
    AppNavigation::goHome(this);
}

bool DailyCardScreen::popAllowed() const
{
    return m_step == Step::done || (m_step == Step::card && m_answer.trimmed().isEmpty());
}

QCoro::Task<> DailyCardScreen::close()
{
    if (m_busy || m_closing)
        co_return;
    QPointer<DailyCardScreen> self(this);
    switch (m_step) {
    case Step::done: AppNavigation::goHome(this); co_return;
    case Step::card: {
        if (m_answer.trimmed().isEmpty()) {
            AppNavigation::goHome(this);
            co_return;
        }
        m_closing = true;
        const bool discard = co_await showDailyDiscardDialog(this);
        if (!self)
            co_return;
        m_closing = false;
        if (discard)
            AppNavigation::goHome(this);
        co_return;
    }
    case Step::bridge:
    case Step::decision: {
        if (!m_sessionId) {
            AppNavigation::goHome(this);
            co_return;
        }
        m_closing = true;
        const std::optional<DailyExitChoice> choice = co_await showDailyExitDialog(this, m_decision);
        if (!self)
            co_return;
        m_closing = false;
        if (!choice)
            co_return;
        if (choice->decision)
            choose(*choice->decision);
        else
            co_await later();
        co_return;
    }
    }
}

void DailyCardScreen::run(const char* what, std::function<QCoro::Task<>(DailyCardScreen&)> action)
{
    [](QPointer<DailyCardScreen> screen, QString what, std::function<QCoro::Task<>(DailyCardScreen&)> action)
        -> QCoro::Task<> {
        if (!screen)
            co_return;
        try {
            co_await action(*screen);
        } catch (...) {
            qDebug().noquote() << what + QStringLiteral(" failed:") << qm::errorText(std::current_exception());
            if (screen) {
                screen->m_busy = false;
                screen->m_error = kSaveFailed;
                screen->stateChanged();
            }
        }
    }(QPointer<DailyCardScreen>(this), QString::fromUtf8(what), std::move(action));
}

// --- The decision pages ----------------------------------------------------------------

QString DailyCardScreen::text(DailyField field) const
{
    return m_texts.value(field);
}

void DailyCardScreen::setText(DailyField field, const QString& text)
{
    if (m_texts.value(field) == text)
        return;
    m_texts[field] = text;
    clearError();
}

DailyClosure DailyCardScreen::closure() const
{
    DailyClosure::Fields f;
    f.counter = text(DailyField::counter);
    f.nextStep = text(DailyField::nextStep);
    f.dueDate = m_dueDate;
    f.metric = text(DailyField::metric);
    f.confidence = m_confidence;
    f.reopenReason = text(DailyField::reopenReason);
    f.reopenDate = m_reopenDate;
    f.killWhy = text(DailyField::killWhy);
    f.parkCounter = text(DailyField::parkCounter);
    f.aiRole = text(DailyField::aiRole);
    return DailyClosure(std::move(f));
}

void DailyCardScreen::applyClosure(const DailyClosure& closure)
{
    m_texts[DailyField::counter] = closure.counter();
    m_texts[DailyField::nextStep] = closure.nextStep();
    m_texts[DailyField::metric] = closure.metric();
    m_texts[DailyField::reopenReason] = closure.reopenReason();
    m_texts[DailyField::killWhy] = closure.killWhy();
    m_texts[DailyField::parkCounter] = closure.parkCounter();
    m_texts[DailyField::aiRole] = closure.aiRole();
    m_dueDate = closure.dueDate();
    m_reopenDate = closure.reopenDate();
    m_confidence = closure.confidence();
}

bool DailyCardScreen::onReview() const
{
    return m_decision == DailyDecision::keep && !m_editing && m_page >= m_pages.size();
}

std::optional<DailyField> DailyCardScreen::shownField() const
{
    if (!m_decision || onReview())
        return std::nullopt;
    if (m_editing)
        return m_editing;
    if (m_pages.isEmpty())
        return std::nullopt;
    return m_pages[std::clamp(m_page, 0, int(m_pages.size()) - 1)];
}

int DailyCardScreen::totalSteps() const
{
    return int(m_pages.size()) + (m_decision == DailyDecision::keep ? 1 : 0);
}

int DailyCardScreen::currentStep() const
{
    const int total = totalSteps();
    if (onReview() || m_editing)
        return total;
    if (total == 0)
        return 1;
    return std::clamp(m_page + 1, 1, total);
}

bool DailyCardScreen::isLastStep() const
{
    if (onReview())
        return true;
    if (m_decision == DailyDecision::keep || m_editing)
        return false;
    return m_page >= int(m_pages.size()) - 1;
}

std::optional<int> DailyCardScreen::reopenChipDays() const
{
    if (!m_reopenDate)
        return std::nullopt;
    // Whole days cut towards zero, plus one, read as the ceiling: a chip
    // tapped a moment ago (N days ahead to the microsecond) shows selected,
    // as does a day picked N days ahead.
    const auto micros = (*m_reopenDate - clock().now()).count();
    const std::int64_t day = std::chrono::duration_cast<std::chrono::microseconds>(24h).count();
    const std::int64_t whole = micros / day;
    return int(micros > whole * day ? whole + 1 : whole);
}

void DailyCardScreen::choose(DailyDecision decision)
{
    if (m_busy)
        return;
    m_decision = decision;
    m_error.reset();
    enterPages(decision);
    stateChanged();
}

void DailyCardScreen::enterPages(DailyDecision decision, bool resume)
{
    m_editing.reset();
    const auto [filled, prefilledFields] = prefillDailyClosure(decision, closure(), m_answer, clock().now());
    applyClosure(filled);
    m_prefilled.unite(prefilledFields);
    const DailyClosure form = closure();
    m_pages = dailyClosePages(decision, form);
    m_page = 0;
    if (resume && decision != DailyDecision::keep) {
        const std::optional<DailyField> blocked = firstBlockedDailyField(decision, form);
        const int at = blocked ? int(m_pages.indexOf(*blocked)) : -1;
        m_page = at >= 0 ? at : std::max(0, int(m_pages.size()) - 1);
    }
}

void DailyCardScreen::next()
{
    if (!m_decision || m_busy)
        return;
    const DailyClosure form = closure();
    if (onReview()) {
        if (const std::optional<QString> message = dailyFieldBlocker(DailyField::confidence, form)) {
            m_error = message;
            stateChanged();
            return;
        }
        run("save decision", [](DailyCardScreen& s) { return s.saveDecision(); });
        return;
    }
    if (const std::optional<DailyField> field = shownField()) {
        if (const std::optional<QString> message = dailyFieldBlocker(*field, form)) {
            m_error = message;
            stateChanged();
            return;
        }
    }
    if (m_editing) {
        m_editing.reset();
        m_error.reset();
        m_page = int(m_pages.size());
        stateChanged();
        return;
    }
    if (m_decision != DailyDecision::keep && m_page >= int(m_pages.size()) - 1) {
        run("save decision", [](DailyCardScreen& s) { return s.saveDecision(); });
        return;
    }
    m_error.reset();
    ++m_page;
    stateChanged();
}

void DailyCardScreen::previous()
{
    if (m_busy)
        return;
    if (m_editing) {
        m_editing.reset();
        m_error.reset();
        stateChanged();
        return;
    }
    if (m_page != 0) {
        m_error.reset();
        m_page = std::min(m_page, int(m_pages.size())) - 1;
        stateChanged();
    }
}

void DailyCardScreen::edit(DailyField field)
{
    if (m_busy)
        return;
    if (field == DailyField::dueDate) {
        run("pick date", [](DailyCardScreen& s) { return s.pickDate(false); });
        return;
    }
    m_editing = field;
    m_error.reset();
    stateChanged();
}

void DailyCardScreen::setReopen(const qm::Instant& date)
{
    if (m_busy)
        return;
    m_reopenDate = date;
    m_error.reset();
    stateChanged();
}

void DailyCardScreen::setConfidence(int value)
{
    if (m_busy)
        return;
    m_confidence = value;
    m_error.reset();
    stateChanged();
}

DailyCardScreen::DateRange DailyCardScreen::dateRange(bool reopen) const
{
    const qm::Instant now = clock().now();
    const QDate first = dayOf(now - 24h);
    const QDate last = dayOf(now + 365 * 24h);
    const std::optional<qm::Instant>& stored = reopen ? m_reopenDate : m_dueDate;
    // A draft resumed days later may hold a day before the first one: the
    // picker opens inside its range.
    const QDate initial = std::clamp(dayOf(stored.value_or(now + 7 * 24h)), first, last);
    return {first, initial, last};
}

QCoro::Task<> DailyCardScreen::pickDate(bool reopen)
{
    if (m_busy)
        co_return;
    QPointer<DailyCardScreen> self(this);
    const DateRange range = dateRange(reopen);
    const QDate today = dayOf(clock().now());
    const std::optional<QDate> picked = co_await showDatePickerDialog(this, range.first, range.initial, range.last, today);
    if (!self || !picked)
        co_return;
    const qm::Instant midnight = qm::Instant::local(picked->year(), picked->month(), picked->day());
    if (reopen)
        m_reopenDate = midnight;
    else
        m_dueDate = midnight;
    m_error.reset();
    stateChanged();
}

QCoro::Task<> DailyCardScreen::saveDecision()
{
    const std::optional<ThinkingCard> shown = card();
    if (!m_sessionId || !m_decision || !shown || m_busy)
        co_return;
    const DailyDecision decision = *m_decision;
    const DailyClosure form = closure();
    if (const std::optional<DailyField> blocked = firstBlockedDailyField(decision, form)) {
        m_error = dailyFieldBlocker(*blocked, form);
        if (decision != DailyDecision::keep) {
            const int at = int(m_pages.indexOf(*blocked));
            m_page = std::clamp(at, 0, std::max(0, int(m_pages.size()) - 1));
            m_editing.reset();
        } else if (*blocked == DailyField::confidence) {
            m_editing.reset();
            m_page = int(m_pages.size());
        } else {
            m_editing = *blocked;
        }
        stateChanged();
        co_return;
    }
    m_error.reset();
    m_busy = true;
    stateChanged();
    QPointer<DailyCardScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = *m_sessionId;
    const QString cardId = shown->id();
    try {
        const std::shared_ptr<SessionRepository> sessions = container->read(sessionRepositoryProvider);
        const std::shared_ptr<const qm::Clock> clock = container->read(clockProvider);
        co_await saveDailyDecision(*sessions, cardId, form, decision, sessionId, *clock);
        const std::optional<SoloSession> stored = co_await sessions->byId(sessionId);
        if (stored) {
            SoloSession::Changes changes;
            changes.status = SessionStatus::completed;
            changes.finishedAt = clock->now();
            const SoloSession finished = stored->copyWith(changes);
            co_await sessions->save(finished);
        }
        if (!self)
            co_return;
        co_await container->read(hapticServiceProvider)->finalReveal();
        if (!self)
            co_return;
        invalidateSessionData(*container, sessionId);
        container->invalidate(dueRecallProvider);
        container->invalidate(dueCheckInsProvider);
        m_busy = false;
        m_step = Step::done;
        stateChanged();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("save daily decision failed:") << qm::errorText(std::current_exception());
        if (!self)
            co_return;
        m_busy = false;
        m_error = kSaveFailed;
        stateChanged();
    }
}

// --- The body -----------------------------------------------------------------------------

void DailyCardScreen::stateChanged()
{
    refreshBody();
    emit changed();
}

void DailyCardScreen::refreshFlick()
{
    const bool gate = m_container->read(appSettingsProvider).flickToFlip && !Motion::reduced(this);
    m_flick->setEnabledFlicks(m_today.hasData() && !m_flipped && m_step == Step::card && recallDoneOrNone() && gate);
}

void DailyCardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshBody();
}

void DailyCardScreen::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && modifiers == Qt::AltModifier;
    if ((escape || altLeft) && !popAllowed()) {
        event->accept();
        run("close", [](DailyCardScreen& s) { return s.close(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* DailyCardScreen::buildStepView(const ThinkingCard& card)
{
    switch (m_step) {
    case Step::card:
        if (!m_recallDone && !m_flipped && m_recall) {
            auto* step = new RecallStep(*m_container, *m_recall, [this] {
                m_recallDone = true;
                stateChanged();
                refreshFlick();
            }, QStringLiteral("CONTINUE TO TODAY'S CARD"));
            return step;
        }
        return new DailyCardStep(*this, card, WindowSizeX::of(this) != WindowSize::compact);
    case Step::bridge: return new DailyBridgeStep(*this, card);
    case Step::decision: return new DailyDecisionStep(*this);
    case Step::done: return new DailyDoneView(*this, card);
    }
    return nullptr;
}

void DailyCardScreen::refreshBody()
{
    BodyKey key;
    const std::optional<ThinkingCard> shown = card();
    if (shown) {
        key.cardId = shown->id();
        switch (m_step) {
        case Step::card:
            key.kind = (!m_recallDone && !m_flipped && m_recall) ? 2 : 3;
            key.wide = WindowSizeX::of(this) != WindowSize::compact;
            break;
        case Step::bridge: key.kind = 4; break;
        case Step::decision: key.kind = 5; break;
        case Step::done: key.kind = 6; break;
        }
    } else {
        key.kind = (m_today.hasError() && !m_today.isLoading()) ? 1 : 0;
    }
    if (key == m_bodyKey)
        return;
    m_bodyKey = key;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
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
        if (m_pending && m_step != Step::done) {
            auto* bannerBox = new QWidget;
            auto* bannerColumn = new QVBoxLayout(bannerBox);
            bannerColumn->setContentsMargins(16, 8, 16, 4);
            auto* banner = new KitText(m_pending->label(), TextRoles::titleSmall(), ColorRoles::ink(), bannerBox);
            banner->setObjectName(QStringLiteral("daily_pending_banner"));
            bannerColumn->addWidget(banner);
            // In line with the step pages' column, which centres at 640 on wide windows.
            column->addWidget(new MaxWidthBox(bannerBox, 640 + 32, Qt::AlignTop | Qt::AlignHCenter, 1100));
        }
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
