/*
 * Runs one daily card from turning it over to the stored decision, through the steps card, bridge,
 * decision and done. Changes are made on a copy of DailyState that then replaces the published
 * one. A write sets busy, which turns other actions away, and then either moves the step on or
 * leaves it and shows an error. Saving the answer yields the session id that the bridge, the draft
 * and the decision all need; an unfinished daily brings its own id and enters at the bridge or the
 * decision.
 */
#include "features/solo/controller/daily_flow.h"

#include "core/services/action_failure.h"
#include "core/services/failure_texts.h"
#include "core/services/haptic_service.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/controller/solo_session_factory.h"

#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QDebug>

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

using namespace std::chrono_literals;

// Cards of these two decks cannot be saved without a basis tag; for the others save() stores an
// empty one.
bool asksForBasis(const ThinkingCard& card)
{
    return card.deck() == DeckId::build || card.deck() == DeckId::prove;
}

// Overwrites the whole form, blank values included, so a caller must pass a complete closure. It
// is the counterpart of DailyState::closure(): a field added to one has to be added to the other
// or it is lost on the way.
void applyClosure(DailyState& s, const DailyClosure& closure)
{
    s.texts[DailyField::counter] = closure.counter();
    s.texts[DailyField::nextStep] = closure.nextStep();
    s.texts[DailyField::metric] = closure.metric();
    s.texts[DailyField::reopenReason] = closure.reopenReason();
    s.texts[DailyField::killWhy] = closure.killWhy();
    s.texts[DailyField::parkCounter] = closure.parkCounter();
    s.texts[DailyField::aiRole] = closure.aiRole();
    s.dueDate = closure.dueDate();
    s.reopenDate = closure.reopenDate();
    s.confidence = closure.confidence();
}

// The decision's pages, the form first filled from the answer; a resumed
// park or kill opens on its first blocked page (else its last).
void enterPages(DailyState& s, DailyDecision decision, const qm::Instant& now, bool resume = false)
{
    s.editing.reset();
    // The prefill starts from the form as it stands, so text typed under another decision is
    // carried into it.
    const auto [filled, prefilledFields] = prefillDailyClosure(decision, s.closure(), s.answer, now);
    applyClosure(s, filled);
    s.prefilled.unite(prefilledFields);
    const DailyClosure form = s.closure();
    // The pages are worked out from the form after the prefill, so applyClosure has to run first.
    s.pages = dailyClosePages(decision, form);
    s.page = 0;
    if (resume && decision != DailyDecision::keep) {
        const std::optional<DailyField> blocked = firstBlockedDailyField(decision, form);
        const int at = blocked ? int(s.pages.indexOf(*blocked)) : -1;
        // With three pages and the second one blocked this gives page 1; with none blocked it
        // gives 2, the last. An empty list gives 0 instead of -1.
        s.page = at >= 0 ? at : std::max(0, int(s.pages.size()) - 1);
    }
}

} // namespace

QString valueName(DailyStep step)
{
    switch (step) {
    case DailyStep::card: return QStringLiteral("card");
    case DailyStep::bridge: return QStringLiteral("bridge");
    case DailyStep::decision: return QStringLiteral("decision");
    case DailyStep::done: return QStringLiteral("done");
    }
    // Reached only by a value outside the enum; leaving out a default case lets the compiler point
    // at a step that was forgotten.
    return {};
}

// --- The state ------------------------------------------------------------------------------

bool DailyState::mayLeaveFreely() const
{
    // An answer of nothing but blanks does not hold the player back; from the bridge step on,
    // leaving is no longer free until the decision is stored.
    return step == DailyStep::done || (step == DailyStep::card && answer.trimmed().isEmpty());
}

DailyClosure DailyState::closure() const
{
    DailyClosure::Fields f;
    f.counter = text(DailyField::counter);
    f.nextStep = text(DailyField::nextStep);
    f.dueDate = dueDate;
    f.metric = text(DailyField::metric);
    f.confidence = confidence;
    f.reopenReason = text(DailyField::reopenReason);
    f.reopenDate = reopenDate;
    f.killWhy = text(DailyField::killWhy);
    f.parkCounter = text(DailyField::parkCounter);
    f.aiRole = text(DailyField::aiRole);
    return DailyClosure(std::move(f));
}

bool DailyState::onReview() const
{
    // The review has no entry in pages: it is the position just past the last one, and only a keep
    // has it. With four pages, page 4 is the review.
    return decision == DailyDecision::keep && !editing && page >= pages.size();
}

std::optional<DailyField> DailyState::shownField() const
{
    if (!decision || onReview())
        return std::nullopt;
    if (editing)
        return editing;
    if (pages.isEmpty())
        return std::nullopt;
    // Park and kill have no review, so a page past the end still shows their last field.
    return pages[std::clamp(page, 0, int(pages.size()) - 1)];
}

int DailyState::totalSteps() const
{
    // The review counts as a step of its own: four pages make five steps for a keep and four for a
    // park or kill.
    return int(pages.size()) + (decision == DailyDecision::keep ? 1 : 0);
}

int DailyState::currentStep() const
{
    const int total = totalSteps();
    // Editing a single field stands at the last step, since next() returns from it to the review.
    if (onReview() || editing)
        return total;
    // Without pages the clamp below would get an upper bound under its lower one, which is
    // undefined behaviour.
    if (total == 0)
        return 1;
    return std::clamp(page + 1, 1, total);
}

bool DailyState::isLastStep() const
{
    if (onReview())
        return true;
    // A keep is finished only on its review, so its last page is not the last step, and neither is
    // a field being edited.
    if (decision == DailyDecision::keep || editing)
        return false;
    return page >= int(pages.size()) - 1;
}

// --- The flow -------------------------------------------------------------------------------

DailyFlow::DailyFlow(int) {}

// The Ref goes unused: nothing is watched here, so no other provider can rebuild the flow and wipe
// what the player typed.
DailyState DailyFlow::build(qm::Ref&)
{
    return DailyState{};
}

template <typename F>
void DailyFlow::update(F change)
{
    // Actions call this after an await, when the screen may be gone; the change is then dropped
    // without an error.
    if (!mounted())
        return;
    DailyState next = state();
    change(next);
    setState(std::move(next));
}

const qm::Clock& DailyFlow::clock() const
{
    return *ref().read(clockProvider);
}

std::optional<ThinkingCard> DailyFlow::card() const
{
    if (!mounted())
        return std::nullopt;
    // A resumed card comes before a turned one, and both before today's card. The card thus stays
    // the same when the day changes between turning it and saving the answer.
    if (std::optional<ThinkingCard> pending = state().pendingCard)
        return pending;
    if (std::optional<ThinkingCard> turned = state().turnedCard)
        return turned;
    const qm::AsyncValue<ThinkingCard> today = ref().read(dailyCardProvider);
    const ThinkingCard* loaded = today.valueOrNull();
    return loaded ? std::optional<ThinkingCard>(*loaded) : std::nullopt;
}

qm::Instant DailyFlow::day() const
{
    // The day the card was turned on wins over the current one, to match the card that card()
    // returns.
    return state().turnedDay.value_or(ref().read(localDayProvider));
}

bool DailyFlow::recallDoneOrNone() const
{
    const DailyState s = state();
    // Once a recall has been offered, only finishing it counts; what is due is no longer asked.
    if (s.recallDone || s.recall)
        return s.recallDone;
    const auto due = ref().read(dueRecallProvider);
    const std::optional<DueRecall>* value = due.valueOrNull();
    // The pointer is null while there is no value to read and the optional inside is empty when
    // nothing is due. Both count as no recall, so a slow or failed read does not hold up the daily
    // card.
    return !(value && *value);
}

void DailyFlow::offerRecall(const DueRecall& due)
{
    if (state().wantsRecall())
        update([&](DailyState& s) { s.recall = due; });
}

void DailyFlow::finishRecall()
{
    update([](DailyState& s) { s.recallDone = true; });
}

// --- The resume ----------------------------------------------------------------------------

QCoro::Task<> DailyFlow::resumePending()
{
    auto self = keepAlive(this);
    const qm::Ref access = ref();
    std::optional<PendingDaily> pending;
    try {
        pending = co_await access.readFuture(pendingDailyProvider);
    } catch (...) {
        // A failed read is logged and otherwise ends like having nothing to resume, with the state
        // untouched.
        qDebug().noquote() << QStringLiteral("resume daily: the unfinished daily could not be read:")
                           << qm::errorText(std::current_exception());
        co_return;
    }
    // Checked after the await, because the player may have saved an answer or started a write
    // meanwhile; resuming then would replace that work.
    if (!pending || !mounted() || state().sessionId || state().busy)
        co_return;
    const std::optional<ThinkingCard> card = access.read(cardRepositoryProvider)->byId(pending->cardId);
    if (!card)
        co_return;
    const qm::Instant now = clock().now();
    update([&](DailyState& s) {
        s.answer = pending->answer;
        // The stored line comes first, and the draft's typed line only fills in when there is
        // none.
        s.bridge = pending->bridge;
        if (s.bridge.trimmed().isEmpty())
            s.bridge = pending->draft ? pending->draft->bridge : QString();
        s.pending = pending;
        s.pendingCard = card;
        s.sessionId = pending->sessionId;
        s.flipped = true;
        // Makes recallDoneOrNone() true, so a resumed daily is not held up by a recall.
        s.recallDone = true;
        s.error.reset();
        // Decided by the stored line alone: one that exists only in the draft was never saved, so
        // the player goes back to the bridge step with it filled in.
        s.step = pending->bridge.trimmed().isEmpty() ? DailyStep::bridge : DailyStep::decision;
        if (pending->draft) {
            // The draft's form has to be in place before enterPages, which prefills from it and
            // looks for the first blocked page.
            applyClosure(s, pending->draft->closure);
            if (pending->draft->decision) {
                s.decision = pending->draft->decision;
                enterPages(s, *s.decision, now, true);
            }
        }
    });
}

// --- The card step --------------------------------------------------------------------------

void DailyFlow::setAnswerText(const QString& text)
{
    // A field that reports the same text again changes nothing, so an error just shown is not
    // wiped by it.
    if (state().answer != text)
        update([&](DailyState& s) {
            s.answer = text;
            s.error.reset();
        });
}

void DailyFlow::setBridgeText(const QString& text)
{
    if (state().bridge != text)
        update([&](DailyState& s) {
            s.bridge = text;
            s.error.reset();
        });
}

void DailyFlow::beginWrite()
{
    // Both changes go out in one state, so a watcher does not see the new write beside the old
    // error.
    update([](DailyState& s) {
        s.error.reset();
        s.busy = true;
    });
}

void DailyFlow::clearError()
{
    if (state().error)
        update([](DailyState& s) { s.error.reset(); });
}

void DailyFlow::fail(const char* what, std::exception_ptr error)
{
    logActionFailure(QString::fromUtf8(what), error);
    showFailure();
}

void DailyFlow::showFailure()
{
    // The step and the typed text are left alone and busy is released, so the same button can be
    // pressed again.
    update([](DailyState& s) {
        s.busy = false;
        s.error = FailureTexts::saveFailed();
    });
}

QCoro::Task<> DailyFlow::flip()
{
    auto self = keepAlive(this);
    const std::optional<ThinkingCard> shown = card();
    if (!shown || state().flipped)
        co_return;
    // Card and day are read before the haptic await, so both belong to the moment of the tap even
    // if midnight passes during it.
    const qm::Instant shownDay = day();
    const std::shared_ptr<HapticService> haptics = ref().read(hapticServiceProvider);
    if (shown->type() == CardType::wild)
        co_await haptics->wild();
    else
        co_await haptics->flip();
    update([&](DailyState& s) {
        s.flipped = true;
        // A resume may land while the haptics run; its card then stays in charge and no turned
        // card or day is recorded.
        if (!s.pendingCard) {
            s.turnedCard = shown;
            s.turnedDay = shownDay;
        }
    });
}

void DailyFlow::setBasis(const QString& basis)
{
    update([&](DailyState& s) {
        s.basis = basis;
        s.error.reset();
    });
}

QCoro::Task<> DailyFlow::save()
{
    auto self = keepAlive(this);
    const std::optional<ThinkingCard> shown = card();
    if (!shown || state().busy)
        co_return;
    const ThinkingCard card = *shown;
    const DailyState before = state();
    // The trimmed answer is what gets checked, titled and stored; the field itself keeps the text
    // as typed.
    const QString answer = before.answer.trimmed();
    if (answer.isEmpty()) {
        update([](DailyState& s) { s.error = QStringLiteral("Write one line first."); });
        co_return;
    }
    if (asksForBasis(card) && before.basis.isEmpty()) {
        update([](DailyState& s) { s.error = QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?"); });
        co_return;
    }
    DailyState checked = before;
    // The coach is asked on a copy of the state. If it holds the answer back, the changed coach is
    // still published, but without busy and without any write.
    const bool held = checked.coach.check(card.id(), answer, card).has_value();
    if (!held)
        checked.coach.send();
    checked.error.reset();
    checked.busy = !held;
    // Published before the first await, so a second press of SAVE finds busy set and returns.
    setState(checked);
    if (held)
        co_return;

    const qm::Ref access = ref();
    // A basis left in the state is not stored for a card that does not ask for one.
    const QString basis = asksForBasis(card) ? before.basis : QString();
    try {
        const std::shared_ptr<SessionRepository> sessions = access.read(sessionRepositoryProvider);
        const qm::Clock& clock = *access.read(clockProvider);
        // The title is built from the answer, so an answer edited between two tries changes it;
        // the session from the first try is then renamed below.
        const QString problem = dailySessionTitle(card.title(), answer);
        // A retry after a failed write goes on with the session the first
        // try made: one daily session however often SAVE is pressed.
        if (!m_created) {
            SoloSessionFactory::Options options;
            options.problem = problem;
            options.dailyCard = card;
            const std::shared_ptr<SoloSessionFactory> factory = access.read(soloSessionFactoryProvider);
            const SoloSession created = co_await factory->create(SoloMode::dailyThinking, std::move(options));
            if (!mounted())
                co_return;
            m_created = created;
        } else if (m_created->problem() != problem) {
            SoloSession::Changes changes;
            changes.problem = problem;
            const SoloSession renamed = m_created->copyWith(changes);
            co_await sessions->save(renamed);
            if (!mounted())
                co_return;
            m_created = renamed;
        }
        const QString sessionId = m_created->id();
        // The separator keeps text and tag apart: without it "ab" with "c" would equal "a" with
        // "bc". A retry with the same pair skips this write, while a changed answer or tag is
        // written again.
        if (m_storedAnswer != answer + QLatin1Char('\x1f') + basis) {
            // The id comes from the session and the card, so a retry writes under the same id
            // instead of adding a second answer.
            const Answer record({
                .id = Answer::idFor(sessionId, card.id()),
                .sessionId = sessionId,
                .cardId = card.id(),
                .content = answer,
                .createdAt = clock.now(),
                .basis = basis,
            });
            co_await sessions->saveAnswer(record);
            if (!mounted())
                co_return;
            // Set only after the write went through, so a failed one is tried again.
            m_storedAnswer = answer + QLatin1Char('\x1f') + basis;
        }
        // No note is kept of this write: it is the last one, so a retry always repeats it, under
        // the same id.
        const Insight insight({
            .id = Insight::noteIdFor(sessionId, card.id()),
            .sessionId = sessionId,
            .cardId = card.id(),
            .text = answer,
            .pinned = false,
            .createdAt = clock.now(),
        });
        co_await sessions->saveInsight(insight);
        if (!mounted())
            co_return;
        // What was remembered for a retry is dropped only when all the writes are through; after a
        // failure it must survive.
        m_created.reset();
        m_storedAnswer.reset();
        update([&](DailyState& s) {
            s.busy = false;
            // Set only now: until the answer and insight are stored, saveBridge() and later() find
            // no id and do nothing.
            s.sessionId = sessionId;
            s.step = DailyStep::bridge;
        });
    } catch (...) {
        if (!mounted())
            co_return;
        logActionFailure(QStringLiteral("save daily answer"), std::current_exception());
        update([&](DailyState& s) {
            // Nothing was sent: until a nudge has shown, the next press is
            // checked again, whatever the answer then says.
            if (!s.coach.wasNudged(card.id()))
                s.coach.retry(card.id());
            s.busy = false;
            s.error = FailureTexts::saveFailed();
        });
        co_return;
    }
    // The answer and its insight are stored: what follows is no part of the
    // save and never reports it as failed.
    co_await showWorkedExample(card);
}

QCoro::Task<> DailyFlow::showWorkedExample(ThinkingCard card)
{
    auto self = keepAlive(this);
    try {
        const std::shared_ptr<WorkedExampleFade> fade = ref().read(workedExampleFadeProvider);
        // The attempt is taken from a copy that is published before the await, so the coach's
        // change is in the state while the example loads.
        DailyState taken = state();
        const std::optional<bool> attempt = taken.coach.takeAttempt(card.id());
        setState(taken);
        const std::optional<WorkedExample> example = co_await AnswerCoach::workedExample(fade, attempt, card.deck(), card.id());
        // Goes into whatever state there is by then, so a bridge line typed while the example
        // loaded is kept.
        update([&](DailyState& s) { s.workedExample = example; });
    } catch (...) {
        // A nicety: the bridge step goes on without the example.
        qDebug().noquote() << QStringLiteral("show worked example failed:") << qm::errorText(std::current_exception());
    }
}

// --- The bridge step and the way out ---------------------------------------------------------

QCoro::Task<> DailyFlow::saveBridge()
{
    auto self = keepAlive(this);
    const std::optional<ThinkingCard> shown = card();
    const DailyState before = state();
    if (!before.sessionId || !shown || before.busy)
        co_return;
    // Checked before beginWrite(), so a refused line shows its message without the flow ever being
    // busy.
    if (const std::optional<QString> message = bridgeBlocker(before.bridge)) {
        update([&](DailyState& s) { s.error = message; });
        co_return;
    }
    beginWrite();
    const qm::Ref access = ref();
    const QString sessionId = *before.sessionId;
    // Typing is not blocked while busy, so the line is fixed here: what is stored is what was
    // checked.
    const QString line = before.bridge;
    const ThinkingCard card = *shown;
    try {
        const std::shared_ptr<SessionRepository> sessions = access.read(sessionRepositoryProvider);
        // The qualifier is needed, as the plain name would find this method instead of the free
        // function.
        co_await qm::saveBridge(*sessions, card, sessionId, line, *access.read(clockProvider));
        update([](DailyState& s) {
            s.busy = false;
            s.step = DailyStep::decision;
        });
    } catch (...) {
        if (mounted())
            fail("save daily bridge", std::current_exception());
    }
}

QCoro::Task<bool> DailyFlow::later()
{
    auto self = keepAlive(this);
    const DailyState before = state();
    if (!before.sessionId || before.busy)
        co_return false;
    beginWrite();
    const qm::Ref access = ref();
    const QString sessionId = *before.sessionId;
    // Nothing is checked here: a half-filled form and a bridge line that would be refused are kept
    // as they are.
    const DailyDraft draft{.decision = before.decision, .closure = before.closure(), .bridge = before.bridge};
    try {
        const std::shared_ptr<SessionRepository> sessions = access.read(sessionRepositoryProvider);
        co_await saveDailyDraft(*sessions, sessionId, draft, *access.read(clockProvider));
    } catch (...) {
        // The false keeps the player on the screen with the error showing; true is returned only
        // when the draft is stored and the flow still mounted.
        if (mounted())
            fail("save daily draft", std::current_exception());
        co_return false;
    }
    // Busy still: the screen goes home, and nothing starts from it meanwhile.
    co_return mounted();
}

// --- The decision pages ------------------------------------------------------------------------

void DailyFlow::setText(DailyField field, const QString& text)
{
    if (state().text(field) != text)
        update([&](DailyState& s) {
            s.texts[field] = text;
            s.error.reset();
        });
}

std::optional<int> DailyFlow::reopenChipDays() const
{
    const std::optional<qm::Instant> reopen = state().reopenDate;
    if (!reopen)
        return std::nullopt;
    // Whole days cut towards zero, plus one, read as the ceiling: a chip
    // tapped a moment ago (N days ahead to the microsecond) shows selected,
    // as does a day picked N days ahead.
    const auto micros = (*reopen - clock().now()).count();
    const std::int64_t day = std::chrono::duration_cast<std::chrono::microseconds>(24h).count();
    const std::int64_t whole = micros / day;
    // Seven days ahead, read one second later, is 6 whole days and a rest, so 7; exactly seven
    // days has no rest and stays 7. A day and a half in the past gives -1, which is the ceiling
    // too.
    return int(micros > whole * day ? whole + 1 : whole);
}

void DailyFlow::choose(DailyDecision decision)
{
    if (state().busy)
        return;
    const qm::Instant now = clock().now();
    update([&](DailyState& s) {
        s.decision = decision;
        s.error.reset();
        // Changing the decision starts again at its first page, since resume is left at false.
        enterPages(s, decision, now);
    });
}

QCoro::Task<> DailyFlow::next()
{
    auto self = keepAlive(this);
    const DailyState before = state();
    if (!before.decision || before.busy)
        co_return;
    const DailyClosure form = before.closure();
    if (before.onReview()) {
        // On the review only the confidence is checked; saveDecision() then goes over the rest of
        // the form.
        if (const std::optional<QString> message = dailyFieldBlocker(DailyField::confidence, form)) {
            update([&](DailyState& s) { s.error = message; });
            co_return;
        }
        co_await saveDecision();
        co_return;
    }
    // Covers both a page and a field opened for editing; a blocked one keeps its place and shows
    // its message.
    if (const std::optional<DailyField> field = before.shownField()) {
        if (const std::optional<QString> message = dailyFieldBlocker(*field, form)) {
            update([&](DailyState& s) { s.error = message; });
            co_return;
        }
    }
    if (before.editing) {
        update([](DailyState& s) {
            s.editing.reset();
            s.error.reset();
            // For a keep this position is the review, from which the edit was made.
            s.page = int(s.pages.size());
        });
        co_return;
    }
    // Park and kill save from their last page. A keep with four pages goes from page 3 to 4
    // instead, which is the review.
    if (before.decision != DailyDecision::keep && before.page >= int(before.pages.size()) - 1) {
        co_await saveDecision();
        co_return;
    }
    update([](DailyState& s) {
        s.error.reset();
        ++s.page;
    });
}

void DailyFlow::previous()
{
    const DailyState before = state();
    if (before.busy)
        return;
    // Going back from an edit leaves page as it was and does not undo the typed text.
    if (before.editing) {
        update([](DailyState& s) {
            s.editing.reset();
            s.error.reset();
        });
        return;
    }
    if (before.page != 0)
        update([](DailyState& s) {
            s.error.reset();
            // The position is cut to the end of the list before stepping back: with four pages,
            // both 4 and 6 lead to page 3, the last one.
            s.page = std::min(s.page, int(s.pages.size())) - 1;
        });
}

bool DailyFlow::edit(DailyField field)
{
    // True although nothing changes, as false is kept for the due date, the one field that is not
    // opened for editing here.
    if (state().busy)
        return true;
    if (field == DailyField::dueDate)
        return false;
    update([&](DailyState& s) {
        s.editing = field;
        s.error.reset();
    });
    return true;
}

void DailyFlow::setReopen(const qm::Instant& date)
{
    if (!state().busy)
        update([&](DailyState& s) {
            // Kept to the exact instant, unlike a picked day, which setDate() puts at midnight.
            s.reopenDate = date;
            s.error.reset();
        });
}

void DailyFlow::setDate(bool reopen, const QDate& day)
{
    if (state().busy)
        return;
    // Midnight in local time, so that localDate() gives back the day that was picked.
    const qm::Instant midnight = qm::Instant::local(day.year(), day.month(), day.day());
    update([&](DailyState& s) {
        (reopen ? s.reopenDate : s.dueDate) = midnight;
        s.error.reset();
    });
}

void DailyFlow::setConfidence(int value)
{
    if (!state().busy)
        update([&](DailyState& s) {
            s.confidence = value;
            s.error.reset();
        });
}

DailyFlow::DateRange DailyFlow::dateRange(bool reopen) const
{
    const qm::Instant now = clock().now();
    const QDate first = localDate(now - 24h);
    const QDate last = localDate(now + 365 * 24h);
    // The copy has to outlive stored, which is a reference into it.
    const DailyState s = state();
    const std::optional<qm::Instant>& stored = reopen ? s.reopenDate : s.dueDate;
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
    auto self = keepAlive(this);
    const std::optional<ThinkingCard> shown = card();
    const DailyState before = state();
    if (!before.sessionId || !before.decision || !shown || before.busy)
        co_return;
    const DailyDecision decision = *before.decision;
    const DailyClosure form = before.closure();
    // next() checks only the field on screen, so the whole form is checked here before anything is
    // written.
    if (const std::optional<DailyField> blocked = firstBlockedDailyField(decision, form)) {
        update([&](DailyState& s) {
            s.error = dailyFieldBlocker(*blocked, form);
            if (decision != DailyDecision::keep) {
                const int at = int(s.pages.indexOf(*blocked));
                // A field without a page gives -1, which the clamp turns into the first page.
                s.page = std::clamp(at, 0, std::max(0, int(s.pages.size()) - 1));
                s.editing.reset();
            } else if (*blocked == DailyField::confidence) {
                // A keep asks for its confidence on the review, so the player is sent there; other
                // blocked fields are opened for editing.
                s.editing.reset();
                s.page = int(s.pages.size());
            } else {
                s.editing = *blocked;
            }
        });
        co_return;
    }
    beginWrite();
    const qm::Ref access = ref();
    const QString sessionId = *before.sessionId;
    const QString cardId = shown->id();
    try {
        const std::shared_ptr<SessionRepository> sessions = access.read(sessionRepositoryProvider);
        const std::shared_ptr<const qm::Clock> clock = access.read(clockProvider);
        // The decision is stored before the session is marked completed. If this write fails, the
        // session is not completed and the step stays, so the player can press again.
        co_await saveDailyDecision(*sessions, cardId, form, decision, sessionId, *clock);
        const std::optional<SoloSession> stored = co_await sessions->byId(sessionId);
        // The session is read afresh, so the changes go onto what is stored now. When none is
        // found, completing it is skipped and the flow still reaches done.
        if (stored) {
            SoloSession::Changes changes;
            changes.status = SessionStatus::completed;
            changes.finishedAt = clock->now();
            const SoloSession finished = stored->copyWith(changes);
            co_await sessions->save(finished);
        }
        if (!mounted())
            co_return;
        co_await access.read(hapticServiceProvider)->finalReveal();
        update([](DailyState& s) {
            s.busy = false;
            s.step = DailyStep::done;
        });
    } catch (...) {
        if (mounted())
            fail("save daily decision", std::current_exception());
    }
}

// The int only tells instances apart, as the constructor ignores it. With autoDispose the state
// goes once nobody watches it, so unfinished work survives only in what was stored, such as the
// draft from later().
const qm::NotifierProviderFamily<DailyFlow, int> dailyFlowProvider({.name = "dailyFlowProvider", .autoDispose = true});

} // namespace qm
