/*
 * Turns the engine's state into the view the screens read and passes their commands back to the
 * engine. teamGameStateProvider watches the engine, builds a view with fromEngine and then adds
 * the card's content with copyWith; the queries on the view work on its copied fields alone.
 * teamGameActionsProvider wraps the same engine in an object that shares its ownership. For a
 * screen that knows only a session card, cardSessionProvider finds the session, and
 * revealedAnswersOf merges that lookup with the view.
 */
#include "features/multiplayer/binding/team_game_binding.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "domain/models/player_label.h"
#include "features/multiplayer/engine/team_norms.h"

#include "qm/errors.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace qm {

namespace {

std::map<QString, int> countsOf(const VoteOutcome& outcome)
{
    std::map<QString, int> counts;
    for (const auto& [target, count] : outcome.counts())
        counts[target] = count;
    return counts;
}

// The expected total of a round: the server's count when it has one, else
// the number of players.
bool reached(int count, int expectedCount, qsizetype players)
{
    // With an expected count of 0 and three players, three are needed. With neither a count nor
    // players the result is false, so an empty room never passes as complete.
    const qsizetype expected = expectedCount >= 1 ? expectedCount : players;
    return expected > 0 && count >= expected;
}

// Makes an empty id count as no holder, so that closerId and parkOwnerId move on to their next
// candidate instead of returning "".
std::optional<QString> nonEmpty(std::optional<QString> id)
{
    if (id && id->isEmpty())
        return std::nullopt;
    return id;
}

} // namespace

// ------------------------------------------------------------- TeamPlayer

TeamPlayer TeamPlayer::fromMember(const RoomMember& member)
{
    return TeamPlayer{
        .userId = member.userId(),
        .name = member.label(),
        .isHost = member.role() == RoomRole::host,
        .isConnected = member.isConnected(),
    };
}

TeamPlayer TeamPlayer::fromSessionMember(const SessionMember& member)
{
    return fromMember(member.member);
}

// ------------------------------------------------------------- TeamGameView

TeamGameView TeamGameView::fromEngine(const TeamGameState& s)
{
    const std::optional<GameSession>& session = s.session();
    const TeamNotes& notes = s.teamNotes();
    TeamGameView view;
    view.sessionId = s.sessionId();
    // revealedAnswersOf reads an empty roomId as the sign that no session has loaded.
    view.roomId = session ? session->roomId() : QString();
    view.problem = session ? session->problem() : QString();
    view.phase = session ? session->phase() : SessionPhase::idle;
    view.sessionCard = s.card();
    for (const SessionMember& member : s.members())
        view.players.append(TeamPlayer::fromSessionMember(member));
    view.myUserId = s.myUserId();
    view.submittedCount = s.submittedCount();
    // Once my stored answer is there the flag drops, even if a pending text remains. With two
    // answers counted and mine on its way, shownSubmittedCount gives 3; when the stored one
    // arrives it adds nothing, so mine is not counted twice.
    view.answerOnItsWay = s.pendingAnswer() && !s.myAnswer();
    // The order matters: a text being sent again must win over the older stored answer, and the
    // draft shows only when neither exists.
    if (s.pendingAnswer())
        view.myAnswerText = *s.pendingAnswer();
    else if (s.myAnswer())
        view.myAnswerText = s.myAnswer()->content();
    else
        view.myAnswerText = s.draftAnswer();
    view.hasSubmitted = s.myAnswer().has_value() || s.pendingAnswer().has_value();
    view.isLocked = s.isLocked();
    view.revealedAnswers = s.revealedAnswers();
    if (!s.reactionsMuted())
        view.reactions = s.reactions();
    view.insightCounts = countsOf(s.insightVote());
    view.insightLeaders = s.insightVote().leaders();
    view.myVoteTargetId = s.myVoteTargetId();
    view.insightTotal = s.insightVote().total();
    view.finalCounts = countsOf(s.finalVote());
    view.finalTotal = s.finalVote().total();
    view.finalLeaders = s.finalVote().leaders();
    view.myFinalDecision = s.myFinalDecision();
    // The two late phases complete the vote whatever the counts say. Before them it takes
    // published counts as well as enough ballots: 4 ballots of 4 with empty counts are not
    // complete yet. Unlike everyoneVoted, this does not fall back on the number of players, so
    // with an expected count of 0 only the phase can complete it.
    view.finalVoteComplete = view.phase == SessionPhase::summary || view.phase == SessionPhase::completed
                             || (!s.finalVote().counts().empty() && s.expectedCount() >= 1
                                 && s.finalVote().total() >= s.expectedCount());
    view.connection = s.connection();
    view.timerRemaining = s.timerRemaining();
    view.round = session ? session->currentRound() : 0;
    view.cardCount = s.cardCount();
    view.pinnedAnswerIds = s.pinnedAnswerIds();
    view.expectedCount = s.expectedCount();
    view.isFirstOfDeck = firstOfDeck(s);
    view.reactionsMuted = s.reactionsMuted();
    view.error = s.error();
    view.roles = s.roles();
    view.dissenterId = s.dissenterId();
    view.dissent = s.dissent();
    view.dissents = notes.dissents();
    view.minority = notes.minority();
    if (const std::optional<TeamAnswer> leading = s.leadingIdea())
        view.leadingIdeaId = leading->id();
    view.timerAdvisoryExpired = s.timerAdvisoryExpired();
    view.timerTotal = s.timerTotal();
    view.isTimerPaused = s.isTimerPaused();
    view.presentUserIds = notes.presentUserIds();
    view.finalRunoff = notes.finalRunoff();
    view.close = notes.close();
    view.objections = notes.objections();
    return view;
}

// Works on a copy, so the view it is called on stays unchanged.
TeamGameView TeamGameView::copyWith(std::optional<ThinkingCard> content) const
{
    TeamGameView copy = *this;
    if (content)
        copy.card = std::move(content);
    return copy;
}

// Compares the current card's deck with that of its predecessor by round. For decks A, A, B in
// rounds 1 to 3, the first and third cards open a run and the second does not. Without a current
// card the answer is false.
bool TeamGameView::firstOfDeck(const TeamGameState& state)
{
    const std::optional<SessionCard>& current = state.card();
    if (!current)
        return false;
    if (state.sessionCards().isEmpty())
        return true;
    // Sorts a copy, as the order of the engine's list is not relied on. The stable sort keeps
    // cards of equal round in their given order.
    QList<SessionCard> byRound = state.sessionCards();
    std::stable_sort(byRound.begin(), byRound.end(), [](const SessionCard& a, const SessionCard& b) {
        return a.roundIndex() < b.roundIndex();
    });
    const auto at = std::find_if(byRound.cbegin(), byRound.cend(),
                                 [&](const SessionCard& card) { return card.id() == current->id(); });
    // A card missing from the list has no known predecessor and counts as first. This check also
    // keeps std::prev below from stepping before the beginning.
    if (at == byRound.cend() || at == byRound.cbegin())
        return true;
    return std::prev(at)->deck() != current->deck();
}

bool TeamGameView::isHost() const
{
    return std::any_of(players.cbegin(), players.cend(),
                       [&](const TeamPlayer& p) { return p.userId == myUserId && p.isHost; });
}

QString TeamGameView::hostId() const
{
    for (const TeamPlayer& player : players) {
        if (player.isHost)
            return player.userId;
    }
    return {};
}

// Both conditions must hold: from any phase other than these two, even the host cannot redraw.
bool TeamGameView::canRedraw() const
{
    return isHost() && (phase == SessionPhase::cardIntro || phase == SessionPhase::thinking);
}

// Uses the server's count and not shownSubmittedCount, so my answer on its way does not yet make
// the round complete.
bool TeamGameView::everyoneSubmitted() const
{
    return reached(submittedCount, expectedCount, players.size());
}

bool TeamGameView::everyoneVoted() const
{
    return reached(insightTotal, expectedCount, players.size());
}

QString TeamGameView::nameFor(const QString& userId) const
{
    for (const TeamPlayer& player : players) {
        if (player.userId == userId)
            return player.name;
    }
    return playerLabel();
}

// A presence list that exists decides alone, even when it is empty: then nobody is present,
// whatever the connected flags say.
bool TeamGameView::isPresent(const QString& userId) const
{
    if (presentUserIds)
        return presentUserIds->contains(userId);
    return std::any_of(players.cbegin(), players.cend(),
                       [&](const TeamPlayer& p) { return p.userId == userId && p.isConnected; });
}

bool TeamGameView::dissenterPresent() const
{
    return dissenterId && isPresent(*dissenterId);
}

bool TeamGameView::amDissenter() const
{
    return dissenterId && *dissenterId == myUserId;
}

bool TeamGameView::mayClose(const QString& userId) const
{
    // Needed before the comparison, because hostId gives "" without a host and an empty id would
    // then match it.
    if (userId.isEmpty())
        return false;
    return userId == hostId() || roles.holder(TeamRole::scribe) == userId || roles.holder(TeamRole::owner) == userId;
}

// An empty scribe or owner id is skipped like a missing one. The result can still be "" when there
// is no host either.
QString TeamGameView::closerId() const
{
    if (const auto scribe = nonEmpty(roles.holder(TeamRole::scribe)))
        return *scribe;
    if (const auto owner = nonEmpty(roles.holder(TeamRole::owner)))
        return *owner;
    return hostId();
}

QString TeamGameView::parkOwnerId() const
{
    // The runoff's own park owner goes first; a runoff without one falls through to the role map.
    if (finalRunoff) {
        if (const auto owner = nonEmpty(finalRunoff->parkOwnerId()))
            return *owner;
    }
    if (const auto owner = nonEmpty(roles.holder(TeamRole::owner)))
        return *owner;
    return hostId();
}

// Searches the revealed answers only, so the id of an answer still hidden gives none, just like an
// unknown id.
std::optional<TeamAnswer> TeamGameView::answerById(const std::optional<QString>& answerId) const
{
    if (!answerId)
        return std::nullopt;
    for (const TeamAnswer& answer : revealedAnswers) {
        if (answer.id() == *answerId)
            return answer;
    }
    return std::nullopt;
}

QList<Decision> TeamGameView::winningDecisions() const
{
    QList<Decision> decisions;
    for (const QString& leader : finalLeaders) {
        // A leader that does not parse as a decision is dropped. isFinalTie counts what is left,
        // so one decision beside an unreadable leader is no tie.
        if (const std::optional<Decision> decision = DecisionX::tryParse(leader))
            decisions.append(*decision);
    }
    return decisions;
}

bool TeamGameView::isFinalTie() const
{
    return winningDecisions().size() > 1;
}

QList<Decision> TeamGameView::finalOptions() const
{
    // A runoff with a single option, or with a forced park, falls through to the full list.
    if (finalRunoff && finalRunoff->options().size() >= 2 && !finalRunoff->forcedPark())
        return finalRunoff->options();
    return {Decision::build, Decision::test, Decision::park, Decision::kill};
}

// ------------------------------------------------------------- actions

EngineTeamGameActions::EngineTeamGameActions(std::shared_ptr<TeamGameEngine> engine, std::function<bool()> isPaused)
    : m_engine(std::move(engine)), m_isPaused(std::move(isPaused))
{
}

// Like most commands below, it waits for the engine and returns its outcome unchanged. Text
// arguments are taken by value, so they live in the coroutine's frame until the engine call has
// been made.
QCoro::Task<TeamActionOutcome> EngineTeamGameActions::advancePhase(SessionPhase target)
{
    co_return co_await m_engine->advanceTo(target);
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::nextCard()
{
    co_return co_await m_engine->skipCard();
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::redrawCard()
{
    co_return co_await m_engine->redrawCard();
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::lockAnswers()
{
    co_return co_await m_engine->lockAnswers();
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::revealAnswers()
{
    co_return co_await m_engine->revealAnswers();
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::forceOpenVoting()
{
    co_return co_await m_engine->forceOpenVoting();
}

QCoro::Task<> EngineTeamGameActions::togglePause()
{
    // Asked at the moment of the call, since the timer may have changed after this object was
    // made. Without a callback the timer counts as running, so the toggle pauses it.
    const bool paused = m_isPaused && m_isPaused();
    // Started here and left to run: the caller does not wait for the server.
    [](std::shared_ptr<TeamGameEngine> engine, bool resume) -> QCoro::Task<> {
        // The engine comes in as a parameter and not as a capture: parameters are kept in the
        // coroutine's frame, while captures would die with the temporary lambda at the first wait.
        // The shared pointer also keeps the engine alive if this object goes first.
        if (resume)
            co_await engine->resumeTimer();
        else
            co_await engine->pauseTimer();
    }(m_engine, paused);
    co_return;
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::addTime(std::chrono::seconds)
{
    co_return co_await m_engine->addTime();
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::muteReactions(bool muted)
{
    co_return co_await m_engine->muteReactions(muted);
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::removePlayer(QString userId)
{
    co_return co_await m_engine->removePlayer(std::move(userId));
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::endSession()
{
    co_return co_await m_engine->endSession();
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::submitAnswer(QString text)
{
    co_return co_await m_engine->submitAnswer(std::move(text));
}

// A plain call and no coroutine: there is no outcome to wait for.
void EngineTeamGameActions::draftAnswer(QString text)
{
    m_engine->draftAnswer(std::move(text));
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::voteInsight(QString answerId)
{
    co_return co_await m_engine->vote(std::move(answerId));
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::voteFinal(Decision decision)
{
    co_return co_await m_engine->voteFinal(decision);
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::react(QString answerId, RevealReaction reaction)
{
    // The engine takes the reaction as its wire key, so the enum is translated here.
    co_return co_await m_engine->react(std::move(answerId), RevealReactionX::wireKey(reaction));
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::postDissent(QString text)
{
    co_return co_await m_engine->postDissent(std::move(text));
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::postMinorityReason(QString text)
{
    co_return co_await m_engine->postMinorityReason(std::move(text));
}

QCoro::Task<TeamActionOutcome> EngineTeamGameActions::pinInsight(QString answerId)
{
    co_return co_await m_engine->pinInsight(std::move(answerId));
}

// Completes when the refresh does; whatever came of it is to be read from the next view.
QCoro::Task<> EngineTeamGameActions::reload()
{
    co_await m_engine->refresh();
}

// ------------------------------------------------------------- providers

const qm::ProviderFamily<qm::AsyncValue<TeamGameView>, QString> teamGameStateProvider(
    [](qm::Ref& ref, const QString& sessionId) {
        const qm::AsyncValue<TeamGameState> engine = ref.watch(teamGameEngineProvider(sessionId));
        return engine.map([&ref](const TeamGameState& state) {
            TeamGameView view = TeamGameView::fromEngine(state);
            // Without a current card there is no content to look up, and the view goes out as it
            // is.
            if (!state.card())
                return view;
            // Decks that failed to load at start-up leave the card without
            // its content; the session itself still shows.
            try {
                // The view is replaced only after the lookup has succeeded. If it throws, the view
                // built from the engine is still whole and is returned without content.
                view = view.copyWith(ref.watch(cardByIdProvider(state.card()->cardId())));
            } catch (...) {
                qDebug().noquote() << "team view: the content of card" << state.card()->cardId()
                                   << "failed:" << qm::errorText(std::current_exception());
            }
            return view;
        });
    },
    {.name = "teamGameStateProvider"});

const qm::ProviderFamily<std::shared_ptr<TeamGameActions>, QString> teamGameActionsProvider(
    [](qm::Ref& ref, const QString& sessionId) -> std::shared_ptr<TeamGameActions> {
        // Made anew with every state of the engine, so a new engine (after
        // the engines were disposed) gives new actions.
        ref.watch(teamGameEngineProvider(sessionId));
        TeamGameEngine& engine = ref.notifier(teamGameEngineProvider(sessionId));
        // Shares ownership with the engine's other holders, so actions still held by a screen keep
        // their engine alive. The cast restores the engine's own type from the pointer
        // shared_from_this gives.
        auto owned = std::static_pointer_cast<TeamGameEngine>(engine.shared_from_this());
        // Captured by value below, so the pause check can run long after this function has
        // returned. It reads the state and does not watch it.
        const qm::ProviderAccess access = ref;
        auto isPaused = [access, sessionId] {
            const qm::AsyncValue<TeamGameState> now = access.read(teamGameEngineProvider(sessionId));
            // A state without data counts as not paused, which makes togglePause ask for a pause.
            return now.hasData() && now.value().isTimerPaused();
        };
        return std::make_shared<EngineTeamGameActions>(std::move(owned), std::move(isPaused));
    },
    {.name = "teamGameActionsProvider"});

// Settles the lookup first, as it tells whether there is a session at all, then the view. The
// order of the checks decides which source wins: a view that has a value is preferred to the
// answers the lookup read.
qm::AsyncValue<QList<TeamAnswer>> revealedAnswersOf(const qm::AsyncValue<CardSession>& lookup,
                                                   const qm::AsyncValue<TeamGameView>& view, const QString& cardId)
{
    using Answers = qm::AsyncValue<QList<TeamAnswer>>;
    const CardSession* known = lookup.valueOrNull();
    if (!known) {
        // An error counts only when no new attempt is running; during a retry the result is
        // loading, so the screen does not flash the old failure.
        if (lookup.hasError() && !lookup.isLoading())
            return Answers::error(lookup.error());
        return Answers::loading();
    }
    // The lookup succeeded but found no session: that is an empty result, not a failure.
    if (!known->sessionId)
        return Answers::data({});
    const TeamGameView* current = view.valueOrNull();
    if (!current) {
        if (view.hasError() && !view.isLoading())
            return Answers::error(view.error());
        // What the lookup read stands in until the view has the names.
        if (known->answers) {
            // Hidden answers are filtered out before ordering, so none shows early. The card id
            // goes into revealOrder along with the list.
            QList<TeamAnswer> revealed;
            for (const TeamAnswer& answer : *known->answers) {
                if (answer.isRevealed())
                    revealed.append(answer);
            }
            return Answers::data(revealOrder(revealed, cardId));
        }
        return Answers::loading();
    }
    // The view holds the answers of its current card only. If it stands on card B and card A is
    // asked for, this does not match and the result is empty at the end.
    if (current->sessionCard && current->sessionCard->id() == cardId)
        return Answers::data(current->revealedAnswers);
    // Only an error without a loaded session is a failure here. With a room id present, the error
    // belongs to some command or later step and does not replace the answers.
    if (current->roomId.isEmpty() && current->error)
        return Answers::error(current->error->exception());
    return Answers::data({});
}

const qm::FutureProviderFamily<CardSession, QString> cardSessionProvider(
    [](qm::Ref& ref, const QString& sessionCardId) -> QCoro::Task<CardSession> {
        // The local shared pointer lives in the coroutine's frame and keeps the repository alive
        // while the lookup waits.
        const std::shared_ptr<RealtimeRepository> realtime = ref.watch(realtimeRepositoryProvider);
        co_return co_await realtime->sessionOfCard(sessionCardId);
    },
    {.name = "cardSessionProvider"});

} // namespace qm
