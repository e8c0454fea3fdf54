#pragma once
// Runs a reload one at a time, trailing. A reload asked for while one runs
// is not run beside it: exactly one more runs after the running one, however
// often it is asked for meanwhile. Whoever asks returns once a reload that
// began after the ask has ended, since the running one may have read the
// server before the change the asker wants to see.
//
// Owned by the object whose state the reload refreshes; every caller keeps
// that owner alive until run() returns.

#include "qm/streams.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace qm {

class SingleFlightReload {
public:
    using Reload = std::function<QCoro::Task<>()>;

    explicit SingleFlightReload(Reload reload);
    ~SingleFlightReload();
    SingleFlightReload(const SingleFlightReload&) = delete;
    SingleFlightReload& operator=(const SingleFlightReload&) = delete;

    // Runs the reload now, or, while one runs, has one more run after it and
    // waits for that one. A failure of a reload this call ran passes on to
    // it, after the reloads it ran have ended; a reload that fails still
    // counts as ended for whoever waits on it.
    QCoro::Task<> run();

    // Starts over: whoever waits is let go, the running reload is the last
    // of its flight and its end serves nobody, and the next run() begins a
    // new flight at once. For a rebuild or a teardown of the owner.
    void reset();

    // A reload is under way (in this flight).
    bool isRunning() const;

private:
    struct Flight;

    Reload m_reload;
    std::shared_ptr<Flight> m_flight;
};

} // namespace qm
