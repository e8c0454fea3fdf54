#include "features/solo/controller/daily_flow.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/failure_texts.h"
#include "core/widgets/user_action.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/controller/solo_session_factory.h"

#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

using namespace std::chrono_literals;

bool asksForBasis(const ThinkingCard& card)
{
    return card.deck() == DeckId::build || card.deck() == DeckId::prove;
}

} // namespace

QString valueName(DailyFlow::Step step)
{
    switch (step) {
    case DailyFlow::Step::card: return QStringLiteral("card");
    case DailyFlow::Step::bridge: return QStringLiteral("bridge");
    case DailyFlow::Step::decision: return QStringLiteral("decision");
    case DailyFlow::Step::done: return QStringLiteral("done");
    }
    return {};
}

DailyFlow::DailyFlow(qm::ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container) {}

const qm::Clock& DailyFlow::clock() const
{
    return *m_container->read(clockProvider);
}

// --- What the screen watches -------------------------------------------------------------

void DailyFlow::setToday(std::optional<ThinkingCard> card)
{
    m_today = std::move(card);
}

void DailyFlow::offerRecall(const DueRecall& due)
{
    if (wantsRecall())
        m_recall = due;
}

std::optional<EvidenceGap> DailyFlow::nudge() const
{
    const std::optional<ThinkingCard> shown = card();
    return shown ? m_coach.nudgeFor(shown->id()) : std::nullopt;
}

std::optional<ThinkingCard> DailyFlow::card() const
{
    return m_pendingCard ? m_pendingCard : m_today;
}

bool DailyFlow::recallDoneOrNone() const
{
    if (m_recallDone || m_recall)
        return m_recallDone;
    const auto due = m_container->read(dueRecallProvider);
    const std::optional<DueRecall>* value = due.valueOrNull();
    return !(value && *value);
}

bool DailyFlow::mayLeaveFreely() const
{
    return m_step == Step::done || (m_step == Step::card && m_answer.trimmed().isEmpty());
}

void DailyFlow::finishRecall()
{
    m_recallDone = true;
    emit changed();
}

// --- The resume ----------------------------------------------------------------------------

QCoro::Task<> DailyFlow::resumePending()
{
    QPointer<DailyFlow> self(this);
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
    emit changed();
}

// --- The card step --------------------------------------------------------------------------

void DailyFlow::setAnswerText(const QString& text)
{
    if (m_answer == text)
        return;
    m_answer = text;
    clearError();
}

void DailyFlow::setBridgeText(const QString& text)
{
    if (m_bridge == text)
        return;
    m_bridge = text;
    clearError();
}

void DailyFlow::beginWrite()
{
    m_error.reset();
    m_busy = true;
    emit changed();
}

void DailyFlow::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    emit changed();
}

void DailyFlow::fail(const char* what, std::exception_ptr error)
{
    logActionFailure(QString::fromUtf8(what), error);
    showFailure();
}

void DailyFlow::showFailure()
{
    m_busy = false;
    m_error = FailureTexts::saveFailed();
    emit changed();
}

QCoro::Task<> DailyFlow::flip()
{
    const std::optional<ThinkingCard> shown = card();
    if (!shown || m_flipped)
        co_return;
    QPointer<DailyFlow> self(this);
    const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    if (shown->type() == CardType::wild)
        co_await haptics->wild();
    else
        co_await haptics->flip();
    if (!self)
        co_return;
    m_flipped = true;
    emit changed();
}

void DailyFlow::setBasis(const QString& basis)
{
    m_basis = basis;
    m_error.reset();
    emit changed();
}

QCoro::Task<> DailyFlow::save()
{
    const std::optional<ThinkingCard> shown = card();
    if (!shown || m_busy)
        co_return;
    const ThinkingCard card = *shown;
    const QString answer = m_answer.trimmed();
    if (answer.isEmpty()) {
        m_error = QStringLiteral("Write one line first.");
        emit changed();
        co_return;
    }
    if (asksForBasis(card) && m_basis.isEmpty()) {
        m_error = QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?");
        emit changed();
        co_return;
    }
    if (m_coach.check(card.id(), answer, card)) {
        m_error.reset();
        emit changed();
        co_return;
    }
    m_coach.send();
    beginWrite();

    QPointer<DailyFlow> self(this);
    qm::ProviderContainer* container = m_container;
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
        m_created.reset();
        m_storedAnswer.reset();
        m_busy = false;
        m_sessionId = sessionId;
        m_step = Step::bridge;
        emit changed();
    } catch (...) {
        if (self)
            fail("save daily answer", std::current_exception());
        co_return;
    }
    // The answer and its insight are stored: what follows is no part of the
    // save and never reports it as failed.
    co_await showWorkedExample(card);
}

QCoro::Task<> DailyFlow::showWorkedExample(ThinkingCard card)
{
    QPointer<DailyFlow> self(this);
    try {
        const std::shared_ptr<WorkedExampleFade> fade = m_container->read(workedExampleFadeProvider);
        const std::optional<bool> attempt = m_coach.takeAttempt(card.id());
        const std::optional<WorkedExample> example = co_await AnswerCoach::workedExample(fade, attempt, card.deck(), card.id());
        if (!self)
            co_return;
        m_workedExample = example;
        emit changed();
    } catch (...) {
        // A nicety: the bridge step goes on without the example.
        qDebug().noquote() << QStringLiteral("show worked example failed:") << qm::errorText(std::current_exception());
    }
}

// --- The bridge step and the way out ---------------------------------------------------------

QCoro::Task<> DailyFlow::saveBridge()
{
    const std::optional<ThinkingCard> shown = card();
    if (!m_sessionId || !shown || m_busy)
        co_return;
    if (const std::optional<QString> message = bridgeBlocker(m_bridge)) {
        m_error = message;
        emit changed();
        co_return;
    }
    beginWrite();
    QPointer<DailyFlow> self(this);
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
        emit changed();
    } catch (...) {
        if (self)
            fail("save daily bridge", std::current_exception());
    }
}

QCoro::Task<bool> DailyFlow::later()
{
    if (!m_sessionId || m_busy)
        co_return false;
    beginWrite();
    QPointer<DailyFlow> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = *m_sessionId;
    const DailyDraft draft{.decision = m_decision, .closure = closure(), .bridge = m_bridge};
    try {
        const std::shared_ptr<SessionRepository> sessions = container->read(sessionRepositoryProvider);
        co_await saveDailyDraft(*sessions, sessionId, draft, *container->read(clockProvider));
    } catch (...) {
        if (self)
            fail("save daily draft", std::current_exception());
        co_return false;
    }
    // Busy still: the screen goes home, and nothing starts from it meanwhile.
    co_return self != nullptr;
}

void DailyFlow::run(const char* what, std::function<QCoro::Task<>(DailyFlow&)> action)
{
    // The report runs only while the flow exists.
    startUserAction<DailyFlow>(this, QString::fromUtf8(what), std::move(action),
                               [this](const std::exception_ptr&) { showFailure(); });
}

// --- The decision pages ------------------------------------------------------------------------

QString DailyFlow::text(DailyField field) const
{
    return m_texts.value(field);
}

void DailyFlow::setText(DailyField field, const QString& text)
{
    if (m_texts.value(field) == text)
        return;
    m_texts[field] = text;
    clearError();
}

DailyClosure DailyFlow::closure() const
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

void DailyFlow::applyClosure(const DailyClosure& closure)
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

bool DailyFlow::onReview() const
{
    return m_decision == DailyDecision::keep && !m_editing && m_page >= m_pages.size();
}

std::optional<DailyField> DailyFlow::shownField() const
{
    if (!m_decision || onReview())
        return std::nullopt;
    if (m_editing)
        return m_editing;
    if (m_pages.isEmpty())
        return std::nullopt;
    return m_pages[std::clamp(m_page, 0, int(m_pages.size()) - 1)];
}

int DailyFlow::totalSteps() const
{
    return int(m_pages.size()) + (m_decision == DailyDecision::keep ? 1 : 0);
}

int DailyFlow::currentStep() const
{
    const int total = totalSteps();
    if (onReview() || m_editing)
        return total;
    if (total == 0)
        return 1;
    return std::clamp(m_page + 1, 1, total);
}

bool DailyFlow::isLastStep() const
{
    if (onReview())
        return true;
    if (m_decision == DailyDecision::keep || m_editing)
        return false;
    return m_page >= int(m_pages.size()) - 1;
}

std::optional<int> DailyFlow::reopenChipDays() const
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

void DailyFlow::choose(DailyDecision decision)
{
    if (m_busy)
        return;
    m_decision = decision;
    m_error.reset();
    enterPages(decision);
    emit changed();
}

void DailyFlow::enterPages(DailyDecision decision, bool resume)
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

void DailyFlow::next()
{
    if (!m_decision || m_busy)
        return;
    const DailyClosure form = closure();
    if (onReview()) {
        if (const std::optional<QString> message = dailyFieldBlocker(DailyField::confidence, form)) {
            m_error = message;
            emit changed();
            return;
        }
        run("save decision", [](DailyFlow& f) { return f.saveDecision(); });
        return;
    }
    if (const std::optional<DailyField> field = shownField()) {
        if (const std::optional<QString> message = dailyFieldBlocker(*field, form)) {
            m_error = message;
            emit changed();
            return;
        }
    }
    if (m_editing) {
        m_editing.reset();
        m_error.reset();
        m_page = int(m_pages.size());
        emit changed();
        return;
    }
    if (m_decision != DailyDecision::keep && m_page >= int(m_pages.size()) - 1) {
        run("save decision", [](DailyFlow& f) { return f.saveDecision(); });
        return;
    }
    m_error.reset();
    ++m_page;
    emit changed();
}

void DailyFlow::previous()
{
    if (m_busy)
        return;
    if (m_editing) {
        m_editing.reset();
        m_error.reset();
        emit changed();
        return;
    }
    if (m_page != 0) {
        m_error.reset();
        m_page = std::min(m_page, int(m_pages.size())) - 1;
        emit changed();
    }
}

bool DailyFlow::edit(DailyField field)
{
    if (m_busy)
        return true;
    if (field == DailyField::dueDate)
        return false;
    m_editing = field;
    m_error.reset();
    emit changed();
    return true;
}

void DailyFlow::setReopen(const qm::Instant& date)
{
    if (m_busy)
        return;
    m_reopenDate = date;
    m_error.reset();
    emit changed();
}

void DailyFlow::setDate(bool reopen, const QDate& day)
{
    if (m_busy)
        return;
    const qm::Instant midnight = qm::Instant::local(day.year(), day.month(), day.day());
    if (reopen)
        m_reopenDate = midnight;
    else
        m_dueDate = midnight;
    m_error.reset();
    emit changed();
}

void DailyFlow::setConfidence(int value)
{
    if (m_busy)
        return;
    m_confidence = value;
    m_error.reset();
    emit changed();
}

DailyFlow::DateRange DailyFlow::dateRange(bool reopen) const
{
    const qm::Instant now = clock().now();
    const QDate first = localDate(now - 24h);
    const QDate last = localDate(now + 365 * 24h);
    const std::optional<qm::Instant>& stored = reopen ? m_reopenDate : m_dueDate;
    // A draft resumed days later may hold a day before the first one: the
    // picker opens inside its range.
    const QDate initial = std::clamp(localDate(stored.value_or(now + 7 * 24h)), first, last);
    return {first, initial, last};
}

QDate DailyFlow::today() const
{
    return localDate(clock().now());
}

QCoro::Task<> DailyFlow::saveDecision()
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
        emit changed();
        co_return;
    }
    beginWrite();
    QPointer<DailyFlow> self(this);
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
        m_busy = false;
        m_step = Step::done;
        emit changed();
    } catch (...) {
        if (self)
            fail("save daily decision", std::current_exception());
    }
}

} // namespace qm
