// The team canvas controller of several members on the development server:
// edits from two members with the last editor of each field, a refused edit
// put back, the blank canvas of a session the member may not see, one reload
// at a time with one more after it for what came meanwhile, and nothing
// heard after teardown.

#include "support/engine_world.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "data/remote/team_session_repository_impl.h"
#include "features/multiplayer/engine/team_canvas_controller.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using qm::test::await;

// Counts the canvas reads of one member and can hold them before they reach
// the server, or after the server has answered; everything else goes
// straight through.
struct CanvasProbe {
    // Counted as a read begins, before either gate, so a read that is still held already shows
    // here.
    int reads = 0;
    // Reads begun and not yet answered, those at a gate included. At zero, no earlier read is left
    // that could slip past a flag the test is about to set.
    int inFlight = 0;
    // Looked at once, when a read begins. A read already past that point goes on to the server
    // even if the flag is set afterwards.
    bool hold = false;
    // Looked at after the server has answered, so it also stops a read that was under way when the
    // flag was set. What that read carries is the canvas as it was when the server answered.
    bool holdAnswer = false;
    // Reads standing at the gate now, on either side of the server. Tests wait until this is 1
    // before they release, so that the release finds the read there.
    int waiting = 0;
    qm::StreamController<bool> gate{qm::StreamMode::Broadcast};
    // Frees the reads that wait now and leaves the flags as they are. A test that wants later
    // reads to pass clears the flag first, or the next read stops at the gate again.
    void release() { gate.add(true); }
};

// Stands between a member's canvas controller and the real repository. It changes the timing of
// canvas reads, not their content, so the tests can choose what happens while a reload is under
// way.
class ProbedSessions final : public TeamSessionRepository {
public:
    // The clock is the one the inner repository reads; it is kept alive with it.
    ProbedSessions(std::shared_ptr<ApiTransport> transport, std::shared_ptr<const qm::Clock> clock,
                   std::shared_ptr<CanvasProbe> probe)
        : m_clock(std::move(clock)), m_inner(std::make_shared<TeamSessionRepositoryImpl>(std::move(transport), *m_clock)),
          m_probe(std::move(probe))
    {
    }

    // The two gates give a held read different content. Held by hold, the server is asked after
    // the release and the answer has the edits made meanwhile; held by holdAnswer, the server was
    // asked before them and the answer lacks them.
    QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString sessionId) override
    {
        // The coroutine frame keeps its own reference to the counters, so the lines after the
        // server's answer work on the probe without going through this object again.
        const std::shared_ptr<CanvasProbe> probe = m_probe;
        ++probe->reads;
        ++probe->inFlight;
        if (probe->hold) {
            // Nothing suspends between this count and the wait below, so a test on the same thread
            // that sees the count raised finds the read at the gate and not on its way there.
            ++probe->waiting;
            qm::Stream<bool> opened = probe->gate.stream();
            co_await qm::firstOf(std::move(opened));
            --probe->waiting;
        }
        std::optional<CanvasSnapshot> answer = co_await m_inner->opportunity(sessionId);
        if (probe->holdAnswer) {
            ++probe->waiting;
            qm::Stream<bool> opened = probe->gate.stream();
            co_await qm::firstOf(std::move(opened));
            --probe->waiting;
        }
        // Lowered after the second gate, so an answer held back still counts as a read in flight.
        --probe->inFlight;
        co_return answer;
    }

    // From here on the calls are plain functions that hand back the inner repository's task. They
    // add no coroutine of their own and so no extra suspension; arguments are moved because the
    // inner call takes them over.
    QCoro::Task<GameSession> startSession(QString roomId, Recipe recipe) override { return m_inner->startSession(std::move(roomId), std::move(recipe)); }
    QCoro::Task<std::optional<GameSession>> byId(QString sessionId) override { return m_inner->byId(std::move(sessionId)); }
    QCoro::Task<std::optional<TeamSessionState>> sessionState(QString sessionId) override { return m_inner->sessionState(std::move(sessionId)); }
    QCoro::Task<> advancePhase(QString sessionId, SessionPhase phase) override { return m_inner->advancePhase(std::move(sessionId), std::move(phase)); }
    QCoro::Task<SessionCard> drawNextCard(QString sessionId) override { return m_inner->drawNextCard(std::move(sessionId)); }
    QCoro::Task<SessionCard> redrawCard(QString sessionId) override { return m_inner->redrawCard(std::move(sessionId)); }
    QCoro::Task<Opportunity> finishSession(QString sessionId) override { return m_inner->finishSession(std::move(sessionId)); }
    QCoro::Task<> updateCanvasField(QString sessionId, QString field, QString value) override { return m_inner->updateCanvasField(std::move(sessionId), std::move(field), std::move(value)); }
    QCoro::Task<QList<TeamAnswer>> answers(QString sessionCardId) override { return m_inner->answers(std::move(sessionCardId)); }
    QCoro::Task<> submitAnswer(QString sessionCardId, QString content) override { return m_inner->submitAnswer(std::move(sessionCardId), std::move(content)); }
    QCoro::Task<> lockAnswers(QString sessionCardId) override { return m_inner->lockAnswers(std::move(sessionCardId)); }
    QCoro::Task<> revealAnswers(QString sessionCardId) override { return m_inner->revealAnswers(std::move(sessionCardId)); }
    QCoro::Task<QList<Reaction>> reactions(QString sessionCardId) override { return m_inner->reactions(std::move(sessionCardId)); }
    QCoro::Task<> react(QString answerId, QString reaction) override { return m_inner->react(std::move(answerId), std::move(reaction)); }
    QCoro::Task<> submitVote(QString sessionId, QString sessionCardId, QString targetId, VoteType type) override { return m_inner->submitVote(std::move(sessionId), std::move(sessionCardId), std::move(targetId), std::move(type)); }
    QCoro::Task<> submitFinalVote(QString sessionId, Decision decision) override { return m_inner->submitFinalVote(std::move(sessionId), std::move(decision)); }
    QCoro::Task<std::map<QString, int>> voteTally(QString sessionId, std::optional<QString> sessionCardId, VoteType type) override { return m_inner->voteTally(std::move(sessionId), std::move(sessionCardId), std::move(type)); }
    QCoro::Task<> pinInsight(QString sessionId, QString answerId) override { return m_inner->pinInsight(std::move(sessionId), std::move(answerId)); }
    QCoro::Task<SharedClock> startTimer(QString sessionId, int seconds) override { return m_inner->startTimer(std::move(sessionId), std::move(seconds)); }
    QCoro::Task<SharedClock> addTime(QString sessionId, int seconds) override { return m_inner->addTime(std::move(sessionId), std::move(seconds)); }
    QCoro::Task<SharedClock> pauseTimer(QString sessionId) override { return m_inner->pauseTimer(std::move(sessionId)); }
    QCoro::Task<SharedClock> resumeTimer(QString sessionId) override { return m_inner->resumeTimer(std::move(sessionId)); }
    QCoro::Task<bool> setReactionsMuted(QString sessionId, bool muted) override { return m_inner->setReactionsMuted(std::move(sessionId), std::move(muted)); }
    QCoro::Task<TeamRoleMap> roomRoles(QString roomId) override { return m_inner->roomRoles(std::move(roomId)); }
    QCoro::Task<TeamRoleMap> setRoomRoles(QString roomId, TeamRoleAssignments roles) override { return m_inner->setRoomRoles(std::move(roomId), std::move(roles)); }
    QCoro::Task<TeamNotes> teamNotes(QString sessionId) override { return m_inner->teamNotes(std::move(sessionId)); }
    QCoro::Task<> postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId) override { return m_inner->postDissent(std::move(sessionCardId), std::move(body), std::move(targetAnswerId)); }
    QCoro::Task<> postMinorityReason(QString sessionId, QString body) override { return m_inner->postMinorityReason(std::move(sessionId), std::move(body)); }
    QCoro::Task<> forceOpenVoting(QString sessionId) override { return m_inner->forceOpenVoting(std::move(sessionId)); }

private:
    // Declared before m_inner because members are initialised in this order and m_inner is built
    // from *m_clock. They are destroyed in reverse, so this reference to the clock is let go after
    // the one to the inner repository.
    std::shared_ptr<const qm::Clock> m_clock;
    std::shared_ptr<TeamSessionRepository> m_inner;
    std::shared_ptr<CanvasProbe> m_probe;
};

// Puts the wrapper in place of a member's session repository. The probe is captured by value, so
// the factory shares ownership of it, and a repository built again would go on counting in the
// same probe the test looks at.
qm::Override probed(const std::shared_ptr<CanvasProbe>& probe)
{
    return teamSessionRepositoryProvider.overrideWith([probe](qm::Ref& ref) -> std::shared_ptr<TeamSessionRepository> {
        return std::make_shared<ProbedSessions>(ref.watch(apiTransportProvider), ref.watch(clockProvider), probe);
    });
}

// Hana hosts, Pim and Kit play; each has a client and a canvas probe of their own.
struct Team {
    // The steps depend on one another: the room must exist before Pim can join by its code, and
    // the session is started once he is in, so he is a member of it from its first moment. The
    // problem text given to the room is what the new canvas later shows as its problem.
    Team()
        : host(http, live, 0ms, {probed(hostProbe)}), pim(http, live, 0ms, {probed(pimProbe)}), kit(http, live)
    {
        hana = host.signUp(QStringLiteral("hana@example.com"), QStringLiteral("Hana"));
        pimUser = pim.guest(QStringLiteral("Pim"));
        kitUser = kit.guest(QStringLiteral("Kit"));
        room = await(host.rooms->createRoom(4, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
        await(pim.rooms->joinRoom(room.code(), QStringLiteral("Pim")));
        session = await(host.sessions->startSession(room.id(), Recipe{{DeckId::see, 1}, {DeckId::build, 1}}));
    }

    // Gives nothing while the canvas is loading or has failed, so callers can poll it without
    // touching a missing value. The session id is a parameter because one test asks for sessions
    // other than the team's own.
    static std::optional<TeamCanvas> canvasOf(EngineMember& member, const QString& sessionId)
    {
        const qm::AsyncValue<TeamCanvas> value = member.container->read(teamCanvasControllerProvider(sessionId));
        if (!value.hasData())
            return std::nullopt;
        return value.value();
    }
    std::optional<TeamCanvas> canvasOf(EngineMember& member) { return canvasOf(member, session.id()); }
    TeamCanvasController& controllerOf(EngineMember& member)
    {
        return member.container->notifier(teamCanvasControllerProvider(session.id()));
    }
    bool waitFor(EngineMember& member, const std::function<bool(const TeamCanvas&)>& holds)
    {
        // A canvas that has not loaded counts as "does not hold yet" and not as a failure. The
        // result says whether the condition came true before the wait ran out, and callers assert
        // on it.
        return runUntil([&] {
            const std::optional<TeamCanvas> now = canvasOf(member);
            return now && holds(*now);
        });
    }
    // Loaded and listening, its channel's first refresh done (the load and
    // that refresh are two reads at least: one arriving during the load
    // reads again after it).
    void open(EngineMember& member, const CanvasProbe& probe)
    {
        ASSERT_TRUE(waitFor(member, [](const TeamCanvas&) { return true; }));
        // The number of reads alone would not do: the second one may be counted and still be out.
        // Waiting for none in flight means that a test which sets hold next catches the reload it
        // causes and not a leftover of the start.
        ASSERT_TRUE(runUntil([&] { return probe.reads >= 2 && probe.inFlight == 0; }));
    }
    void openBoth()
    {
        open(host, *hostProbe);
        open(pim, *pimProbe);
    }

    // The probes, the server and the network manager come before the members because the
    // constructor passes them to the members' initialisers, and members are initialised in
    // declaration order. On destruction the three clients go first, while what they were built
    // with still exists.
    std::shared_ptr<CanvasProbe> hostProbe = std::make_shared<CanvasProbe>();
    std::shared_ptr<CanvasProbe> pimProbe = std::make_shared<CanvasProbe>();
    LiveServer live;
    QNetworkAccessManager http;
    EngineMember host;
    EngineMember pim;
    EngineMember kit;
    AuthUser hana;
    AuthUser pimUser;
    AuthUser kitUser;
    Room room;
    GameSession session;
};

// Kit signs in but never joins the room.
QString editorOf(const TeamCanvas& canvas, const QString& field)
{
    // A field without an editor gives an empty string, which differs from a real user id, so a
    // wait for an editor simply stays false until the entry appears.
    const auto found = canvas.attribution().find(field);
    return found == canvas.attribution().end() ? QString() : found->second;
}

// Follows one edit in each direction. The first shows the order at the editing member, own view
// first and server after; the second shows that a new editor of one field does not displace the
// known editor of another.
TEST(TeamCanvasController, twoMembersEdit_eachSeesBothFieldsAndTheirEditors)
{
    Team team;
    team.openBoth();
    const std::optional<TeamCanvas> first = team.canvasOf(team.pim);
    EXPECT_EQ(first->opportunity().problem(), QStringLiteral("New hires quit in week one"));
    EXPECT_TRUE(first->attribution().empty());

    // Pim's own edit shows at once, trimmed and his, before the server answers.
    auto pending = team.controllerOf(team.pim).setField(QStringLiteral("risk"), QStringLiteral("  Leads go cold  "));
    // A QCoro coroutine runs up to its first suspension when it is called, so whatever setField
    // shows before its request is already visible here, with nothing awaited yet. Moving this read
    // below the await would no longer tell an immediate edit from one shown after the answer.
    const std::optional<TeamCanvas> optimistic = team.canvasOf(team.pim);
    EXPECT_EQ(optimistic->opportunity().risk(), QStringLiteral("Leads go cold"));
    EXPECT_EQ(editorOf(*optimistic, QStringLiteral("risk")), team.pimUser.id());
    // True means that a request was made and accepted. The calls that have nothing to send give
    // false instead.
    EXPECT_TRUE(await(std::move(pending))) << "the edit went out";

    // Text and editor are asked for in the same canvas because they can arrive apart: the event
    // names the editor first and the reload brings the text.
    ASSERT_TRUE(team.waitFor(team.host, [&](const TeamCanvas& c) {
        return c.opportunity().risk() == QStringLiteral("Leads go cold") &&
               editorOf(c, QStringLiteral("risk")) == team.pimUser.id();
    }));

    // The server's snapshot names one last editor, and after this edit that is Hana. Pim's entry
    // for the risk can therefore not come out of his reload; it has to be kept from before.
    await(team.controllerOf(team.host).setField(QStringLiteral("data"), QStringLiteral("Exit interviews")));
    // Pim keeps his own entry beside Hana's new one.
    ASSERT_TRUE(team.waitFor(team.pim, [&](const TeamCanvas& c) {
        return c.opportunity().data() == QStringLiteral("Exit interviews") &&
               editorOf(c, QStringLiteral("data")) == team.hana.id() &&
               editorOf(c, QStringLiteral("risk")) == team.pimUser.id();
    }));
    const TeamCanvas hostNow = *team.canvasOf(team.host);
    EXPECT_EQ(hostNow.opportunity().risk(), QStringLiteral("Leads go cold"));
    EXPECT_EQ(editorOf(hostNow, QStringLiteral("data")), team.hana.id());
}

// Hana writes the text first and Pim then repeats it. With different people the server can serve
// as a witness: had his repeat gone out, it would name him as the last editor.
TEST(TeamCanvasController, unchangedText_orAnUnknownKey_sendsNothing)
{
    Team team;
    team.openBoth();
    await(team.controllerOf(team.host).setField(QStringLiteral("risk"), QStringLiteral("Leads go cold")));
    ASSERT_TRUE(team.waitFor(team.pim, [](const TeamCanvas& c) { return c.opportunity().risk() == QStringLiteral("Leads go cold"); }));
    const TeamCanvas before = *team.canvasOf(team.pim);
    const int reads = team.pimProbe->reads;

    // The second text has two blanks in front and a blank and a line break behind. Trimmed, it
    // equals the stored text, so the comparison has to be made after trimming.
    for (const QString& text : {QStringLiteral("Leads go cold"), QStringLiteral("  Leads go cold \n")})
        EXPECT_FALSE(await(team.controllerOf(team.pim).setField(QStringLiteral("risk"), text)));
    EXPECT_FALSE(await(team.controllerOf(team.pim).setField(QStringLiteral("colour"), QStringLiteral("red"))));

    // Compares the whole canvas, attribution included. A call that sent nothing but still named
    // Pim as the editor on his own screen would fail here.
    EXPECT_EQ(*team.canvasOf(team.pim), before);
    // No request: no reload after it, and the server still names Hana.
    EXPECT_EQ(team.pimProbe->reads, reads);
    // Read through Hana's repository and not through a controller, so the answer is the server's
    // own and the read is counted in her probe, not in Pim's.
    const std::optional<CanvasSnapshot> asHost =
        await(team.host.container->read(teamSessionRepositoryProvider)->opportunity(team.session.id()));
    EXPECT_EQ(asHost->lastEditedBy, team.hana.id());
}

// The risk is first given a value by Pim, so that what must come back differs from a blank field
// and its editor differs from Hana, who makes the refused edit.
TEST(TeamCanvasController, refusedEdit_putsBackTheValueAndItsEditor_andFails)
{
    Team team;
    team.openBoth();
    await(team.controllerOf(team.pim).setField(QStringLiteral("risk"), QStringLiteral("Leads go cold")));
    ASSERT_TRUE(team.waitFor(team.host, [&](const TeamCanvas& c) {
        return editorOf(c, QStringLiteral("risk")) == team.pimUser.id() &&
               c.opportunity().risk() == QStringLiteral("Leads go cold");
    }));
    const TeamCanvas before = *team.canvasOf(team.host);

    // The server refuses a value past its length limit.
    const QString tooLong(4001, QLatin1Char('x'));
    // The failure has to leave setField as an exception. Returning false would not be enough,
    // since that is the result for an edit that was not sent, and FAIL ends the test in that case.
    try {
        await(team.controllerOf(team.host).setField(QStringLiteral("risk"), tooLong));
        FAIL() << "the refused edit did not fail";
    } catch (const ApiError& error) {
        // The status tells the server's refusal from a request that did not get through, which has
        // status 0.
        EXPECT_EQ(error.statusCode(), 422);
    }
    // While the request was out, Hana's canvas could show her own text and name. Equality with the
    // earlier copy shows that both were put back together.
    EXPECT_EQ(*team.canvasOf(team.host), before);
    EXPECT_EQ(editorOf(*team.canvasOf(team.host), QStringLiteral("risk")), team.pimUser.id());
}

TEST(TeamCanvasController, canvasHiddenOrGone_givesTheBlankCanvasInMemory)
{
    Team team;
    struct Case {
        const char* what;
        EngineMember* member;
        QString sessionId;
    };
    // Kit never joined the room (403); nobody has a session of that id (404).
    const std::vector<Case> cases{{"hidden", &team.kit, team.session.id()},
                                  {"gone", &team.pim, QStringLiteral("no-such-session")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Polling is also what makes the controller for this id and starts its load. A load that
        // failed would give no canvas here, so the wait itself shows that a refusal and a missing
        // session both end in data.
        ASSERT_TRUE(runUntil([&] { return Team::canvasOf(*c.member, c.sessionId).has_value(); }));
        const TeamCanvas blank = *Team::canvasOf(*c.member, c.sessionId);
        // An empty id tells this canvas from one the server holds, while the session id is still
        // the one that was asked for.
        EXPECT_TRUE(blank.opportunity().id().isEmpty());
        EXPECT_EQ(blank.opportunity().sessionId(), c.sessionId);
        EXPECT_EQ(blank.opportunity().filledCount(), 0);
        EXPECT_FALSE(blank.opportunity().decision().has_value());
        // The blank canvas takes its time from the member's device. The equality needs a device
        // clock that stands still between the load and this line.
        EXPECT_EQ(blank.opportunity().createdAt(), c.member->device->now());
        EXPECT_TRUE(blank.attribution().empty());
    }
}

TEST(TeamCanvasController, unreachableServer_failsTheFirstLoad)
{
    QNetworkAccessManager http;
    LiveServer live;
    Client away(http, QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()));
    // The override replaces this member's transport with one aimed at the refused port, so the
    // running server beside it is not the one the canvas is read from.
    EngineMember member(http, live, 0ms, {apiTransportProvider.overrideWithValue(away.transport)});
    // Waits for an error and not for data: a server that cannot be reached says nothing about the
    // canvas, so showing a blank one would be wrong here, unlike after a 403 or 404.
    ASSERT_TRUE(runUntil([&] { return member.container->read(teamCanvasControllerProvider(QStringLiteral("s1"))).hasError(); }));
    const qm::AsyncValue<TeamCanvas> failed = member.container->read(teamCanvasControllerProvider(QStringLiteral("s1")));
    EXPECT_FALSE(failed.hasData());
    try {
        // The error is kept as an exception pointer, and rethrowing it is the way to see its type.
        // Anything other than an ApiError leaves the test body, which GoogleTest reports as a
        // failure.
        std::rethrow_exception(failed.error());
    } catch (const ApiError& error) {
        EXPECT_EQ(error.statusCode(), 0);
    }
}

TEST(TeamCanvasController, editEvent_namesTheEditorAtOnce_theValueFollowsWithTheReload)
{
    Team team;
    team.openBoth();
    // Set after both canvases have come to rest, so the next read to be held is the reload caused
    // by Hana's edit.
    team.pimProbe->hold = true;
    await(team.controllerOf(team.host).setField(QStringLiteral("risk"), QStringLiteral("Leads go cold")));

    // Pim's reload waits at the gate: Hana already shows, her text not yet.
    ASSERT_TRUE(team.waitFor(team.pim, [&](const TeamCanvas& c) { return editorOf(c, QStringLiteral("risk")) == team.hana.id(); }));
    EXPECT_TRUE(team.canvasOf(team.pim)->opportunity().risk().isEmpty());
    ASSERT_TRUE(runUntil([&] { return team.pimProbe->waiting == 1; }));
    // The flag is cleared before the release; in the other order a further reload could stop at
    // the gate and the text would have to wait for a second release.
    team.pimProbe->hold = false;
    team.pimProbe->release();
    ASSERT_TRUE(team.waitFor(team.pim, [](const TeamCanvas& c) { return c.opportunity().risk() == QStringLiteral("Leads go cold"); }));

    // An event that names no field or editor (the end of the session sets
    // the decision) only reloads: the entries stay.
    team.live.clock.advance(std::chrono::minutes(1));
    // The server's clock has moved on a minute, so the canvas changed by the finish has an update
    // time that differs from its creation time. The wait below knows by this that the reload has
    // arrived, since the finish changes no text.
    await(team.host.sessions->finishSession(team.session.id()));
    ASSERT_TRUE(team.waitFor(team.pim, [](const TeamCanvas& c) {
        return c.opportunity().updatedAt() != c.opportunity().createdAt() &&
               c.opportunity().risk() == QStringLiteral("Leads go cold");
    }));
    EXPECT_EQ(editorOf(*team.canvasOf(team.pim), QStringLiteral("risk")), team.hana.id());
}

TEST(TeamCanvasController, editsWhileAReloadRuns_getExactlyOneMoreReloadAfterIt)
{
    // Held before its read, the running reload would see every edit; held
    // after it, it has read the canvas before them, and only the reload after
    // it brings them in.
    struct Case {
        const char* what;
        bool answered;
    };
    for (const Case& row : {Case{"held before the read", false}, Case{"held after the read", true}}) {
        SCOPED_TRACE(row.what);
        Team team;
        team.openBoth();
        // A start-up refresh still on its way would not be held: counting
        // begins when no read is out.
        ASSERT_TRUE(runUntil([&] { return team.pimProbe->inFlight == 0; }));
        // Every expected count below is relative to this one, because the start takes two reads or
        // more.
        const int before = team.pimProbe->reads;
        (row.answered ? team.pimProbe->holdAnswer : team.pimProbe->hold) = true;
        // This first edit causes the reload that is then held. The four edits after it are made
        // while that reload is under way.
        await(team.controllerOf(team.host).setField(QStringLiteral("problem"), QStringLiteral("problem text")));
        ASSERT_TRUE(runUntil([&] { return team.pimProbe->waiting == 1; }));
        const QStringList fields{QStringLiteral("user"), QStringLiteral("data"), QStringLiteral("risk"),
                                 QStringLiteral("value")};
        for (const QString& field : fields)
            await(team.controllerOf(team.host).setField(field, field + QStringLiteral(" text")));
        // The value field is sent last, so Hana showing as its editor means the last event has
        // reached Pim. Without this wait the count below could pass just because the events were
        // still on their way.
        ASSERT_TRUE(team.waitFor(team.pim, [&](const TeamCanvas& c) { return editorOf(c, QStringLiteral("value")) == team.hana.id(); }));
        EXPECT_EQ(team.pimProbe->reads, before + 1) << "a second reload ran beside the first";

        team.pimProbe->hold = false;
        team.pimProbe->holdAnswer = false;
        team.pimProbe->release();
        // In the row held after the read, the waiting answer was given before this text was
        // written, so it can only come from the reload that follows.
        ASSERT_TRUE(team.waitFor(team.pim, [](const TeamCanvas& c) { return c.opportunity().value() == QStringLiteral("value text"); }))
            << "the last edit never arrived";
        // Let anything further queued come out: there is nothing.
        runUntil([] { return false; }, 300ms);
        // Five edits cost two reads: the one that was held and one for the four edits made
        // meanwhile.
        EXPECT_EQ(team.pimProbe->reads, before + 2);
        // The reload's result is the server's whole canvas, with its one named editor.
        const TeamCanvas after = *team.canvasOf(team.pim);
        EXPECT_EQ(after.opportunity().problem(), QStringLiteral("problem text"));
        EXPECT_EQ(after.opportunity().data(), QStringLiteral("data text"));
        EXPECT_EQ(editorOf(after, QStringLiteral("value")), team.hana.id());
    }
}

TEST(TeamCanvasController, afterTeardown_lateResultsAndEventsChangeNothing)
{
    Team team;
    team.openBoth();
    team.pimProbe->hold = true;
    await(team.controllerOf(team.host).setField(QStringLiteral("risk"), QStringLiteral("Leads go cold")));
    ASSERT_TRUE(runUntil([&] { return team.pimProbe->waiting == 1; }));

    // Ends Pim's controller while its reload stands at the gate. From here on the test must not
    // read his canvas, as that would make a new controller whose reads would spoil the count.
    team.pim.container->invalidate(teamCanvasControllerProvider(team.session.id()));
    team.pimProbe->hold = false;
    team.pimProbe->release();
    ASSERT_TRUE(runUntil([&] { return team.pimProbe->waiting == 0; }));
    const int reads = team.pimProbe->reads;
    await(team.controllerOf(team.host).setField(QStringLiteral("data"), QStringLiteral("Exit interviews")));
    // The condition cannot come true, so this simply lets events run for 300 ms of real time,
    // enough room for an unwanted reload to show up.
    runUntil([] { return false; }, 300ms);
    // The old controller's channel and subscriptions are gone with it.
    EXPECT_EQ(team.pimProbe->reads, reads);
}

} // namespace
} // namespace qm::test
