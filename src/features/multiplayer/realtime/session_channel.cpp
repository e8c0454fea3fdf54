#include "features/multiplayer/realtime/session_channel.h"

#include "data/remote/api_error.h"
#include "qm/errors.h"

#include <QDebug>

namespace qm {

int priority(RefreshCause cause)
{
    switch (cause) {
    case RefreshCause::initial:
        return 2;
    case RefreshCause::reconnect:
        return 1;
    case RefreshCause::event:
        return 0;
    }
    return 0;
}

SessionChannel::SessionChannel(std::shared_ptr<RealtimeRepository> realtime, QString sessionId, qm::Scheduler& scheduler)
    : m_realtime(std::move(realtime)), m_sessionId(std::move(sessionId)), m_scheduler(scheduler),
      m_self(std::make_shared<SessionChannel*>(this))
{
}

SessionChannel::~SessionChannel()
{
    close();
    *m_self = nullptr;
}

template <typename T>
void SessionChannel::watch(const qm::Stream<T>& stream)
{
    // What a watch emits is not looked at: the owner reloads everything. An
    // error of the session's or a card's watch (a 403 while the server
    // catches up) is not a change, and the others go on.
    m_subscriptions.push_back(stream.listen([this](const T&) { schedule(RefreshCause::event); },
                                            [](std::exception_ptr) {}));
}

void SessionChannel::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    m_subscriptions.push_back(m_realtime->connectionState().listen([this](const ConnState& state) {
        onConnectionState(state);
    }, [](std::exception_ptr) {}));
    watch(m_realtime->watchSession(m_sessionId));
    watch(m_realtime->watchVotes(m_sessionId));
    schedule(RefreshCause::initial);
}

template <typename T>
void SessionChannel::watchMembership(const qm::Stream<T>& stream)
{
    // The room refused to show itself after one of its changes: this member
    // may have been removed, and only the reload can tell it so.
    m_subscriptions.push_back(stream.listen([this](const T&) { schedule(RefreshCause::event); },
                                            [this](std::exception_ptr failure) {
                                                if (isHiddenOrGone(failure))
                                                    schedule(RefreshCause::event);
                                            }));
}

void SessionChannel::watchRoom(const QString& roomId)
{
    if (m_closed)
        return;
    watchMembership(m_realtime->watchMembers(roomId));
    watchMembership(m_realtime->watchRoom(roomId));
}

void SessionChannel::watchCard(const QString& sessionCardId)
{
    if (m_closed || m_watchedCardId == sessionCardId)
        return;
    m_watchedCardId = sessionCardId;
    m_cardSubscription.cancel();
    m_cardSubscription = m_realtime->watchRevealedAnswers(sessionCardId).listen(
        [this](const QList<TeamAnswer>&) { schedule(RefreshCause::event); }, [](std::exception_ptr) {});
}

void SessionChannel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_debounceTimer.cancel();
    m_burstTimer.cancel();
    m_cardSubscription.cancel();
    for (qm::Subscription& subscription : m_subscriptions)
        subscription.cancel();
    m_subscriptions.clear();
    if (!m_refreshes.isClosed())
        m_refreshes.close();
    if (!m_connections.isClosed())
        m_connections.close();
}

void SessionChannel::schedule(RefreshCause cause)
{
    if (m_closed)
        return;
    const bool pending = m_debounceTimer.isActive();
    // Within a burst only a stronger cause replaces the one it will carry.
    if (!pending || priority(cause) > priority(m_pendingCause))
        m_pendingCause = cause;
    if (!pending) {
        // Members who react all the while would otherwise push the refresh
        // back for as long as they go on, and nobody's screen would change.
        m_burstTimer = m_scheduler.after(longestDelay, [this] { fire(); });
    }
    m_debounceTimer = m_scheduler.after(debounce, [this] { fire(); });
}

void SessionChannel::fire()
{
    m_debounceTimer.cancel();
    m_burstTimer.cancel();
    const RefreshCause cause = m_pendingCause;
    m_pendingCause = RefreshCause::event;
    if (m_closed || m_refreshes.isClosed())
        return;
    m_refreshes.add(cause);
}

void SessionChannel::onConnectionState(ConnState state)
{
    const ConnState previous = m_lastConnection;
    m_lastConnection = state;
    if (!m_connections.isClosed())
        m_connections.add(state);
    if (state == ConnState::connected && previous != ConnState::connected)
        resubscribeThenRefresh();
}

void SessionChannel::resubscribeThenRefresh()
{
    // The task owns what it needs; the channel may be closed or gone when the
    // socket has sent its frames.
    [](std::shared_ptr<RealtimeRepository> realtime, std::weak_ptr<SessionChannel*> self) -> QCoro::Task<> {
        try {
            co_await realtime->resubscribe();
        } catch (...) {
            qDebug().noquote() << "resubscribe failed:" << qm::errorText(std::current_exception());
        }
        const auto channel = self.lock();
        if (channel && *channel)
            (*channel)->schedule(RefreshCause::reconnect);
    }(m_realtime, m_self);
}

} // namespace qm
