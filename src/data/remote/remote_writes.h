#pragma once
// The team server's revisions, by kind of its data, and the transport that
// moves them on. A request that wrote one of these kinds and went through
// moves its revision on; a failed one does not. Readers of the server's data
// follow the revision of what they read instead of every writer knowing
// which cached reads to refresh. Other members' changes reach the device by
// the realtime channel; whoever hears one moves the revision on as well
// (RemoteWrites::heard).

#include "data/remote/api_transport.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace qm {

enum class RemoteWriteKind { roles, experiments, checkIns, room };

QString valueName(RemoteWriteKind kind);

// The kinds a request path reads (a GET) or writes (a POST or a PATCH); none
// for the data the team engine follows by the realtime channel.
QList<RemoteWriteKind> remoteKindsOf(const QString& path);

class RemoteWrites {
public:
    // How many writes of the kind went through, from 0 at the start of the run.
    quint64 revision(RemoteWriteKind kind) const { return m_revisions[static_cast<std::size_t>(kind)]; }
    // Moves the revision on, then tells whoever follows (set by the app).
    void heard(RemoteWriteKind kind);
    std::function<void(RemoteWriteKind)> onMoved;

private:
    std::array<quint64, 4> m_revisions{};
};

// Called before each read of a kind; the app checks there that a provider
// that caches the read follows the kind's revision, and throws to refuse.
using RemoteReadCheck = std::function<void(RemoteWriteKind kind)>;

// An ApiTransport that moves the revisions of what each write went through
// for on, once the server accepted it, and checks each read.
class AnnouncingApiTransport final : public ApiTransport {
public:
    AnnouncingApiTransport(std::shared_ptr<ApiTransport> inner, std::shared_ptr<RemoteWrites> writes,
                           RemoteReadCheck check = {});

    QCoro::Task<qm::Json> getJson(QString path) override;
    QCoro::Task<qm::Json> getJsonList(QString path) override;
    QCoro::Task<qm::Json> post(QString path, std::optional<qm::Json> body = std::nullopt,
                               Unauthorized unauthorized = Unauthorized::ClearsToken) override;
    QCoro::Task<qm::Json> patch(QString path, qm::Json body) override;

private:
    void checkRead(const QString& path) const;
    void wrote(const QString& path) const;

    std::shared_ptr<ApiTransport> m_inner;
    std::shared_ptr<RemoteWrites> m_writes;
    RemoteReadCheck m_check;
};

} // namespace qm
