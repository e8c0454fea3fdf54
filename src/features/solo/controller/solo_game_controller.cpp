/*
 * Loads one stored session into a SoloGameState and then carries out the player's actions on it.
 * An action takes a snapshot through playable, checks that the move is allowed, writes through the
 * session repository and hands publish a function that edits the state held at that moment. The
 * snapshot therefore decides what is stored, while publish decides what the stored result is
 * merged into. Session changes go through store, whose returned copy is what gets published, so
 * the state's session changes only after a write has succeeded.
 */
#include "features/solo/controller/solo_game_controller.h"

#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/solo/controller/session_thread.h"

// GCC 12 mishandles temporaries (braced and designated initialisers above
// all) inside co_await expressions: every awaited call here takes named
// values only.

namespace qm {
namespace {

using AsyncState = qm::AsyncValue<SoloGameState>;

// Fields not named here keep their defaults, so the state has no cards and therefore no current
// card. Phase error makes playable return nothing, which turns the actions that start from it into
// no-ops.
SoloGameState errorState(std::optional<SoloSession> session, const QString& message)
{
    return SoloGameState({.phase = SoloPhase::error, .session = std::move(session), .errorMessage = message});
}

} // namespace

SoloGameController::SoloGameController(QString sessionId) : m_sessionId(std::move(sessionId)) {}

QCoro::Task<SoloGameState> SoloGameController::build(qm::Ref& ref)
{
    co_return co_await load(ref);
}

// Takes the Ref by value so that the coroutine frame owns it across the awaits. The records are
// read in order: the session, then its cards, then the texts, and an early error return skips the
// later reads.
QCoro::Task<SoloGameState> SoloGameController::load(qm::Ref ref)
{
    const auto sessions = ref.read(sessionRepositoryProvider);
    const auto cards = ref.read(cardRepositoryProvider);

    const std::optional<SoloSession> session = co_await sessions->byId(m_sessionId);
    if (!session)
        co_return errorState(std::nullopt, QStringLiteral("Session not found. It may have been deleted."));

    // Ids that no deck holds any more are dropped; the state keeps the stored
    // positions apart from the resolved list.
    CardList resolved;
    // Walks the ids in stored order and keeps repeats, because SoloGameState later matches the
    // cards to the ids by walking both lists forward once. Sorting or deduplicating here would
    // break the positions.
    for (const QString& id : session->cardIds()) {
        if (auto card = cards->byId(id))
            resolved.append(std::move(*card));
    }
    // An empty list must not get past this point: nextCard relies on a playable state holding at
    // least one card. The session is kept in the error state, unlike when it was not found.
    if (resolved.isEmpty())
        co_return errorState(session, QStringLiteral("No cards were dealt for this session."));

    const QList<Answer> storedAnswers = co_await sessions->answersFor(m_sessionId);
    QHash<QString, QString> answers;
    // If two answers share a card id, the one listed later wins, since insert replaces the value.
    for (const Answer& answer : storedAnswers)
        answers.insert(answer.cardId(), answer.content());

    // Newest first, a later one replacing an earlier one of the same card id.
    // Reserved records other than the next action stay under their markers,
    // which never match a dealt card.
    const QList<Insight> storedInsights = co_await sessions->insightsFor(m_sessionId);
    QHash<QString, QString> insights;
    QSet<QString> pinned;
    for (const Insight& insight : storedInsights) {
        // Skipped before both inserts, so this record reaches neither the insight texts nor the
        // pinned ids.
        if (insight.cardId() == ReservedInsight::nextActionMarker)
            continue;
        insights.insert(insight.cardId(), insight.text());
        if (insight.pinned())
            pinned.insert(insight.cardId());
    }

    // Only completion is read back from the status. A session left at index 3 while answering
    // comes back in cardIntro at index 3, with its stored texts in place.
    co_return SoloGameState({
        .phase = session->status() == SessionStatus::completed ? SoloPhase::finished : SoloPhase::cardIntro,
        .session = session,
        .cards = std::move(resolved),
        .answers = std::move(answers),
        .insights = std::move(insights),
        .savedCardIds = {},
        .pinnedCardIds = std::move(pinned),
        .errorMessage = std::nullopt,
    });
}

// Returns a copy, so a caller can go on reading its snapshot after an await even if the notifier's
// state has been replaced since. Phase finished still counts as playable; actions that must not
// run then check for it themselves.
std::optional<SoloGameState> SoloGameController::playable() const
{
    if (!mounted())
        return std::nullopt;
    const AsyncState current = state();
    if (current.isLoading() || !current.hasData() || current.value().phase() == SoloPhase::error)
        return std::nullopt;
    return current.value();
}

// Calls the change before returning and does not keep it, which is why callers may capture their
// locals by reference. It tests the state anew because callers often arrive here after an await,
// when the controller may be unmounted or reloading.
void SoloGameController::publish(const std::function<SoloGameState(const SoloGameState&)>& change)
{
    if (!mounted())
        return;
    const AsyncState current = state();
    // A reload that started meanwhile brings in the stored records itself.
    if (current.isLoading() || !current.hasData())
        return;
    setState(AsyncState::data(change(current.value())));
}

// Takes the session by value so that it outlives the suspension in the coroutine frame. If save
// throws, nothing is returned and the caller never reaches its publish.
QCoro::Task<SoloSession> SoloGameController::store(SoloSession session)
{
    const auto sessions = ref().read(sessionRepositoryProvider);
    co_await sessions->save(session);
    co_return session;
}

QCoro::Task<> SoloGameController::reload()
{
    // The lambda is a plain function that passes the Ref on by value. The suspended work lives in
    // load's own frame, not in the lambda.
    return reloadFrom([this](qm::Ref access) { return load(std::move(access)); });
}

QCoro::Task<> SoloGameController::flipCard()
{
    // Held until the coroutine ends, because this is used again after the await. Each action that
    // publishes after a write begins the same way.
    auto self = keepAlive(this);
    const auto taken = playable();
    if (!taken || taken->phase() != SoloPhase::cardIntro || !taken->session())
        co_return;
    // Stays empty when the session is already active. copyWith reads an empty session as no
    // change, so the one publish below serves both cases.
    std::optional<SoloSession> stored;
    if (taken->session()->status() != SessionStatus::active) {
        const SoloSession active = taken->session()->copyWith({.status = SessionStatus::active});
        stored = co_await store(active);
    }
    publish([&stored](const SoloGameState& s) { return s.copyWith({.phase = SoloPhase::thinking, .session = stored}); });
}

void SoloGameController::startAnswering()
{
    const auto taken = playable();
    if (taken && taken->phase() == SoloPhase::thinking)
        publish([](const SoloGameState& s) { return s.copyWith({.phase = SoloPhase::answering}); });
}

// Changes the phase alone, so a draft typed so far stays in the answers and shows again when
// answering restarts.
void SoloGameController::cancelAnswering()
{
    const auto taken = playable();
    if (taken && taken->phase() == SoloPhase::answering)
        publish([](const SoloGameState& s) { return s.copyWith({.phase = SoloPhase::thinking}); });
}

// Keeps the text untrimmed, as typed. Copying the whole map from the snapshot loses nothing here,
// since there is no await between playable and publish; actions that await must edit the map
// inside publish instead.
void SoloGameController::draftAnswer(const QString& text)
{
    const auto taken = playable();
    const auto card = taken ? taken->currentCard() : std::nullopt;
    if (!card)
        return;
    auto answers = taken->answers();
    answers.insert(card->id(), text);
    publish([&answers](const SoloGameState& s) { return s.copyWith({.answers = answers}); });
}

void SoloGameController::draftInsight(const QString& text)
{
    const auto taken = playable();
    const auto card = taken ? taken->currentCard() : std::nullopt;
    if (!card)
        return;
    auto insights = taken->insights();
    insights.insert(card->id(), text);
    publish([&insights](const SoloGameState& s) { return s.copyWith({.insights = insights}); });
}

void SoloGameController::toggleSaveCard()
{
    const auto taken = playable();
    const auto card = taken ? taken->currentCard() : std::nullopt;
    if (!card)
        return;
    auto saved = taken->savedCardIds();
    // remove returns false when the id was absent, which makes this a toggle: a marked card loses
    // its mark, an unmarked one gains it.
    if (!saved.remove(card->id()))
        saved.insert(card->id());
    publish([&saved](const SoloGameState& s) { return s.copyWith({.savedCardIds = saved}); });
}

QCoro::Task<> SoloGameController::submitAnswer(QString text, QString basis)
{
    auto self = keepAlive(this);
    const auto taken = playable();
    const auto card = taken ? taken->currentCard() : std::nullopt;
    // A card exists only if taken does, so taken may be dereferenced once the first test has
    // passed.
    if (!card || (taken->phase() != SoloPhase::thinking && taken->phase() != SoloPhase::answering))
        co_return;
    // Fixed before the write, so the stored answer and the published entry belong to the same card
    // even if the current card changes meanwhile.
    const QString cardId = card->id();
    const QString content = text.trimmed();
    // A blank answer skips the write but still moves on to phase insight, with an empty text for
    // the card.
    if (!content.isEmpty()) {
        const auto sessions = ref().read(sessionRepositoryProvider);
        const Answer answer({
            .id = Answer::idFor(m_sessionId, cardId),
            .sessionId = m_sessionId,
            .cardId = cardId,
            .content = content,
            .createdAt = ref().read(clockProvider)->now(),
            .basis = basis,
        });
        co_await sessions->saveAnswer(answer);
    }
    // Starts from the answers in s, not in taken, so entries for other cards that changed during
    // the write survive. Only this card's entry is replaced, by the trimmed text.
    publish([&](const SoloGameState& s) {
        auto answers = s.answers();
        answers.insert(cardId, content);
        return s.copyWith({.phase = SoloPhase::insight, .answers = std::move(answers)});
    });
}

QCoro::Task<> SoloGameController::saveInsight(QString text, std::optional<bool> pinned)
{
    auto self = keepAlive(this);
    const auto taken = playable();
    const auto card = taken ? taken->currentCard() : std::nullopt;
    const QString content = text.trimmed();
    if (!card || content.isEmpty())
        co_return;
    const QString cardId = card->id();
    // An explicit true or false wins; without one the card's present mark is used. Passing false
    // is thus the way to unpin.
    const bool pin = pinned.value_or(taken->pinnedCardIds().contains(cardId));
    const auto sessions = ref().read(sessionRepositoryProvider);
    const Insight insight({
        .id = Insight::noteIdFor(m_sessionId, cardId),
        .sessionId = m_sessionId,
        .cardId = cardId,
        .text = content,
        .pinned = pin,
        .createdAt = ref().read(clockProvider)->now(),
    });
    co_await sessions->saveInsight(insight);
    // Text and pin mark are published together after the write. The remove branch is needed so
    // that an explicit false also clears a mark set earlier.
    publish([&](const SoloGameState& s) {
        auto insights = s.insights();
        insights.insert(cardId, content);
        auto pinnedIds = s.pinnedCardIds();
        if (pin)
            pinnedIds.insert(cardId);
        else
            pinnedIds.remove(cardId);
        return s.copyWith({.insights = std::move(insights), .pinnedCardIds = std::move(pinnedIds)});
    });
}

QCoro::Task<> SoloGameController::nextCard()
{
    auto self = keepAlive(this);
    const auto taken = playable();
    if (!taken || !taken->session() || taken->phase() == SoloPhase::finished)
        co_return;
    // Changes the held state but not taken, which still has the session and position from before
    // the move. The code below works from that snapshot.
    publish([](const SoloGameState& s) { return s.copyWith({.phase = SoloPhase::next}); });
    const SoloSession session = *taken->session();
    if (taken->isLastCard()) {
        co_await finish(session);
        co_return;
    }
    // value() cannot throw here: a playable state has cards, and with cards present isLastCard is
    // false only if a next position exists. With ids a, b, c and b unresolved, moving on from
    // position 0 stores 2, not 1.
    const int position = taken->nextCardPosition().value();
    const SoloSession moved = session.copyWith({.status = SessionStatus::active, .currentIndex = position});
    const SoloSession stored = co_await store(moved);
    publish([&stored](const SoloGameState& s) {
        return s.copyWith({.phase = SoloPhase::cardIntro, .session = stored});
    });
}

// Publishes phase thinking rather than cardIntro, so the earlier card comes back already turned
// over. On the first known card there is no position and nothing is written.
QCoro::Task<> SoloGameController::previousCard()
{
    auto self = keepAlive(this);
    const auto taken = playable();
    const auto position = taken && taken->session() ? taken->previousCardPosition() : std::nullopt;
    if (!position)
        co_return;
    const SoloSession moved = taken->session()->copyWith({.currentIndex = *position});
    const SoloSession stored = co_await store(moved);
    publish([&stored](const SoloGameState& s) {
        return s.copyWith({.phase = SoloPhase::thinking, .session = stored});
    });
}

QCoro::Task<> SoloGameController::setProblem(QString problem)
{
    auto self = keepAlive(this);
    const auto taken = playable();
    const QString trimmed = problem.trimmed();
    // Compares after trimming, so adding only outer spaces causes no write. An empty text is not
    // refused; it is stored if it differs from the present problem.
    if (!taken || !taken->session() || trimmed == taken->session()->problem())
        co_return;
    const SoloSession renamed = taken->session()->copyWith({.problem = trimmed});
    const SoloSession stored = co_await store(renamed);
    publish([&stored](const SoloGameState& s) { return s.copyWith({.session = stored}); });
}

QCoro::Task<> SoloGameController::finishSession()
{
    auto self = keepAlive(this);
    const auto taken = playable();
    if (!taken || !taken->session())
        co_return;
    const SoloSession session = *taken->session();
    co_await finish(session);
}

// Shared by nextCard on the last card and by finishSession. It takes no keepAlive of its own
// although it uses this after an await, so a caller must hold one and await the result, as both
// do.
QCoro::Task<> SoloGameController::finish(SoloSession session)
{
    const qm::Instant now = ref().read(clockProvider)->now();
    const SoloSession completed = session.copyWith({.status = SessionStatus::completed, .finishedAt = now});
    const SoloSession stored = co_await store(completed);
    publish([&stored](const SoloGameState& s) {
        return s.copyWith({.phase = SoloPhase::finished, .session = stored});
    });
}

QCoro::Task<> SoloGameController::pauseSession()
{
    auto self = keepAlive(this);
    const auto taken = playable();
    // A completed session is left alone, because storing it as active would undo its completion.
    if (!taken || !taken->session() || taken->session()->status() == SessionStatus::completed)
        co_return;
    const SoloSession paused = taken->session()->copyWith({.status = SessionStatus::active});
    co_await store(paused);
}

// Does not ask playable, so a line can be stored even while the state is loading or in error. The
// record id is built from the codec's marker and the session id, which gives each kind its own
// record within a session.
template <typename Codec>
QCoro::Task<> SoloGameController::saveThreadLine(QString text)
{
    auto self = keepAlive(this);
    const auto sessions = ref().read(sessionRepositoryProvider);
    const Insight record = ReservedRecords::record<Codec>(ReservedInsight::threadLineId(Codec::marker, m_sessionId),
                                                          m_sessionId, text, ref().read(clockProvider)->now());
    co_await sessions->saveInsight(record);
}

// The template body is visible only in this source file, so each codec used elsewhere needs its
// instantiation here. Without it the caller compiles but fails to link.
template QCoro::Task<> SoloGameController::saveThreadLine<AnchorLineCodec>(QString);
template QCoro::Task<> SoloGameController::saveThreadLine<ConnectLineCodec>(QString);
template QCoro::Task<> SoloGameController::saveThreadLine<ReframeLineCodec>(QString);

const qm::AsyncNotifierProviderFamily<SoloGameController, QString> soloGameControllerProvider(
    {.name = "soloGameControllerProvider"});

} // namespace qm
