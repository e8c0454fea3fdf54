/*
 * Runs the start-up work in order: settings, then the card decks and the session store side by
 * side, then the figures read ahead. The provider at the end supplies the real steps, and
 * runBootstrap only fixes their order and how failures travel. Reading ahead gives way to the
 * event loop between reads, and its failures are logged rather than passed on. After a local write
 * the same figures are read again through FigureRefresh.
 */
#include "app/bootstrap.h"

#include "qm/errors.h"

#include <QCoroTimer>
#include <QDebug>

#include <memory>
#include <optional>

namespace qm {

namespace {

// Where the two concurrent steps leave their outcome.
struct Outcomes {
    int finished = 0;
    std::exception_ptr firstFailure;
};

// An exception from the step is kept in outcomes instead of leaving here, so the caller can wait
// for both steps. step is taken by value because a coroutine lambda reads its captures from the
// closure, which must live until the step ends.
QCoro::Task<> runStep(std::function<QCoro::Task<>()> step, std::shared_ptr<Outcomes> outcomes)
{
    try {
        if (step)
            co_await step();
    } catch (...) {
        if (!outcomes->firstFailure)
            outcomes->firstFailure = std::current_exception();
    }
    ++outcomes->finished;
}

void readFigure(const qm::ProviderAccess& ref, const FigureRead& read, const char* when)
{
    try {
        read(ref);
    } catch (...) {
        qDebug().noquote() << "deriving a figure" << when << "failed:" << qm::errorText(std::current_exception());
    }
}

// Lets the event loop turn once (a frame of the splash) before going on.
QCoro::Task<> nextTurn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

QCoro::Task<> openStore(SessionRepository& repository)
{
    // Outside the try: a store that cannot be opened fails the start-up, while a failed read below
    // is only logged.
    co_await repository.init();
    try {
        co_await nextTurn();
        const QList<SoloSession> sessions = co_await repository.all();
        co_await nextTurn();
        // By session, as home's figures read them: the whole box's sorted
        // list is left to the screens that ask for it.
        co_await repository.insightsBySession();
        co_await nextTurn();
        co_await repository.allOpportunities();
        co_await nextTurn();
        QList<QString> ids;
        ids.reserve(sessions.size());
        for (const SoloSession& session : sessions)
            ids.append(session.id());
        co_await repository.answersForSessions(std::move(ids));
    } catch (...) {
        qDebug().noquote() << "reading the store at start-up failed:" << qm::errorText(std::current_exception());
    }
}

QCoro::Task<> deriveFigures(qm::ProviderAccess ref, std::vector<FigureRead> reads)
{
    for (const auto& read : reads) {
        co_await nextTurn();
        readFigure(ref, read, "at start-up");
    }
}

FigureRefresh::FigureRefresh(qm::ProviderAccess access, qm::Scheduler& scheduler, std::vector<FigureRead> reads)
    : m_access(std::move(access)), m_scheduler(scheduler), m_reads(std::move(reads))
{
}

void FigureRefresh::afterWrite()
{
    // readFrom indexes the list unchecked, so an empty one must not be scheduled.
    if (!m_reads.empty())
        m_next = m_scheduler.after(settle, [this] { readFrom(0); });
}

// Reads one figure and schedules the next as its own task, so the event loop can run between them;
// the last one schedules nothing.
void FigureRefresh::readFrom(std::size_t index)
{
    readFigure(m_access, m_reads[index], "after a write");
    if (index + 1 < m_reads.size())
        m_next = m_scheduler.after(std::chrono::milliseconds(0), [this, index] { readFrom(index + 1); });
}

QCoro::Task<> runBootstrap(BootstrapSteps steps)
{
    if (steps.loadSettings)
        co_await steps.loadSettings();
    auto outcomes = std::make_shared<Outcomes>();
    // Both start here (tasks run eagerly up to their first wait), so the
    // decks and the store load at the same time.
    QCoro::Task<> cards = runStep(std::move(steps.initCards), outcomes);
    QCoro::Task<> store = runStep(std::move(steps.initStore), outcomes);
    // A failure in the cards does not surface at this wait, so the store still finishes before the
    // failure is rethrown below; the figures are then not derived.
    co_await std::move(cards);
    co_await std::move(store);
    if (outcomes->firstFailure)
        std::rethrow_exception(outcomes->firstFailure);
    if (steps.deriveFigures)
        co_await steps.deriveFigures();
}

} // namespace qm

#include "core/services/settings_providers.h"
#include "data/providers/local_data_providers.h"
#include "features/home/screens/home_screen.h"

namespace qm {

const qm::FutureProvider<void> bootstrapProvider(
    [](qm::Ref& ref) -> QCoro::Task<> {
        BootstrapSteps steps;
        // Copies of ref, not the reference, live in the steps across their waits.
        steps.loadSettings = [ref]() -> QCoro::Task<> { co_await ref.notifier(appSettingsProvider).load(); };
        steps.initCards = [ref]() -> QCoro::Task<> { co_await ref.read(cardRepositoryProvider)->init(); };
        steps.initStore = [ref]() -> QCoro::Task<> { co_await openStore(*ref.read(sessionStoreProvider)); };
        steps.deriveFigures = [ref]() -> QCoro::Task<> { co_await deriveFigures(ref, HomeScreen::figureReads()); };
        co_await runBootstrap(std::move(steps));
    },
    {.name = "bootstrapProvider"});

const qm::Provider<std::shared_ptr<const LocalWriteFollower>> localWriteRefreshProvider(
    [](qm::Ref& ref) -> std::shared_ptr<const LocalWriteFollower> {
        const std::shared_ptr<LocalWrites> writes = ref.watch(localWritesProvider);
        const qm::ProviderAccess access = ref;
        auto follower = std::make_shared<LocalWriteFollower>(access, ref.scheduler(), HomeScreen::figureReads());
        // The listener gets a plain pointer into the follower; a shared pointer could let the
        // follower's own subscription keep it alive.
        follower->subscription =
            writes->stream().listen([figures = &follower->figures](const LocalWrite&) { figures->afterWrite(); });
        return follower;
    },
    {.name = "localWriteRefreshProvider"});

} // namespace qm
