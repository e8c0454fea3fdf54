/*
 * Matches a read's session ids with the insight lists grouped by session, and remembers the
 * result. The memo kept in DerivedMemos first tests whether its last answer still holds, mostly by
 * comparing shared list buffers instead of contents. If it does not hold, place() builds a new
 * one, and the latest lists are kept for the next comparison either way.
 */
#include "data/providers/session_places.h"

#include "domain/repositories/session_repository.h"

namespace qm {

namespace {

struct SessionPlacesFigure {};

class SessionPlacesMemo {
public:
    std::shared_ptr<const SessionPlaces> get(const QList<QString>& sessionIds, const QList<QList<Insight>>& bySession)
    {
        // Without the null test, a first call with empty ids and no lists would match the empty
        // members and return null.
        if (!m_places || !m_sessionIds.isSharedWith(sessionIds) || !sameSessions(bySession))
            place(sessionIds, bySession);
        // The lists held are the latest, so that the next read after a put
        // finds all but the changed ones shared.
        m_lists = bySession;
        return m_places;
    }

private:
    bool sameSessions(const QList<QList<Insight>>& bySession) const
    {
        if (bySession.size() != m_lists.size())
            return false;
        for (qsizetype i = 0; i < bySession.size(); ++i) {
            // A list with a new buffer still passes if its first insight names the session
            // recorded at that index; first() needs a non-empty list.
            if (!bySession[i].isSharedWith(m_lists[i]) && bySession[i].first().sessionId() != m_listSessions[i])
                return false;
        }
        return true;
    }

    void place(const QList<QString>& sessionIds, const QList<QList<Insight>>& bySession)
    {
        // A fresh object is filled, so results handed out earlier stay unchanged. With ids a, b, c
        // and lists of a, c, d, listOf becomes 0, -1, 1 and unpaired becomes 2.
        auto places = std::make_shared<SessionPlaces>();
        places->listOf.reserve(std::size_t(sessionIds.size()));
        std::vector<bool> paired(std::size_t(bySession.size()), false);
        for (const QString& id : sessionIds) {
            const qsizetype at = placeOfSession(bySession, id);
            places->listOf.push_back(at);
            if (at >= 0)
                paired[std::size_t(at)] = true;
        }
        for (qsizetype i = 0; i < bySession.size(); ++i) {
            if (!paired[std::size_t(i)])
                places->unpaired.push_back(i);
        }
        m_listSessions.clear();
        m_listSessions.reserve(bySession.size());
        for (const QList<Insight>& list : bySession)
            m_listSessions.append(list.first().sessionId());
        m_sessionIds = sessionIds;
        m_places = std::move(places);
    }

    QList<QString> m_sessionIds;
    QList<QList<Insight>> m_lists;
    QList<QString> m_listSessions;
    std::shared_ptr<const SessionPlaces> m_places;
};

} // namespace

std::shared_ptr<const SessionPlaces> sessionPlacesOf(DerivedMemos& memos, const QList<QString>& sessionIds,
                                                     const QList<QList<Insight>>& bySession)
{
    return memos.of<SessionPlacesFigure, SessionPlacesMemo>().get(sessionIds, bySession);
}

} // namespace qm
