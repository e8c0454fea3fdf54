#pragma once
// Keeps one member's copy of a team session's shared canvas: loads it from
// the server, reloads it on the session's realtime traffic, shows the
// member's own edits before the server confirms them, and remembers per
// field who edited it last ("opportunities" events name the field and the
// editor). Independent of the team game engine: it has a channel and
// subscriptions of its own and never reads the engine's state.
//
// Reloads run one at a time, trailing: the running one may have read the
// server before the change a later signal tells of, so every signal that
// arrives while one runs is served by exactly one more reload after it.

#include "domain/repositories/team_session_repository.h"
#include "features/multiplayer/engine/single_flight_reload.h"
#include "features/multiplayer/engine/team_canvas.h"
#include "features/multiplayer/realtime/session_channel.h"

#include "qm/json.h"
#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qm {

class TeamCanvasController : public qm::AsyncNotifier<TeamCanvas> {
public:
    explicit TeamCanvasController(QString sessionId);
    ~TeamCanvasController() override;

    const QString& sessionId() const { return m_sessionId; }

    // The canvas of the server, or a blank one in memory when the server has
    // none for this member (403, 404); any other failure fails the build and
    // nothing listens.
    QCoro::Task<TeamCanvas> build(qm::Ref& ref) override;

    // Shows the trimmed value at once, attributed to the signed-in member,
    // and sends it; true once the server took it. An unchanged value or an
    // unknown key sends nothing: false. A failed request puts back the
    // canvas held before and rethrows.
    QCoro::Task<bool> setField(QString key, QString value);

private:
    std::optional<TeamCanvas> held() const;
    bool live(int generation) const { return !m_disposed && generation == m_generation && mounted(); }
    void listenOnce();
    void onEdit(const qm::Json& event);
    QCoro::Task<> refresh();
    QCoro::Task<> doRefresh();
    void teardown();
    QString currentUserId() const;
    std::shared_ptr<TeamSessionRepository> sessions() const;

    QString m_sessionId;
    std::unique_ptr<SessionChannel> m_channel;
    qm::Subscription m_refreshSubscription;
    qm::Subscription m_editSubscription;
    SingleFlightReload m_reloads{[this] { return doRefresh(); }};
    bool m_disposed = false;
    // A build after an invalidation starts over; work of an earlier one stays out.
    int m_generation = 0;
};

// One controller per session id, kept (with its channel) for the rest of the
// run once made, unless invalidated.
extern const qm::AsyncNotifierProviderFamily<TeamCanvasController, QString> teamCanvasControllerProvider;

} // namespace qm
