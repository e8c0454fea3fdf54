#include "team_fixtures.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"
#include "data/remote/token_store.h"
#include "domain/models/decision.h"
#include "domain/models/room.h"
#include "domain/models/team_answer.h"
#include "domain/models/vote_type.h"
#include "domain/repositories/auth_repository.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"
#include "features/closeout/next_action.h"
#include "features/multiplayer/realtime/session_gateway.h"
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

// A sign-in kept for as long as the gallery runs.
class MemoryTokenStore final : public qm::TokenStore {
public:
    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}
    // A copy: co_return moves from lvalues.
    QCoro::Task<std::optional<QString>> read() override { co_return std::optional<QString>(m_token); }
    QCoro::Task<> write(QString token) override
    {
        m_token = std::move(token);
        co_return;
    }
    QCoro::Task<> clear() override
    {
        m_token.reset();
        co_return;
    }
    const std::optional<QString>& token() const { return m_token; }

private:
    std::optional<QString> m_token;
};

std::vector<qm::Override> serverAt(const QString& baseUrl, std::shared_ptr<qm::TokenStore> tokens)
{
    std::vector<qm::Override> overrides;
    overrides.push_back(qm::apiConfigProvider.overrideWithValue(qm::ApiConfig::resolveFrom(baseUrl, {})));
    overrides.push_back(qm::tokenStoreProvider.overrideWithValue(std::move(tokens)));
    return overrides;
}

// One member of the team, playing through the app's own repositories.
struct Member {
    Member(const QString& baseUrl)
        : tokens(std::make_shared<MemoryTokenStore>()), container(serverAt(baseUrl, tokens))
    {
    }
    std::shared_ptr<qm::RoomRepository> rooms() { return container.read(qm::roomRepositoryProvider); }
    std::shared_ptr<qm::TeamSessionRepository> sessions() { return container.read(qm::teamSessionRepositoryProvider); }
    std::shared_ptr<qm::ExperimentStore> experiments() { return container.read(qm::experimentStoreProvider); }

    std::shared_ptr<MemoryTokenStore> tokens;
    qm::ProviderContainer container;
    qm::AuthUser user;
};

const std::array<QString, 14> kStages{
    QStringLiteral("lobby"),   QStringLiteral("thinking"), QStringLiteral("waiting"), QStringLiteral("answered"),
    QStringLiteral("reveal"),
    QStringLiteral("vote"),    QStringLiteral("results"),  QStringLiteral("canvas"),  QStringLiteral("final"),
    QStringLiteral("tally"),   QStringLiteral("summary"),  QStringLiteral("closing"), QStringLiteral("ready"),
    QStringLiteral("saved"),
};

// The team's TEST plan as far as the named page; every page from "ready" on.
qm::NextAction::Fields plan(bool whole)
{
    qm::NextAction::Fields fields;
    fields.experiment = QStringLiteral("ให้ AI ตอบคำถามตั้งค่าของลูกค้าใหม่ 20 รายแรก เป็นเวลา 1 สัปดาห์");
    fields.owner = QStringLiteral("Pim");
    fields.dueDate = qm::Instant::local(2031, 3, 5, 0, 0, 0);
    fields.metric = QStringLiteral("ลูกค้าใหม่ตั้งค่าเสร็จในวันแรก อย่างน้อย 80%");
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

struct TeamStage::Impl {
    qm::SystemClock clock;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<Member> host;
    std::unique_ptr<Member> pim;
    std::unique_ptr<Member> oat;
    QString roomId;
    QString sessionId;
    QString cardId;

    std::vector<Member*> everyone() { return {host.get(), pim.get(), oat.get()}; }

    void refreshCard()
    {
        const std::optional<qm::GameSession> session = finish(host->sessions()->byId(sessionId));
        cardId = session && session->currentSessionCardId() ? *session->currentSessionCardId() : QString();
    }

    // Plays every step up to and including the stage's own.
    void playTo(int last)
    {
        const std::array<std::function<void()>, kStages.size()> steps{
            [this] { gather(); },
            [this] { start(); },
            [this] { answer({pim.get(), oat.get()}); },
            [this] { answer({host.get()}); },
            [this] { finish(host->sessions()->revealAnswers(cardId)); },
            [this] { finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::voting)); },
            [this] { voteForInsights(); },
            [this] { openCanvas(); },
            [this] { finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::finalVote)); },
            [this] {
                finish(host->sessions()->submitFinalVote(sessionId, qm::Decision::test));
                finish(pim->sessions()->submitFinalVote(sessionId, qm::Decision::test));
                finish(oat->sessions()->submitFinalVote(sessionId, qm::Decision::build));
            },
            [this] { finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::summary)); },
            [this] { startClose(); },
            [this] { saveDraft(plan(true), qm::TeamCloseField::notes); },
            [this] { saveExperiment(); },
        };
        for (int i = 0; i <= last; ++i)
            steps[static_cast<std::size_t>(i)]();
    }

    void gather()
    {
        const auto hostAuth = host->container.read(qm::authRepositoryProvider);
        host->user = finish(hostAuth->registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"),
                                                      QStringLiteral("Hana")));
        pim->user = finish(pim->container.read(qm::authRepositoryProvider)->signInAsGuest(QStringLiteral("Pim")));
        oat->user = finish(oat->container.read(qm::authRepositoryProvider)->signInAsGuest(QStringLiteral("Oat")));
        const qm::Room room = finish(host->rooms()->createRoom(
            6, QStringLiteral("ลูกค้าใหม่เลิกใช้ภายในสัปดาห์แรก เพราะตั้งค่าไม่เป็น"), QStringLiteral("Friday sprint")));
        roomId = room.id();
        finish(pim->rooms()->joinRoom(room.code(), QStringLiteral("Pim")));
        finish(oat->rooms()->joinRoom(room.code(), QStringLiteral("Oat")));
        finish(pim->rooms()->setReady(roomId, true));
    }

    void start()
    {
        const qm::Recipe recipe{{qm::DeckId::see, 1}, {qm::DeckId::build, 1}, {qm::DeckId::prove, 1}};
        sessionId = finish(host->sessions()->startSession(roomId, recipe)).id();
        cardId = finish(host->sessions()->drawNextCard(sessionId)).id();
        finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::thinking));
    }

    void answer(const std::vector<Member*>& members)
    {
        for (Member* member : members) {
            const QString text = member == host.get() ? QStringLiteral("คนใหม่ไม่รู้ว่าต้องเริ่มจากหน้าไหน")
                                 : member == pim.get()
                                     ? QStringLiteral("ลูกค้าโทรมาถามเรื่องเดิมซ้ำในสามวันแรก")
                                     : QStringLiteral("ทีมขายสัญญาเรื่องที่ระบบยังทำไม่ได้");
            finish(member->sessions()->submitAnswer(cardId, text));
        }
    }

    QList<qm::TeamAnswer> answers() { return finish(host->sessions()->answers(cardId)); }

    // Pim's answer leads: the host and Oat vote for it, Pim for Oat's.
    void voteForInsights()
    {
        const QList<qm::TeamAnswer> all = answers();
        const auto by = [&](const Member* member) {
            const auto it = std::find_if(all.begin(), all.end(),
                                         [&](const qm::TeamAnswer& a) { return a.userId() == member->user.id(); });
            return it == all.end() ? QString() : it->id();
        };
        finish(host->sessions()->submitVote(sessionId, cardId, by(pim.get()), qm::VoteType::insight));
        finish(oat->sessions()->submitVote(sessionId, cardId, by(pim.get()), qm::VoteType::insight));
        finish(pim->sessions()->submitVote(sessionId, cardId, by(oat.get()), qm::VoteType::insight));
    }

    // The host writes the close (the scribe) for Pim (the owner); Pim agrees
    // with the experiment and Oat objects to the metric.
    void startClose()
    {
        const auto gateway = host->container.read(qm::sessionGatewayProvider);
        const qm::TeamRoleAssignments roles{{qm::TeamRole::scribe, host->user.id()}, {qm::TeamRole::owner, pim->user.id()}};
        finish(gateway->setRoomRoles(roomId, roles));
        saveDraft(plan(false), qm::TeamCloseField::preMortem);
        finish(pim->experiments()->ackClosePage(sessionId, QStringLiteral("experiment"), true, QString()));
        finish(oat->experiments()->ackClosePage(sessionId, QStringLiteral("metric"), false,
                                                QStringLiteral("80% สูงไปสำหรับสัปดาห์แรก ลอง 60% ก่อน")));
    }

    void saveDraft(const qm::NextAction::Fields& fields, qm::TeamCloseField page)
    {
        const qm::TeamCloseDraft draft({qm::NextAction(fields), std::nullopt, pim->user.id()});
        finish(host->experiments()->saveCloseDraft(sessionId, qm::teamCloseDraftToJson(draft), qm::valueName(page)));
    }

    // The plan saved as the team's experiment, and Pim's check-in of it.
    void saveExperiment()
    {
        const auto gateway = host->container.read(qm::sessionGatewayProvider);
        const std::optional<qm::CanvasSnapshot> canvas = finish(gateway->opportunity(sessionId));
        if (!canvas)
            throw qm::ContentError(QStringLiteral("the session has no canvas"));
        const QString opportunityId = canvas->opportunity.id();
        finish(host->experiments()->save(opportunityId, qm::NextAction(plan(true)), qm::Decision::test, pim->user.id(),
                                         std::nullopt));
        const QList<qm::TeamExperiment> saved = finish(host->experiments()->list(opportunityId));
        if (saved.isEmpty())
            throw qm::ContentError(QStringLiteral("the experiment was not saved"));
        finish(pim->experiments()->postOutcome(saved.last().id(), qm::TeamOutcome::worked,
                                               QStringLiteral("ตั้งค่าเสร็จในวันแรก 17 จาก 20 ราย"),
                                               qm::PreMortemVerdict::partly));
    }

    void openCanvas()
    {
        const QList<qm::TeamAnswer> all = answers();
        const auto pims = std::find_if(all.begin(), all.end(),
                                       [&](const qm::TeamAnswer& a) { return a.userId() == pim->user.id(); });
        if (pims != all.end())
            finish(host->sessions()->pinInsight(sessionId, pims->id()));
        finish(host->sessions()->advancePhase(sessionId, qm::SessionPhase::canvasUpdate));
        finish(host->sessions()->updateCanvasField(sessionId, QStringLiteral("problem"),
                                                   QStringLiteral("ลูกค้าใหม่ตั้งค่าไม่เป็นและเลิกใช้ในสัปดาห์แรก")));
        finish(oat->sessions()->updateCanvasField(sessionId, QStringLiteral("user"),
                                                  QStringLiteral("เจ้าของร้านที่เพิ่งสมัคร")));
    }
};

TeamStage::TeamStage(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TeamStage::~TeamStage()
{
    m_impl->oat.reset();
    m_impl->pim.reset();
    m_impl->host.reset();
    m_impl->server.reset();
}

std::unique_ptr<TeamStage> TeamStage::play(const QString& stage)
{
    const auto at = std::find(kStages.begin(), kStages.end(), stage);
    if (at == kStages.end()) {
        QTextStream(stderr) << "gallery: no team stage named " << stage << "\n";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    devserver::DevServerOptions options;
    options.cards = devserver::CardCatalog::load(QDir(QStringLiteral(QM_SOURCE_ASSETS)).filePath(QStringLiteral("cards")));
    options.seed = 7;
    options.passwordIterations = 1000;
    options.throttles = devserver::Throttles::none();
    impl->server = std::make_unique<devserver::DevServer>(std::move(options), impl->clock);
    if (!impl->server->listen(0)) {
        QTextStream(stderr) << "gallery: the development server cannot listen\n";
        return nullptr;
    }
    const QString url = impl->server->baseUrl();
    impl->host = std::make_unique<Member>(url);
    impl->pim = std::make_unique<Member>(url);
    impl->oat = std::make_unique<Member>(url);
    try {
        impl->playTo(static_cast<int>(at - kStages.begin()));
        if (!impl->sessionId.isEmpty())
            impl->refreshCard();
    } catch (...) {
        QTextStream(stderr) << "gallery: playing the team to " << stage
                            << " failed: " << qm::errorText(std::current_exception()) << "\n";
        return nullptr;
    }
    return std::unique_ptr<TeamStage>(new TeamStage(std::move(impl)));
}

std::vector<qm::Override> TeamStage::clientOf(const QString& who) const
{
    const Member& member = who == QLatin1String("host") ? *m_impl->host : *m_impl->pim;
    return serverAt(m_impl->server->baseUrl(), std::make_shared<MemoryTokenStore>(member.tokens->token()));
}

QString TeamStage::fill(QString path) const
{
    path.replace(QStringLiteral("{room}"), m_impl->roomId);
    path.replace(QStringLiteral("{session}"), m_impl->sessionId);
    path.replace(QStringLiteral("{card}"), m_impl->cardId);
    return path;
}

std::optional<TeamLocation> teamLocation(const QString& location)
{
    if (!location.startsWith(QStringLiteral("team-")))
        return std::nullopt;
    const QString prefix = location.section(QLatin1Char(':'), 0, 0);
    const QString stage = prefix.mid(5).section(QLatin1Char('@'), 0, 0);
    const QString who = prefix.section(QLatin1Char('@'), 1);
    if (who != QLatin1String("host") && who != QLatin1String("member"))
        return std::nullopt;
    return TeamLocation{stage, who, location.section(QLatin1Char(':'), 1)};
}

} // namespace gallery
