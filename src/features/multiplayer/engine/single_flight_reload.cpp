#include "features/multiplayer/engine/single_flight_reload.h"

#include "qm/errors.h"

#include <exception>

namespace qm {

// Shared with the coroutines of its run() calls, so that a reset (a new
// flight) leaves them a flight that is over instead of a dangling one.
struct SingleFlightReload::Flight {
    bool running = false;
    // Asked for while a reload ran: one more follows it.
    bool again = false;
    bool over = false;
    int begun = 0;
    int ended = 0;
    // One event per reload that ends; closed when the flight is over.
    qm::StreamController<bool> endings{qm::StreamMode::Broadcast};

    void end()
    {
        over = true;
        if (!endings.isClosed())
            endings.close();
    }
};

SingleFlightReload::SingleFlightReload(Reload reload)
    : m_reload(std::move(reload)), m_flight(std::make_shared<Flight>())
{
}

SingleFlightReload::~SingleFlightReload()
{
    m_flight->end();
}

QCoro::Task<> SingleFlightReload::run()
{
    // Only locals from here on: the owner may reset this object meanwhile.
    const std::shared_ptr<Flight> flight = m_flight;
    if (flight->over)
        co_return;
    if (flight->running) {
        flight->again = true;
        const int served = flight->begun + 1;
        try {
            while (!flight->over && flight->ended < served) {
                qm::Stream<bool> ended = flight->endings.stream();
                co_await qm::firstOf(std::move(ended));
            }
        } catch (const qm::StateError&) {
            // The flight ended while this call waited: it is let go.
        }
        co_return;
    }
    const Reload reload = m_reload;
    std::exception_ptr failure;
    flight->running = true;
    do {
        flight->again = false;
        ++flight->begun;
        try {
            co_await reload();
        } catch (...) {
            failure = std::current_exception();
        }
        if (flight->over)
            break;
        ++flight->ended;
        flight->endings.add(true);
    } while (flight->again);
    flight->running = false;
    if (failure)
        std::rethrow_exception(failure);
}

void SingleFlightReload::reset()
{
    m_flight->end();
    m_flight = std::make_shared<Flight>();
}

bool SingleFlightReload::isRunning() const
{
    return m_flight->running;
}

} // namespace qm
