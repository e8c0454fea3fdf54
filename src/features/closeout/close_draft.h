#pragma once
// The unfinished close-out of a decided session, kept so that leaving the
// screen loses nothing. Stored as the session's reserved "__close_draft__"
// insight; a closed draft stays stored but is never offered again.

#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/next_action.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class CloseDraft {
public:
    CloseDraft() = default;
    CloseDraft(NextAction action, QString bridge, bool open);

    // The next action as far as the player has filled it.
    const NextAction& action() const { return m_action; }
    // The bridge line as far as the player has written it.
    const QString& bridge() const { return m_bridge; }
    // True while the close-out is unfinished.
    bool open() const { return m_open; }

    QString encode() const;
    // None for blank text, malformed JSON or JSON that is not an object; a
    // value of another kind under a known key throws qm::TypeError.
    static std::optional<CloseDraft> tryDecode(const QString& text);

    bool operator==(const CloseDraft&) const = default;

private:
    NextAction m_action;
    QString m_bridge;
    bool m_open = false;
};

// The "__close_draft__" records, for ReservedRecords.
struct CloseDraftCodec {
    using Value = CloseDraft;
    using Written = CloseDraft;
    static constexpr QLatin1String marker = ReservedInsight::closeDraftMarker;
    static std::optional<CloseDraft> decode(const Insight& insight) { return CloseDraft::tryDecode(insight.text()); }
    static QString encode(const CloseDraft& draft) { return draft.encode(); }
    static bool pinned(const CloseDraft&) { return false; }
};

// "close_draft_" followed by the session id.
QString closeDraftId(const QString& sessionId);

// The stored record of a draft, saved at the given moment.
Insight closeDraftInsight(const QString& sessionId, const CloseDraft& draft, const qm::Instant& savedAt);

// The session's draft while it is open, from the first draft record of the
// session in the given order; else none.
std::optional<CloseDraft> openCloseDraft(const QList<Insight>& insights, const QString& sessionId);

} // namespace qm
