/*
 * Plays a scripted session of three members against a development server started in this process,
 * then hands out the provider overrides that turn an app into a client of that server. A table
 * links each stage to the one it follows; playTo walks it back to the lobby and then runs the
 * steps forwards, waiting for each request before the next. The steps share the room, session,
 * card and experiment ids kept in Impl, so a step relies on those before it, and fill later puts
 * the same ids into a location. teamLocation only splits the text of a location and touches no
 * server.
 */
#include "team_fixtures.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"
#include "data/remote/memory_token_store.h"
#include "domain/models/decision.h"
#include "domain/models/room.h"
#include "domain/models/room_member.h"
#include "domain/models/team_session_state.h"
#include "domain/models/team_answer.h"
#include "domain/models/vote_type.h"
#include "domain/repositories/auth_repository.h"
#include "domain/repositories/realtime_repository.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"
#include "features/closeout/next_action.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/model/team_close_model.h"

#include "devserver/card_catalog.h"
#include "devserver/dev_server.h"

#include "qm/errors.h"
#include "qm/time.h"

#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <functional>

namespace gallery {

namespace {

// The empty second argument leaves the realtime address to resolveFrom; the offline client in
// clientOf is the one that passes its own.
std::vector<qm::Override> serverAt(const QString& baseUrl, std::shared_ptr<qm::TokenStore> tokens)
{
    std::vector<qm::Override> overrides;
    overrides.push_back(qm::apiConfigProvider.overrideWithValue(qm::ApiConfig::resolveFrom(baseUrl, {})));
    overrides.push_back(qm::tokenStoreProvider.overrideWithValue(std::move(tokens)));
    return overrides;
}

// One member of the team, playing through the app's own repositories.
struct Member {
    // The token store is declared before the container, so it is ready when serverAt puts it into
    // the overrides. Member and container share the one store, which lets clientOf read the
    // member's token after the script has signed in.
    Member(const QString& baseUrl)
        : tokens(std::make_shared<qm::MemoryTokenStore>()), container(serverAt(baseUrl, tokens))
    {
    }
    // Each member reads the repositories from a container of their own, so a call through them
    // goes out with that member's token and the server sees three different users.
    std::shared_ptr<qm::RoomRepository> rooms() { return container.read(qm::roomRepositoryProvider); }
    std::shared_ptr<qm::TeamSessionRepository> sessions() { return container.read(qm::teamSessionRepositoryProvider); }
    std::shared_ptr<qm::ExperimentStore> experiments() { return container.read(qm::experimentStoreProvider); }

    // Keeps the member's realtime socket on the room's channel and then on
    // the session's, as an app open on the lobby and then on the session:
    // the others see the member connected, and the server expects the
    // answers and votes of the members present on the session's channel.
    void attendRoom(const QString& roomId)
    {
        const auto realtime = container.read(qm::realtimeRepositoryProvider);
        // The socket is connected here and not in attendSession, so a member has to attend the
        // room before the session.
        finish(realtime->connect());
        presence = realtime->watchMembers(roomId).listen([](const QList<qm::RoomMember>&) {});
    }
    void attendSession(const QString& sessionId)
    {
        const auto realtime = container.read(qm::realtimeRepositoryProvider);
        // Assigning replaces the room's subscription: a member holds one channel at a time.
        presence = realtime->watchSession(sessionId).listen([](const qm::GameSession&) {});
    }

    std::shared_ptr<qm::MemoryTokenStore> tokens;
    qm::ProviderContainer container;
    // Filled in by gather. Its id is what finds the member's answer in a list and names the scribe
    // and the owner, so it must be set before any vote or close.
    qm::AuthUser user;
    qm::Subscription presence;  // last: it ends before the socket's container
};

// The team's TEST plan as far as the named page; every page from "ready" on.
qm::NextAction::Fields plan(bool whole)
{
    qm::NextAction::Fields fields;
    fields.experiment = QStringLiteral("ให้ AI ตอบคำถามตั้งค่าของลูกค้าใหม่ 20 รายแรก เป็นเวลา 1 สัปดาห์");
    fields.owner = QStringLiteral("Pim");
    // A fixed day, so the plan reads the same on each run; saveExperiment overwrites it for the
    // "due" stage.
    fields.dueDate = qm::Instant::local(2031, 3, 5, 0, 0, 0);
    fields.metric = QStringLiteral("ลูกค้าใหม่ตั้งค่าเสร็จในวันแรก อย่างน้อย 80%");
    // The short plan stops after the metric, so the pre-mortem is the next page to write, which is
    // the page startClose saves it on.
    if (!whole)
        return fields;
    fields.preMortem = QStringLiteral("ลูกค้าไม่อ่านคำตอบยาว ๆ เลยโทรมาถามเหมือนเดิม");
    fields.aiRole = QStringLiteral("อ่านคำถาม → หาขั้นตอนในคู่มือ → ตอบเป็นขั้น ๆ → ส่งต่อคนเมื่อไม่แน่ใจ");
    fields.exampleIo = QStringLiteral("Input: เชื่อมบัญชีธนาคารไม่ได้ → Output: สามขั้นตอนพร้อมลิงก์หน้าตั้งค่า");
    fields.confidence = 60;
    fields.basis = QStringLiteral("assumption");
    return fields;
}

} // namespace

// Members are destroyed in reverse order of declaration. When play gives up and drops the Impl
// before a TeamStage exists, the clients therefore still go before the server, and the server
// before the clock it was given. Keep that order when adding fields.
struct TeamStage::Impl {
    qm::SystemClock clock;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<Member> host;
    std::unique_ptr<Member> pim;
    std::unique_ptr<Member> oat;
    // The ids stay empty until the step that learns them has run: gather sets the room, start the
    // session and the card, saveExperiment the experiment.
    QString roomId;
    QString sessionId;
    QString cardId;
    QString experimentId;

    // Borrowed pointers, in the order host, Pim, Oat. play creates all three before the first
    // step, so none is null here.
    std::vector<Member*> everyone() { return {host.get(), pim.get(), oat.get()}; }

    void refreshCard()
    {
        // Asks the server for the card in play instead of relying on the one start drew. A session
        // that is not found, or one without a current card, leaves the id empty.
        const std::optional<qm::GameSession> session = finish(host->sessions()->byId(sessionId));
        cardId = session && session->currentSessionCardId() ? *session->currentSessionCardId() : QString();
    }

    // One stage: the step that reaches it from the stage it follows.
    struct Stage {
        QString name;
        // Empty for the lobby alone. No stage has an empty name, so the lookup finds nothing and
        // the walk back ends there.
        QString after;
        // Takes the Impl as an argument and captures nothing, so one static table serves every
        // team.
        std::function<void(Impl&)> step;
    };

    // The main line runs lobby to saved; "tie", "final-tie", "revote" and
    // "due" branch off it.
    static const std::vector<Stage>& stages()
    {
        // Built on the first call and never changed, so the pointers stageNamed gives stay valid.
        // A stage's "after" must match a name in the table exactly: playTo takes a name it cannot
        // find for the start of the line and would run the step without its preparation.
        static const std::vector<Stage> all{
            {QStringLiteral("lobby"), {}, [](Impl& t) { t.gather(); }},
            {QStringLiteral("thinking"), QStringLiteral("lobby"), [](Impl& t) { t.start(); }},
            {QStringLiteral("waiting"), QStringLiteral("thinking"), [](Impl& t) { t.answer({t.pim.get(), t.oat.get()}); }},
            {QStringLiteral("answered"), QStringLiteral("waiting"), [](Impl& t) { t.answer({t.host.get()}); }},
            {QStringLiteral("reveal"), QStringLiteral("answered"),
             [](Impl& t) { finish(t.host->sessions()->revealAnswers(t.cardId)); }},
            {QStringLiteral("vote"), QStringLiteral("reveal"),
             [](Impl& t) { finish(t.host->sessions()->advancePhase(t.sessionId, qm::SessionPhase::voting)); }},
            {QStringLiteral("results"), QStringLiteral("vote"), [](Impl& t) { t.voteForInsights(); }},
            {QStringLiteral("tie"), QStringLiteral("vote"), [](Impl& t) { t.voteInACircle(); }},
            {QStringLiteral("canvas"), QStringLiteral("results"), [](Impl& t) { t.openCanvas(); }},
            {QStringLiteral("final"), QStringLiteral("canvas"),
             [](Impl& t) { finish(t.host->sessions()->advancePhase(t.sessionId, qm::SessionPhase::finalVote)); }},
            {QStringLiteral("tally"), QStringLiteral("final"),
             [](Impl& t) { t.voteFinal({qm::Decision::test, qm::Decision::test, qm::Decision::build}); }},
            {QStringLiteral("final-tie"), QStringLiteral("final"),
             [](Impl& t) { t.voteFinal({qm::Decision::test, qm::Decision::build, qm::Decision::kill}); }},
            // The host ends the tied round, which opens the re-vote between the three.
            {QStringLiteral("revote"), QStringLiteral("final-tie"),
             [](Impl& t) { finish(t.host->sessions()->advancePhase(t.sessionId, qm::SessionPhase::summary)); }},
            {QStringLiteral("summary"), QStringLiteral("tally"),
             [](Impl& t) { finish(t.host->sessions()->advancePhase(t.sessionId, qm::SessionPhase::summary)); }},
            {QStringLiteral("closing"), QStringLiteral("summary"), [](Impl& t) { t.startClose(); }},
            {QStringLiteral("ready"), QStringLiteral("closing"),
             [](Impl& t) { t.saveDraft(plan(true), qm::TeamCloseField::notes); }},
            {QStringLiteral("saved"), QStringLiteral("ready"), [](Impl& t) { t.saveExperiment(true); }},
            {QStringLiteral("due"), QStringLiteral("ready"), [](Impl& t) { t.saveExperiment(false); }},
        };
        return all;
    }

    static const Stage* stageNamed(const QString& name)
    {
        // A linear search by exact name; null means there is no such stage, which play reports and
        // playTo reads as the beginning.
        const auto at = std::find_if(stages().begin(), stages().end(), [&](const Stage& s) { return s.name == name; });
        return at == stages().end() ? nullptr : &*at;
    }

    // Plays every step up to and including the stage's own.
    void playTo(const Stage& stage)
    {
        // Recursion puts the steps in order. For "reveal" it goes back over answered, waiting,
        // thinking and lobby, then runs lobby, thinking, waiting, answered and reveal, each once.
        // A step that throws ends the whole walk, so no later step runs on a half-made state.
        if (const Stage* before = stageNamed(stage.after))
            playTo(*before);
        stage.step(*this);
    }

    void gather()
    {
        // The host registers an account while the two others sign in as guests. Each user is kept,
        // because later steps need their ids.
        const auto hostAuth = host->container.read(qm::authRepositoryProvider);
        host->user = finish(hostAuth->registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"),
                                                      QStringLiteral("Hana")));
        pim->user = finish(pim->container.read(qm::authRepositoryProvider)->signInAsGuest(QStringLiteral("Pim")));
        oat->user = finish(oat->container.read(qm::authRepositoryProvider)->signInAsGuest(QStringLiteral("Oat")));
        const qm::Room room = finish(host->rooms()->createRoom(
            6, QStringLiteral("ลูกค้าใหม่เลิกใช้ภายในสัปดาห์แรก เพราะตั้งค่าไม่เป็น"), QStringLiteral("Friday sprint")));
        roomId = room.id();
        // Guests join by the room's code, while the calls after that take its id.
        finish(pim->rooms()->joinRoom(room.code(), QStringLiteral("Pim")));
        finish(oat->rooms()->joinRoom(room.code(), QStringLiteral("Oat")));
        // Only Pim reports ready, so the lobby shows one guest who is ready and one who is not.
        finish(pim->rooms()->setReady(roomId, true));
        for (Member* member : everyone())
            member->attendRoom(roomId);
    }

    void start()
    {
        // One card from each of three decks. The script itself plays only the first card drawn.
        const qm::Recipe recipe{{qm::DeckId::see, 1}, {qm::DeckId::build, 1}, {qm::DeckId::prove, 1}};
        sessionId = finish(host->sessions()->startSession(roomId, recipe)).id();
        for (Member* member : everyone())
            member->attendSession(sessionId);
        // Until all three are present the server would count fewer answers
        // and votes, and close a vote before the last member cast theirs.
        // Each read is a round trip, during which the sockets' frames are handled.
        for (int read = 0;; ++read) {
            // No state yet counts as not together and is read again. The limit is tested after the
            // read, so reads 0 to 1000, 1001 in all, may pass before the step gives up; the error
            // then reaches play, which returns nothing.
            const std::optional<qm::TeamSessionState> state = finish(host->sessions()->sessionState(sessionId));
            if (state && state->expectedCount == 3)
                break;
            if (read == 1000)
                throw qm::ContentError(QStringLiteral("the team never came together on the session's channel"));
        }
        // Drawn only once all three are counted. This id is the one that answers, the reveal and
        // the insight votes refer to.
        cardId = finish(host->sessions()->drawNextCard(sessionId)).id();
        finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::thinking));
    }

    void answer(const std::vector<Member*>& members)
    {
        for (Member* member : members) {
            // The text follows from who answers: anyone who is neither the host nor Pim gets
            // Oat's, so a fourth member would need a case of their own.
            const QString text = member == host.get() ? QStringLiteral("คนใหม่ไม่รู้ว่าต้องเริ่มจากหน้าไหน")
                                 : member == pim.get()
                                     ? QStringLiteral("ลูกค้าโทรมาถามเรื่องเดิมซ้ำในสามวันแรก")
                                     : QStringLiteral("ทีมขายสัญญาเรื่องที่ระบบยังทำไม่ได้");
            // Sent through the member's own repository, so the answer carries that member's user
            // id, by which answerIdOf finds it again.
            finish(member->sessions()->submitAnswer(cardId, text));
        }
    }

    // Each call is a request to the server, so the votes fetch the list once and look up every id
    // in it.
    QList<qm::TeamAnswer> answers() { return finish(host->sessions()->answers(cardId)); }

    static QString answerIdOf(const QList<qm::TeamAnswer>& all, const Member& member)
    {
        // Takes the first answer by the member; the script has each member answer the card once,
        // so there is no second. Without an answer the result is an empty id.
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const qm::TeamAnswer& a) { return a.userId() == member.user.id(); });
        return it == all.end() ? QString() : it->id();
    }

    // Pim's answer leads: the host and Oat vote for it, Pim for Oat's.
    void voteForInsights()
    {
        // The count is two for Pim's answer, one for Oat's and none for the host's, and nobody
        // votes for their own. openCanvas relies on Pim's being the leader.
        const QList<qm::TeamAnswer> all = answers();
        const auto by = [&all](const Member* member) { return answerIdOf(all, *member); };
        finish(host->sessions()->submitVote(sessionId, cardId, by(pim.get()), qm::VoteType::insight));
        finish(oat->sessions()->submitVote(sessionId, cardId, by(pim.get()), qm::VoteType::insight));
        finish(pim->sessions()->submitVote(sessionId, cardId, by(oat.get()), qm::VoteType::insight));
    }

    // Each votes for the next one's answer: three insights tie.
    void voteInACircle()
    {
        // Follows the same open vote as voteForInsights, so a session runs one of the two and
        // never both.
        const QList<qm::TeamAnswer> all = answers();
        const auto by = [&all](const Member* member) { return answerIdOf(all, *member); };
        finish(host->sessions()->submitVote(sessionId, cardId, by(pim.get()), qm::VoteType::insight));
        finish(pim->sessions()->submitVote(sessionId, cardId, by(oat.get()), qm::VoteType::insight));
        finish(oat->sessions()->submitVote(sessionId, cardId, by(host.get()), qm::VoteType::insight));
    }

    // The host's, Pim's and Oat's decisions, in that order.
    void voteFinal(const std::array<qm::Decision, 3>& decisions)
    {
        // Test, test and build give test a majority of two to one; test, build and kill give each
        // one vote, the tie that the re-vote starts from.
        finish(host->sessions()->submitFinalVote(sessionId, decisions[0]));
        finish(pim->sessions()->submitFinalVote(sessionId, decisions[1]));
        finish(oat->sessions()->submitFinalVote(sessionId, decisions[2]));
    }

    // The host writes the close (the scribe) for Pim (the owner); Pim agrees
    // with the experiment and Oat objects to the metric.
    void startClose()
    {
        const auto sessions = host->container.read(qm::teamSessionRepositoryProvider);
        // Roles are given by user id, so they hold the ids gather stored and not the display
        // names.
        const qm::TeamRoleAssignments roles{{qm::TeamRole::scribe, host->user.id()}, {qm::TeamRole::owner, pim->user.id()}};
        finish(sessions->setRoomRoles(roomId, roles));
        saveDraft(plan(false), qm::TeamCloseField::preMortem);
        // Both pages answered here, the experiment and the metric, are already filled by the short
        // plan, so each reaction has a text to refer to.
        finish(pim->experiments()->ackClosePage(sessionId, QStringLiteral("experiment"), true, QString()));
        // The objection comes with a reason that suggests 60% in place of the 80% in the plan's
        // metric.
        finish(oat->experiments()->ackClosePage(sessionId, QStringLiteral("metric"), false,
                                                QStringLiteral("80% สูงไปสำหรับสัปดาห์แรก ลอง 60% ก่อน")));
    }

    void saveDraft(const qm::NextAction::Fields& fields, qm::TeamCloseField page)
    {
        // Pim's id makes him the owner in the draft too, in line with the role set in startClose.
        const qm::TeamCloseDraft draft({qm::NextAction(fields), std::nullopt, pim->user.id()});
        // Every save sends the whole draft, not the difference: "ready" sends the four fields of
        // "closing" again together with the later ones. The page goes beside the draft, as its
        // name.
        finish(host->experiments()->saveCloseDraft(sessionId, qm::teamCloseDraftToJson(draft), qm::valueName(page)));
    }

    // The plan saved as the team's experiment, with Pim's check-in of it;
    // without, the experiment fell due yesterday and waits for Pim's outcome.
    void saveExperiment(bool checkedIn)
    {
        const auto sessions = host->container.read(qm::teamSessionRepositoryProvider);
        // An experiment is stored under the canvas's opportunity, not under the session, so the
        // canvas has to be read for its id first.
        const std::optional<qm::CanvasSnapshot> canvas = finish(sessions->opportunity(sessionId));
        if (!canvas)
            throw qm::ContentError(QStringLiteral("the session has no canvas"));
        const QString opportunityId = canvas->opportunity.id();
        qm::NextAction::Fields fields = plan(true);
        // Counted back from the same clock the server was given, so both agree on what is past.
        if (!checkedIn)
            fields.dueDate = clock.now() - std::chrono::hours(24);
        // The decision matches the two to one majority for test in "tally", a stage that both
        // callers have passed through.
        finish(host->experiments()->save(opportunityId, qm::NextAction(fields), qm::Decision::test, pim->user.id(),
                                         std::nullopt));
        // The id is taken from the list read back. The server is fresh and the script saves one
        // experiment, so the last entry is that one.
        const QList<qm::TeamExperiment> saved = finish(host->experiments()->list(opportunityId));
        if (saved.isEmpty())
            throw qm::ContentError(QStringLiteral("the experiment was not saved"));
        // Set before the early return, so {experiment} can be filled in for "due" as well as for
        // "saved".
        experimentId = saved.last().id();
        if (!checkedIn)
            return;
        // Posted from Pim's client, as he is the owner the experiment was saved with.
        finish(pim->experiments()->postOutcome(experimentId, qm::TeamOutcome::worked,
                                               QStringLiteral("ตั้งค่าเสร็จในวันแรก 17 จาก 20 ราย"),
                                               qm::PreMortemVerdict::partly));
    }

    void openCanvas()
    {
        // Runs between the insight results and the final vote, although it stands last here.
        const QList<qm::TeamAnswer> all = answers();
        // Picks the leading answer by its author and does not count votes; if voteForInsights
        // changes its winner, this has to follow. Without an answer from Pim nothing is pinned.
        const auto pims = std::find_if(all.begin(), all.end(),
                                       [&](const qm::TeamAnswer& a) { return a.userId() == pim->user.id(); });
        if (pims != all.end())
            finish(host->sessions()->pinInsight(sessionId, pims->id()));
        finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::canvasUpdate));
        finish(host->sessions()->updateCanvasField(sessionId, QStringLiteral("problem"),
                                                   QStringLiteral("ลูกค้าใหม่ตั้งค่าไม่เป็นและเลิกใช้ในสัปดาห์แรก")));
        // Oat writes the second field from his own client, so the canvas holds the work of two
        // members.
        finish(oat->sessions()->updateCanvasField(sessionId, QStringLiteral("user"),
                                                  QStringLiteral("เจ้าของร้านที่เพิ่งสมัคร")));
    }
};

// Private, so play is the only maker of a TeamStage, and clientOf can use the server and the
// members without checking for null.
TeamStage::TeamStage(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined here because Impl is an incomplete type in the header. The clients go first and the
// server last, so their sockets close while the server is still there.
TeamStage::~TeamStage()
{
    m_impl->oat.reset();
    m_impl->pim.reset();
    m_impl->host.reset();
    m_impl->server.reset();
}

std::unique_ptr<TeamStage> TeamStage::play(const QString& stage)
{
    // The name is checked before anything is started, so a mistyped stage costs no server.
    const Impl::Stage* at = Impl::stageNamed(stage);
    if (!at) {
        QTextStream(stderr) << "gallery: no team stage named " << stage << "\n";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    devserver::DevServerOptions options;
    options.cards = devserver::CardCatalog::load(QDir(QStringLiteral(QM_SOURCE_ASSETS)).filePath(QStringLiteral("cards")));
    options.seed = 7;
    options.passwordIterations = 1000;
    // Without throttles the quick run of reads in start, up to 1001 requests, is not held back.
    options.throttles = devserver::Throttles::none();
    // The clock lives in the Impl on the heap, so its address stays the same when the Impl is
    // moved into the TeamStage.
    impl->server = std::make_unique<devserver::DevServer>(std::move(options), impl->clock);
    // Port 0 lets the system choose a free port, so the address is known only after listening and
    // is read below, before the members are made.
    if (!impl->server->listen(0)) {
        QTextStream(stderr) << "gallery: the development server cannot listen\n";
        return nullptr;
    }
    const QString url = impl->server->baseUrl();
    impl->host = std::make_unique<Member>(url);
    impl->pim = std::make_unique<Member>(url);
    impl->oat = std::make_unique<Member>(url);
    try {
        impl->playTo(*at);
        // The lobby has no session yet, so there is no card to ask for.
        if (!impl->sessionId.isEmpty())
            impl->refreshCard();
    } catch (...) {
        QTextStream(stderr) << "gallery: playing the team to " << stage
                            << " failed: " << qm::errorText(std::current_exception()) << "\n";
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<TeamStage>(new TeamStage(std::move(impl)));
}

std::vector<qm::Override> TeamStage::clientOf(const QString& who) const
{
    // Any name other than "member" gives the host, which is how "offline" becomes the host's
    // client too.
    const Member& member = who == QLatin1String("member") ? *m_impl->pim : *m_impl->host;
    // A new store with a copy of the token: the rendered app is signed in as the member, but a
    // change it makes to its store does not reach the member's own.
    auto tokens = std::make_shared<qm::MemoryTokenStore>(member.tokens->token());
    if (who != QLatin1String("offline"))
        return serverAt(m_impl->server->baseUrl(), std::move(tokens));
    // Requests reach the server; the realtime socket knocks on a closed port
    // (the discard port), so the connection banner shows.
    std::vector<qm::Override> overrides;
    overrides.push_back(qm::apiConfigProvider.overrideWithValue(
        qm::ApiConfig::resolveFrom(m_impl->server->baseUrl(), QStringLiteral("ws://127.0.0.1:9/ws"))));
    overrides.push_back(qm::tokenStoreProvider.overrideWithValue(std::move(tokens)));
    return overrides;
}

QString TeamStage::fill(QString path) const
{
    // Works on its own copy of the path. The id of something the stage has not reached is empty,
    // so in the lobby {session}, {card} and {experiment} simply disappear from the text.
    path.replace(QStringLiteral("{room}"), m_impl->roomId);
    path.replace(QStringLiteral("{session}"), m_impl->sessionId);
    path.replace(QStringLiteral("{card}"), m_impl->cardId);
    path.replace(QStringLiteral("{experiment}"), m_impl->experimentId);
    return path;
}

std::optional<TeamLocation> teamLocation(const QString& location)
{
    if (!location.startsWith(QStringLiteral("team-")))
        return std::nullopt;
    // For "team-vote@member:/a/{room}" the prefix is "team-vote@member", the stage "vote", who
    // "member" and the path "/a/{room}".
    const QString prefix = location.section(QLatin1Char(':'), 0, 0);
    const QString stage = prefix.mid(5).section(QLatin1Char('@'), 0, 0);
    // Without an "@" this is empty, so the check below turns the location down. The stage's name
    // is not checked here; play does that.
    const QString who = prefix.section(QLatin1Char('@'), 1);
    if (who != QLatin1String("host") && who != QLatin1String("member") && who != QLatin1String("offline"))
        return std::nullopt;
    // Takes everything after the first colon, so further colons in the path are kept.
    return TeamLocation{stage, who, location.section(QLatin1Char(':'), 1)};
}

} // namespace gallery
