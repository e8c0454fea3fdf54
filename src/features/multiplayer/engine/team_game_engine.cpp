#include "features/multiplayer/engine/team_game_engine.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/engine/session_phase_machine.h"
#include "features/multiplayer/engine/team_canvas_controller.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/realtime/session_gateway.h"
#include "features/multiplayer/widgets/team_timer.h"

#include "qm/errors.h"

#include <QDebug>

#include <algorithm>

namespace qm {

namespace {

template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

QCoro::Task<QList<Reaction>> noReactions()
{
    co_return QList<Reaction>();
}

bool isAnsweringPhase(SessionPhase phase)
{
    return phase == SessionPhase::thinking || phase == SessionPhase::answering;
}

bool opensAnswers(SessionPhase phase)
{
    return isAnsweringPhase(phase) || phase == SessionPhase::waiting;
}

std::optional<QString> cardIdOf(const std::optional<SessionCard>& card)
{
    return card ? std::optional<QString>(card->id()) : std::nullopt;
}

TeamGameError errorOf(std::exception_ptr failure)
{
    return TeamGameError(std::move(failure));
}

// The once-keys of the host steps: dealing the card of a round, and opening
// the thinking phase of a dealt card.
QString dealKey(int round)
{
    return QStringLiteral("deal:round") + QString::number(round);
}

QString thinkingKey(const QString& sessionCardId)
{
    return QStringLiteral("thinking:") + sessionCardId;
}

} // namespace

TeamGameEngine::TeamGameEngine(QString sessionId) : m_sessionId(std::move(sessionId)) {}

TeamGameEngine::~TeamGameEngine()
{
    teardown();
}

// ---------------------------------------------------------------- life cycle

QCoro::Task<TeamGameState> TeamGameEngine::build(qm::Ref& ref)
{
    auto self = keepAlive(this);
    // A rebuild (after an invalidation) starts from nothing, like a new engine;
    // a reload or a timer start of the earlier build may still be waiting for
    // the server, and its generation tells it that it has lost.
    ++m_generation;
    m_disposed = false;
    m_reloads.reset();
    m_timerStarting = false;
    m_channel.reset();
    m_watchedRoomId.reset();
    m_registeredCardIds.clear();
    m_spineKeys.clear();
    m_timerStartedCardIds.clear();
    m_clock = SharedClock::idle();
    m_runningDeadline.reset();
    m_submitting = false;
    m_scheduler = &ref.scheduler();
    ref.onDispose([this] { teardown(); });
    m_timer = std::make_unique<SessionTimer>(
        *m_scheduler, [this](std::chrono::milliseconds) { onTimerTick(); }, [this] { onTimerExpired(); });

    const TeamGameState start(m_sessionId, currentUserId());
    TeamGameState first = start;
    std::function<void()> step;
    try {
        Loaded loaded = co_await load(start);
        first = std::move(loaded.state);
        step = std::move(loaded.step);
    } catch (...) {
        qDebug().noquote() << "load team session failed:" << qm::errorText(std::current_exception());
        first = start.copyWith({.error = errorOf(std::current_exception())});
    }
    openChannel(first);
    // The state is published when the build returns; the step is queued
    // behind it, so that it finds the state it was decided on.
    queueStep(std::move(step));
    co_return first;
}

void TeamGameEngine::teardown()
{
    m_disposed = true;
    ++m_generation;
    if (m_timer) {
        m_timer->dispose();
        m_timer.reset();
    }
    m_refreshSubscription.cancel();
    m_connectionSubscription.cancel();
    m_teamNotesSubscription.cancel();
    m_presenceSubscription.cancel();
    m_queuedSteps.clear();
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
    }
    m_reloads.reset();
}

std::optional<TeamGameState> TeamGameEngine::published() const
{
    if (m_disposed || !mounted())
        return std::nullopt;
    const qm::AsyncValue<TeamGameState> value = state();
    if (value.isLoading() || !value.hasData())
        return std::nullopt;
    return value.value();
}

void TeamGameEngine::publish(const TeamGameState& next)
{
    if (m_disposed || !mounted())
        return;
    setState(qm::AsyncValue<TeamGameState>::data(next));
}

QString TeamGameEngine::currentUserId() const
{
    const qm::AsyncValue<std::optional<AuthUser>> user = ref().read(currentUserProvider);
    if (const auto* signedIn = user.valueOrNull(); signedIn && *signedIn)
        return (*signedIn)->id();
    if (const std::optional<AuthUser> current = ref().read(authRepositoryProvider)->currentUser())
        return current->id();
    return {};
}

// Services are read at each use, without depending on them. These are plain
// functions so that no temporary of a read lives in a coroutine frame (GCC
// 12 destroys such temporaries too early).
std::shared_ptr<SessionGateway> TeamGameEngine::sessionGateway() const
{
    return ref().read(sessionGatewayProvider);
}

std::shared_ptr<TeamSessionRepository> TeamGameEngine::sessionRepository() const
{
    return ref().read(teamSessionRepositoryProvider);
}

std::shared_ptr<RoomRepository> TeamGameEngine::roomRepository() const
{
    return ref().read(roomRepositoryProvider);
}

const qm::Clock& TeamGameEngine::deviceClock() const
{
    return *ref().read(clockProvider);
}

SessionPhase TeamGameEngine::phaseOf(const TeamGameState& state) const
{
    return state.session() ? state.session()->phase() : SessionPhase::idle;
}

void TeamGameEngine::openChannel(const TeamGameState& state)
{
    if (m_disposed || m_channel)
        return;
    m_channel = std::make_unique<SessionChannel>(ref().read(realtimeRepositoryProvider), m_sessionId, *m_scheduler);
    if (state.session())
        watchRoomOnce(state.session()->roomId());
    m_refreshSubscription = m_channel->refreshes().listen([this](const RefreshCause&) { refresh(); });
    m_connectionSubscription = m_channel->connectionStates().listen([this](const ConnState& s) { onConnectionState(s); });
    // Notes and presence change what a member sees at once (a dissent, who
    // is here), so they skip the debounce.
    const std::shared_ptr<SessionGateway> gateway = sessionGateway();
    m_teamNotesSubscription = gateway->sessionTableEvents(m_sessionId, QStringLiteral("team_notes"))
                                  .listen([this](const qm::Json&) { refresh(); }, [](std::exception_ptr) {});
    m_presenceSubscription = gateway->sessionTableEvents(m_sessionId, QStringLiteral("presence"))
                                 .listen([this](const qm::Json&) { refresh(); }, [](std::exception_ptr) {});
    m_channel->start();
}

void TeamGameEngine::onConnectionState(ConnState connection)
{
    const std::optional<TeamGameState> current = published();
    if (current && current->connection() != connection)
        publish(current->copyWith({.connection = connection}));
}

void TeamGameEngine::watchRoomOnce(const QString& roomId)
{
    if (roomId.isEmpty() || m_watchedRoomId == roomId || !m_channel)
        return;
    m_watchedRoomId = roomId;
    m_channel->watchRoom(roomId);
}

void TeamGameEngine::registerCards(const QList<SessionCard>& cards)
{
    const std::shared_ptr<SessionGateway> gateway = sessionGateway();
    for (const SessionCard& card : cards) {
        if (m_registeredCardIds.contains(card.id()))
            continue;
        m_registeredCardIds.insert(card.id());
        gateway->registerCard(card.id(), m_sessionId);
    }
}

// ---------------------------------------------------------------- the reload

QCoro::Task<TeamGameEngine::Loaded> TeamGameEngine::load(TeamGameState from)
{
    auto self = keepAlive(this);
    const std::uint64_t generation = m_generation;
    const std::shared_ptr<SessionGateway> gateway = sessionGateway();
    const std::optional<SessionRestore> restore = co_await gateway->sessionState(m_sessionId);
    if (!isCurrent(generation))
        co_return Loaded{from, {}};
    const ConnState connection = m_channel ? m_channel->lastConnection() : from.connection();
    if (!restore) {
        co_return Loaded{from.copyWith({.connection = connection, .error = TeamGameError::of(SessionMissingError())}), {}};
    }

    const QString userId = from.myUserId().isEmpty() ? currentUserId() : from.myUserId();
    const std::optional<SessionCard> card = restore->currentCard();
    watchRoomOnce(restore->session.roomId());
    registerCards(restore->sessionCards);
    if (card && m_channel)
        m_channel->watchCards();

    QList<TeamAnswer> cardAnswers;
    if (card) {
        for (const TeamAnswer& answer : restore->answers) {
            if (answer.sessionCardId() == card->id())
                cardAnswers.append(answer);
        }
    }
    std::optional<TeamAnswer> mine;
    QList<TeamAnswer> revealed;
    for (const TeamAnswer& answer : cardAnswers) {
        if (answer.userId() == userId)
            mine = answer;
        if (answer.isRevealed())
            revealed.append(answer);
    }
    if (card)
        revealed = revealOrder(revealed, card->id());
    if (mine)
        m_submitting = false;

    std::optional<QString> myVote;
    std::optional<Decision> myFinal;
    for (const Vote& vote : restore->votes) {
        if (vote.userId() != userId)
            continue;
        if (vote.type() == VoteType::insight && card && vote.sessionCardId() == card->id())
            myVote = vote.targetId();
        else if (vote.type() == VoteType::finalDecision)
            myFinal = fromWireName<Decision>(vote.targetId());
    }

    const SessionPhase phase = restore->session.phase();
    // The secondary reads go out together (tasks start at once): a reload
    // waits for one round trip after the state's, not for one per read.
    // None of them fails: each falls back on its own.
    QCoro::Task<VoteOutcome> insightAsked = tally(phase, card, VoteType::insight, from.insightVote());
    QCoro::Task<VoteOutcome> finalAsked = tally(phase, std::nullopt, VoteType::finalDecision, from.finalVote());
    const bool wantsReactions = card && card->isRevealed();
    QCoro::Task<QList<Reaction>> reactionsAsked = wantsReactions ? reactionsOrEmpty(card->id()) : noReactions();
    QCoro::Task<TeamNotes> notesAsked = teamNotesOr(from.teamNotes());
    VoteOutcome insightVote = co_await std::move(insightAsked);
    VoteOutcome finalVote = co_await std::move(finalAsked);
    const QList<Reaction> reactions = co_await std::move(reactionsAsked);
    const TeamNotes notes = co_await std::move(notesAsked);
    // While a round is open the server shows who has voted, not the counts.
    const auto ballotsOf = [&](VoteType type) {
        return static_cast<int>(std::count_if(restore->votes.cbegin(), restore->votes.cend(), [&](const Vote& vote) {
            return vote.type() == type && (type != VoteType::insight || (card && vote.sessionCardId() == card->id()));
        }));
    };
    if (phase == SessionPhase::voting && insightVote.counts().empty())
        insightVote = VoteOutcome::sealed(ballotsOf(VoteType::insight));
    if (phase == SessionPhase::finalVote && finalVote.counts().empty())
        finalVote = VoteOutcome::sealed(ballotsOf(VoteType::finalDecision));
    if (!isCurrent(generation))
        co_return Loaded{from, {}};

    TeamGameState::Fields next = from.fields();
    next.session = restore->session;
    next.members = buildMembers(restore->members, revealed, mine, userId);
    next.sessionCards = restore->sessionCards;
    next.card = card;
    next.myUserId = userId;
    next.myAnswer = mine;
    if (mine || !m_submitting)
        next.pendingAnswer.reset();
    next.revealedAnswers = revealed;
    next.reactions = reactions;
    next.submittedCount = restore->submittedCount;
    next.expectedCount = restore->expectedCount;
    next.insightVote = insightVote;
    next.finalVote = finalVote;
    next.myVoteTargetId = myVote;
    next.myFinalDecision = myFinal;
    next.reactionsMuted = restore->reactionsMuted;
    next.teamNotes = notes;
    next.connection = m_channel ? m_channel->lastConnection() : from.connection();
    next.error.reset();
    if (cardIdOf(from.card()) != cardIdOf(card))
        next.draftAnswer.clear();

    TeamGameState synced = syncTimer(TeamGameState(std::move(next)), restore->timer);
    std::function<void()> step = driveSpine(synced);
    co_return Loaded{std::move(synced), std::move(step)};
}

QList<SessionMember> TeamGameEngine::buildMembers(const QList<RoomMember>& members, const QList<TeamAnswer>& revealed,
                                                  const std::optional<TeamAnswer>& mine, const QString& userId) const
{
    QSet<QString> submitted;
    for (const TeamAnswer& answer : revealed)
        submitted.insert(answer.userId());
    if (mine)
        submitted.insert(userId);
    QList<SessionMember> result;
    for (const RoomMember& member : members)
        result.append(SessionMember{member, submitted.contains(member.userId())});
    return result;
}

QCoro::Task<VoteOutcome> TeamGameEngine::tally(SessionPhase phase, std::optional<SessionCard> card, VoteType type,
                                               VoteOutcome previous)
{
    bool wanted = false;
    if (type == VoteType::insight)
        wanted = card && (phase == SessionPhase::voteResult || phase == SessionPhase::canvasUpdate ||
                          phase == SessionPhase::nextCard);
    else if (type == VoteType::finalDecision)
        // Also while the final vote runs: the waiting count and the minority
        // box read it before the summary.
        wanted = phase == SessionPhase::finalVote || phase == SessionPhase::summary || phase == SessionPhase::completed;
    if (!wanted)
        co_return VoteOutcome::empty();
    try {
        const std::optional<QString> cardId = card ? std::optional<QString>(card->id()) : std::nullopt;
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        const std::map<QString, int> counts = co_await repository->voteTally(m_sessionId, cardId, type);
        co_return VoteOutcome::fromTally(counts);
    } catch (...) {
        qDebug().noquote() << "load vote tally failed:" << qm::errorText(std::current_exception());
        co_return previous;
    }
}

QCoro::Task<QList<Reaction>> TeamGameEngine::reactionsOrEmpty(QString sessionCardId)
{
    try {
        const std::shared_ptr<SessionGateway> service = sessionGateway();
        co_return co_await service->reactions(sessionCardId);
    } catch (...) {
        qDebug().noquote() << "load reactions failed:" << qm::errorText(std::current_exception());
        co_return QList<Reaction>();
    }
}

QCoro::Task<TeamNotes> TeamGameEngine::teamNotesOr(TeamNotes previous)
{
    try {
        const std::shared_ptr<SessionGateway> service = sessionGateway();
        co_return co_await service->teamNotes(m_sessionId);
    } catch (...) {
        qDebug().noquote() << "load team notes failed:" << qm::errorText(std::current_exception());
        co_return previous;
    }
}

QCoro::Task<> TeamGameEngine::refresh()
{
    auto self = keepAlive(this);
    if (m_disposed)
        co_return;
    co_await m_reloads.run();
}

QCoro::Task<> TeamGameEngine::doRefresh(std::uint64_t generation)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> begin = isCurrent(generation) ? published() : std::nullopt;
    if (begin) {
        std::optional<Loaded> loaded;
        std::exception_ptr failure;
        try {
            loaded = co_await load(*begin);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<TeamGameState> now = isCurrent(generation) ? published() : std::nullopt;
        if (now) {
            if (failure) {
                qDebug().noquote() << "reload team session failed:" << qm::errorText(failure);
                publish(now->copyWith({.error = errorOf(failure)}));
            } else {
                // What only this client sets may have changed while the
                // server answered; the newer value wins over the reload's.
                TeamGameState::Fields merged = loaded->state.fields();
                const TeamGameState::Fields& b = begin->fields();
                const TeamGameState::Fields& n = now->fields();
                if (n.isBusy != b.isBusy)
                    merged.isBusy = n.isBusy;
                // Text typed meanwhile belongs to the card it was typed on.
                if (n.draftAnswer != b.draftAnswer && cardIdOf(merged.card) == cardIdOf(n.card))
                    merged.draftAnswer = n.draftAnswer;
                if (n.pendingAnswer != b.pendingAnswer)
                    merged.pendingAnswer = n.pendingAnswer;
                if (n.pinnedAnswerIds != b.pinnedAnswerIds)
                    merged.pinnedAnswerIds = n.pinnedAnswerIds;
                if (n.opportunity != b.opportunity)
                    merged.opportunity = n.opportunity;
                // An action refused or failed meanwhile keeps its error until
                // a reload that begins after it.
                if (n.error != b.error)
                    merged.error = n.error;
                publish(TeamGameState(std::move(merged)));
                queueStep(std::move(loaded->step));
            }
        }
    }
}

// ---------------------------------------------------------------- timer

std::chrono::milliseconds TeamGameEngine::windowFor(const std::optional<SessionCard>& card) const
{
    if (!card)
        return kDefaultWindow;
    try {
        const std::optional<ThinkingCard> content = ref().read(cardRepositoryProvider)->byId(card->cardId());
        if (content && content->timerSeconds() > 0)
            return std::chrono::seconds(content->timerSeconds());
    } catch (...) {
        qDebug().noquote() << "look up card failed:" << qm::errorText(std::current_exception());
    }
    return kDefaultWindow;
}

std::optional<std::chrono::milliseconds> TeamGameEngine::hostWindowFor(const TeamGameState& state) const
{
    if (state.session()) {
        try {
            const std::optional<TeamTimer> chosen =
                TeamTimerX::stored(*ref().read(preferencesProvider), state.session()->roomId());
            if (chosen)
                return TeamTimerX::duration(*chosen);
        } catch (...) {
            qDebug().noquote() << "read room timer failed:" << qm::errorText(std::current_exception());
        }
    }
    return windowFor(state.card());
}

TeamGameState TeamGameEngine::syncTimer(const TeamGameState& state, const SharedClock& clock)
{
    if (!m_timer)
        return state;
    m_clock = clock;
    const qm::Clock& device = deviceClock();
    const bool answering = state.card() && isAnsweringPhase(phaseOf(state));
    const bool expired = clock.deadlineAt() && !clock.paused() && clock.hasExpired(device);
    const bool running = clock.deadlineAt() && !expired;
    const std::chrono::milliseconds window = windowFor(state.card());

    if (expired && answering &&
        (!state.isHost() || m_timerStartedCardIds.contains(state.card()->id()))) {
        m_timer->stop();
        m_runningDeadline.reset();
        return state.copyWith({.timerRemaining = std::chrono::milliseconds(0),
                               .timerTotal = window,
                               .isTimerPaused = false,
                               .timerAdvisoryExpired = true});
    }
    if (running) {
        if (clock.paused()) {
            m_timer->stop();
            m_runningDeadline.reset();
        } else if (!m_timer->isRunning() || m_runningDeadline != clock.deadlineAt()) {
            m_timer->start(clock.remaining(device));
            m_runningDeadline = clock.deadlineAt();
        }
        return state.copyWith({.timerRemaining = clock.remaining(device),
                               .timerTotal = window,
                               .isTimerPaused = clock.paused(),
                               .timerAdvisoryExpired = false});
    }
    m_timer->stop();
    m_runningDeadline.reset();
    // At every reload that finds no deadline, so that a failed start is made
    // good by the next one; never while a start (with the reload that brings
    // its deadline) is still under way.
    if (state.isHost() && answering && !m_timerStarting) {
        const std::optional<std::chrono::milliseconds> hostWindow = hostWindowFor(state);
        const int seconds = hostWindow ? static_cast<int>(std::chrono::floor<std::chrono::seconds>(*hostWindow).count()) : 0;
        if (seconds > 0)
            startTimerFor(state.card()->id(), seconds);
    }
    return state.copyWith({.isTimerPaused = false, .timerAdvisoryExpired = false, .clearTimer = true});
}

void TeamGameEngine::onTimerTick()
{
    const std::optional<TeamGameState> current = published();
    if (!current)
        return;
    const qm::Clock& device = deviceClock();
    publish(current->copyWith({.timerRemaining = m_clock.remaining(device), .isTimerPaused = m_clock.paused()}));
}

void TeamGameEngine::onTimerExpired()
{
    const std::optional<TeamGameState> current = published();
    if (!current)
        return;
    const qm::Clock& device = deviceClock();
    if (m_clock.hasExpired(device)) {
        publish(current->copyWith(
            {.timerRemaining = std::chrono::milliseconds(0), .isTimerPaused = false, .timerAdvisoryExpired = true}));
        return;
    }
    // The local count ran ahead of the server's clock.
    if (m_timer && !m_clock.paused() && m_clock.deadlineAt()) {
        m_timer->start(m_clock.remaining(device));
        m_runningDeadline = m_clock.deadlineAt();
    }
    publish(current->copyWith({.timerRemaining = m_clock.remaining(device)}));
}

// ---------------------------------------------------------------- host steps

std::function<void()> TeamGameEngine::driveSpine(const TeamGameState& state)
{
    if (m_disposed || !state.isHost())
        return {};
    const SessionPhase phase = phaseOf(state);
    const auto once = [this](const QString& key) {
        if (m_spineKeys.contains(key))
            return false;
        m_spineKeys.insert(key);
        return true;
    };
    if (phase == SessionPhase::problemSetup && !state.card()) {
        if (once(dealKey(0)))
            return [this] { drawCard(); };
    } else if (phase == SessionPhase::cardIntro && state.card()) {
        if (once(thinkingKey(state.card()->id())))
            return [this] { advanceTo(SessionPhase::thinking); };
    } else if (phase == SessionPhase::nextCard && !state.isLastCard()) {
        // The team canvas's CONTINUE ends in nextCard: the next card is dealt
        // once per round.
        const int round = state.session()->currentRound() + 1;
        if (once(dealKey(round)))
            return [this] { drawCard(); };
    }
    return {};
}

void TeamGameEngine::queueStep(std::function<void()> step)
{
    if (!step || m_disposed || !m_scheduler)
        return;
    std::erase_if(m_queuedSteps, [](const qm::TimerHandle& handle) { return !handle.isActive(); });
    m_queuedSteps.push_back(m_scheduler->after(std::chrono::milliseconds(0), [this, step = std::move(step)] {
        if (!m_disposed)
            step();
    }));
}

// ---------------------------------------------------------------- guarded runs

QCoro::Task<> TeamGameEngine::guarded(Request request)
{
    return guardedThen(std::move(request), OnSuccess());
}

QCoro::Task<> TeamGameEngine::guardedThen(Request request, OnSuccess onSuccess)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> before = published();
    if (!before)
        co_return;
    publish(before->copyWith({.isBusy = true, .clearError = true}));
    std::exception_ptr failure;
    try {
        co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<TeamGameState> now = published();
    if (!now)
        co_return;
    if (failure) {
        qDebug().noquote() << "team action failed:" << qm::errorText(failure);
        publish(now->copyWith({.error = errorOf(failure), .isBusy = false}));
        co_return;
    }
    const TeamGameState done = onSuccess ? onSuccess(*now) : *now;
    publish(done.copyWith({.isBusy = false}));
    co_await refresh();
}

void TeamGameEngine::refuse(const QString& action, SessionPhase phase)
{
    if (const std::optional<TeamGameState> current = published())
        publish(current->copyWith({.error = TeamGameError::of(OutOfPhaseError(action, phase))}));
}

// ---------------------------------------------------------------- host actions

QCoro::Task<> TeamGameEngine::advanceTo(SessionPhase target)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost())
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (target == phase || !SessionPhaseMachine::canAdvanceTo(phase, target, !s->isLastCard()))
        co_return;
    const auto sessions = sessionRepository();
    const QString id = m_sessionId;
    Request request = [sessions, id, target] { return sessions->advancePhase(id, target); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::drawCard()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || phaseOf(*s) == SessionPhase::completed)
        co_return;
    const auto sessions = sessionRepository();
    const QString id = m_sessionId;
    Request request = [sessions, id] { return discard(sessions->drawNextCard(id)); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::skipCard()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || !SessionPhaseMachine::hasCard(phaseOf(*s)))
        co_return;
    const QString key = dealKey(s->session()->currentRound() + 1);
    const bool advance = SessionPhaseMachine::canAdvanceTo(phaseOf(*s), SessionPhase::nextCard, !s->isLastCard());
    // The host step deals in nextCard too: whichever comes first deals the
    // round's card, so a skip never costs two cards. Taken before anything
    // goes out, since a reload may see nextCard before the draw is in.
    const bool deal = !m_spineKeys.contains(key);
    if (!advance && !deal)
        co_return;
    if (deal)
        m_spineKeys.insert(key);
    const std::uint64_t generation = m_generation;
    const auto dealt = std::make_shared<bool>(false);
    Request request = [this, advance, deal, dealt] { return skipRequests(advance, deal, dealt); };
    co_await guarded(std::move(request));
    // A deal that did not happen is left to the next reload's host step.
    if (deal && !*dealt && isCurrent(generation))
        m_spineKeys.remove(key);
}

QCoro::Task<> TeamGameEngine::skipRequests(bool advance, bool deal, std::shared_ptr<bool> dealt)
{
    auto self = keepAlive(this);
    const std::uint64_t generation = m_generation;
    const std::shared_ptr<TeamSessionRepository> sessions = sessionRepository();
    const QString id = m_sessionId;
    // Back to back, so that the skip's one reload waits for all of them.
    if (advance)
        co_await sessions->advancePhase(id, SessionPhase::nextCard);
    if (!deal)
        co_return;
    const SessionCard card = co_await sessions->drawNextCard(id);
    *dealt = true;
    // The host step would open the card's thinking only after a reload had
    // found it in its intro: one round trip and one reload more before the
    // others see the card.
    const QString opening = thinkingKey(card.id());
    if (!isCurrent(generation) || m_spineKeys.contains(opening))
        co_return;
    m_spineKeys.insert(opening);
    try {
        co_await sessions->advancePhase(id, SessionPhase::thinking);
    } catch (...) {
        // The card is dealt, which is what the skip is for; the reload finds
        // it in its intro and the host step opens it.
        qDebug().noquote() << "open thinking after the deal failed:" << qm::errorText(std::current_exception());
        if (isCurrent(generation))
            m_spineKeys.remove(opening);
    }
}

QCoro::Task<> TeamGameEngine::redrawCard()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost())
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (phase != SessionPhase::cardIntro && phase != SessionPhase::thinking)
        co_return;
    const auto sessions = sessionRepository();
    const QString id = m_sessionId;
    Request request = [sessions, id] { return discard(sessions->redrawCard(id)); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::lockAnswers()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || !s->card())
        co_return;
    const auto sessions = sessionRepository();
    const QString cardId = s->card()->id();
    Request request = [sessions, cardId] { return sessions->lockAnswers(cardId); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::revealAnswers()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || !s->card() || !SessionPhaseMachine::hasCard(phaseOf(*s)))
        co_return;
    const auto sessions = sessionRepository();
    const QString cardId = s->card()->id();
    Request request = [sessions, cardId] { return sessions->revealAnswers(cardId); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::forceOpenVoting()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || phaseOf(*s) != SessionPhase::reveal)
        co_return;
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id] { return gateway->forceOpenVoting(id); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::startTimer(std::chrono::milliseconds window)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    const int seconds = static_cast<int>(std::chrono::floor<std::chrono::seconds>(window).count());
    if (!s || !s->isHost() || seconds <= 0)
        co_return;
    const std::optional<QString> cardId = s->card() ? std::optional<QString>(s->card()->id()) : std::nullopt;
    co_await startTimerFor(cardId, seconds);
}

QCoro::Task<> TeamGameEngine::startTimerFor(std::optional<QString> sessionCardId, int seconds)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || seconds <= 0)
        co_return;
    if (sessionCardId)
        m_timerStartedCardIds.insert(*sessionCardId);
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id, seconds] { return discard(gateway->startTimer(id, seconds)); };
    const std::uint64_t generation = m_generation;
    m_timerStarting = true;
    co_await guarded(std::move(request));
    if (generation == m_generation)
        m_timerStarting = false;
}

QCoro::Task<> TeamGameEngine::pauseTimer()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost())
        co_return;
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id] { return discard(gateway->pauseTimer(id)); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::resumeTimer()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost())
        co_return;
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id] { return discard(gateway->resumeTimer(id)); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::addTime()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost())
        co_return;
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id] { return discard(gateway->addTime(id, kAddedSeconds)); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::muteReactions(bool muted)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || s->reactionsMuted() == muted)
        co_return;
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id, muted] { return discard(gateway->setReactionsMuted(id, muted)); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::removePlayer(QString userId)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || !s->session() || userId == s->myUserId())
        co_return;
    const auto rooms = roomRepository();
    const QString roomId = s->session()->roomId();
    Request request = [rooms, roomId, userId] { return rooms->kickPlayer(roomId, userId); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::endSession()
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || phaseOf(*s) == SessionPhase::completed)
        co_return;
    publish(s->copyWith({.isBusy = true, .clearError = true}));
    std::optional<Opportunity> canvas;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        canvas = co_await repository->finishSession(m_sessionId);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<TeamGameState> now = published();
    if (!now)
        co_return;
    if (failure) {
        qDebug().noquote() << "end session failed:" << qm::errorText(failure);
        publish(now->copyWith({.error = errorOf(failure), .isBusy = false}));
        co_return;
    }
    publish(now->copyWith({.opportunity = canvas, .isBusy = false}));
    co_await refresh();
}

// ---------------------------------------------------------------- player actions

QCoro::Task<> TeamGameEngine::submitAnswer(QString text)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    const QString trimmed = text.trimmed();
    if (!s || !s->card() || trimmed.isEmpty())
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (!opensAnswers(phase) || s->isLocked()) {
        refuse(QStringLiteral("submit an answer"), phase);
        co_return;
    }
    m_submitting = true;
    publish(s->copyWith({.draftAnswer = trimmed, .pendingAnswer = trimmed, .clearError = true}));
    std::exception_ptr failure;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        const QString cardId = s->card()->id();
        co_await repository->submitAnswer(cardId, trimmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_submitting = false;
        qDebug().noquote() << "submit answer failed:" << qm::errorText(failure);
        if (const std::optional<TeamGameState> now = published())
            publish(now->copyWith({.error = errorOf(failure), .clearPendingAnswer = true}));
        co_return;
    }
    co_await refresh();
}

void TeamGameEngine::draftAnswer(QString text)
{
    const std::optional<TeamGameState> s = published();
    if (!s || !opensAnswers(phaseOf(*s)) || s->isLocked() || text == s->draftAnswer())
        return;
    publish(s->copyWith({.draftAnswer = text}));
}

QCoro::Task<> TeamGameEngine::vote(QString answerId)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->card())
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (phase != SessionPhase::voting) {
        refuse(QStringLiteral("vote"), phase);
        co_return;
    }
    publish(s->copyWith({.clearError = true}));
    const auto sessions = sessionRepository();
    const QString id = m_sessionId;
    const QString cardId = s->card()->id();
    Request request = [sessions, id, cardId, answerId] { return sessions->submitVote(id, cardId, answerId, VoteType::insight); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::voteFinal(Decision decision)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s)
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (phase != SessionPhase::finalVote) {
        refuse(QStringLiteral("cast a final vote"), phase);
        co_return;
    }
    const auto sessions = sessionRepository();
    const QString id = m_sessionId;
    Request request = [sessions, id, decision] { return sessions->submitFinalVote(id, decision); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::react(QString answerId, QString reaction)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s)
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (phase != SessionPhase::reveal && phase != SessionPhase::voting && phase != SessionPhase::voteResult)
        co_return;
    if (s->reactionsMuted()) {
        publish(s->copyWith({.error = TeamGameError::of(ReactionsMutedError())}));
        co_return;
    }
    std::exception_ptr failure;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        co_await repository->react(answerId, reaction);
    } catch (const ApiError& error) {
        failure = error.statusCode() == 403 ? std::make_exception_ptr(ReactionsMutedError()) : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qDebug().noquote() << "react failed:" << qm::errorText(failure);
        if (const std::optional<TeamGameState> now = published())
            publish(now->copyWith({.error = errorOf(failure)}));
        co_return;
    }
    co_await refresh();
}

QCoro::Task<> TeamGameEngine::postDissent(QString body)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    const QString trimmed = body.trimmed();
    if (!s || !s->card() || trimmed.isEmpty())
        co_return;
    if (!s->card()->isRevealed() || !s->amDissenter()) {
        refuse(QStringLiteral("post a counter-argument"), phaseOf(*s));
        co_return;
    }
    std::optional<QString> target;
    if (const std::optional<TeamNote> dissent = s->dissent(); dissent && dissent->targetId())
        target = dissent->targetId();
    else if (const std::optional<TeamAnswer> leading = s->leadingIdea())
        target = leading->id();
    const auto gateway = sessionGateway();
    const QString cardId = s->card()->id();
    Request request = [gateway, cardId, trimmed, target] { return gateway->postDissent(cardId, trimmed, target); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::postMinorityReason(QString body)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    const QString trimmed = body.trimmed();
    if (!s || trimmed.isEmpty() || !s->myFinalDecision())
        co_return;
    const auto gateway = sessionGateway();
    const QString id = m_sessionId;
    Request request = [gateway, id, trimmed] { return gateway->postMinorityReason(id, trimmed); };
    co_await guarded(std::move(request));
}

QCoro::Task<> TeamGameEngine::pinInsight(QString answerId)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s)
        co_return;
    const SessionPhase phase = phaseOf(*s);
    if (phase != SessionPhase::voteResult && phase != SessionPhase::canvasUpdate)
        co_return;
    const auto sessions = sessionRepository();
    const QString id = m_sessionId;
    Request request = [sessions, id, answerId] { return sessions->pinInsight(id, answerId); };
    OnSuccess pin = [answerId](const TeamGameState& now) {
        QSet<QString> pinned = now.pinnedAnswerIds();
        pinned.insert(answerId);
        return now.copyWith({.pinnedAnswerIds = pinned});
    };
    co_await guardedThen(std::move(request), std::move(pin));
}

const qm::AsyncNotifierProviderFamily<TeamGameEngine, QString> teamGameEngineProvider({.name = "teamGameEngineProvider"});

void disposeTeamEngines(const qm::ProviderAccess& access)
{
    access.invalidate(teamGameEngineProvider);
    // The shared canvas has a channel of its own; it ends with the session.
    access.invalidate(teamCanvasControllerProvider);
}

} // namespace qm
