#include "features/multiplayer/flows/team_close_writer.h"

#include "qm/errors.h"

#include <QDebug>

#include <set>
#include <string>

namespace qm {

namespace {

QCoro::Task<> sendDraft(TeamCloseWriter::SaveDraft save, qm::Json draft, QString page,
                        std::weak_ptr<std::function<void()>> onFailed)
{
    try {
        co_await save(std::move(draft), std::move(page));
    } catch (...) {
        // The next edit or page move sends the whole draft again.
        qDebug().noquote() << "save close draft failed:" << qm::errorText(std::current_exception());
        // Told only while the writer still lives.
        if (const std::shared_ptr<std::function<void()>> tell = onFailed.lock(); tell && *tell)
            (*tell)();
    }
}

} // namespace

TeamCloseWriter::TeamCloseWriter(qm::Scheduler& scheduler, SaveDraft save)
    : m_scheduler(&scheduler), m_save(std::move(save))
{
}

TeamCloseWriter::~TeamCloseWriter()
{
    // The last 700 ms of typing still go out.
    if (m_saveTimer.isActive()) {
        m_saveTimer.cancel();
        sendDraft(m_save, teamCloseDraftToJson(m_draft), m_currentPage ? valueName(*m_currentPage) : QString(), {});
    }
}

bool TeamCloseWriter::writesByRight(const std::optional<TeamGameView>& view)
{
    if (!view)
        return true;
    const QString closer = view->closerId();
    return closer.isEmpty() || view->myUserId.isEmpty() || view->myUserId == closer;
}

bool TeamCloseWriter::writes(const std::optional<TeamGameView>& view) const
{
    if (writesByRight(view))
        return true;
    return m_takeOver && view->mayClose(view->myUserId);
}

bool TeamCloseWriter::isDone(const std::optional<TeamGameView>& view)
{
    return view && view->close && view->close->closed();
}

void TeamCloseWriter::follow(const std::optional<TeamGameView>& view, bool viewSettled, const Opportunity& opportunity,
                             Decision decision)
{
    m_close = view ? view->close : std::nullopt;
    m_me = view ? view->myUserId : QString();
    if (isDone(view) || !writes(view)) {
        // Only read: nothing of this member's goes out.
        m_saveTimer.cancel();
        m_draft = teamCloseDraftFromJson(m_close ? m_close->draft() : qm::Json::object());
        return;
    }
    if (seedIsStale())
        goOnFromServer();
    // Seeded once the session is known (or known to be missing), so that a
    // resumed draft is not hidden under a prefill.
    if (viewSettled)
        seed(view, opportunity, decision);
    noteSeen();
}

void TeamCloseWriter::seed(const std::optional<TeamGameView>& view, const Opportunity& opportunity, Decision decision)
{
    if (m_seeded)
        return;
    m_seeded = true;
    ++m_formGeneration;
    noteSeen();
    if (m_close && m_close->hasDraft()) {
        // Resumes where the server's draft stands, also after a take-over,
        // on the page it names (none when it names no page).
        m_draft = teamCloseDraftFromJson(m_close->draft());
        m_sent = m_close->draft();
        m_initialPage = teamCloseFieldNamed(m_close->page());
        m_currentPage = m_initialPage;
        return;
    }
    // No page until the writer moves: the saves name none.
    std::optional<QString> parkOwner;
    std::optional<QString> parkOwnerName;
    std::optional<QString> winning;
    if (view) {
        const QString owner = view->parkOwnerId();
        if (!owner.isEmpty()) {
            parkOwner = owner;
            parkOwnerName = view->nameFor(owner);
        }
        if (view->insightLeaders.size() == 1)
            if (const std::optional<TeamAnswer> answer = view->answerById(view->insightLeaders.first()))
                winning = answer->content();
    }
    m_draft = teamClosePrefill(decision, opportunity, parkOwner, parkOwnerName, winning);
    m_sent = teamCloseDraftToJson(m_draft);
}

void TeamCloseWriter::noteSeen()
{
    m_seenUpdatedBy = m_close ? m_close->updatedBy() : std::nullopt;
    m_seenDraft = m_close ? m_close->draft() : qm::Json::object();
}

bool TeamCloseWriter::seedIsStale() const
{
    if (!m_seeded || !m_close || m_close->closed())
        return false;
    const std::optional<QString>& by = m_close->updatedBy();
    if (!by || by->isEmpty() || *by == m_me)
        return false;
    // Another member saved since this writer last looked: their draft is
    // newer than this writer's seed.
    return by != m_seenUpdatedBy || m_close->draft() != m_seenDraft;
}

bool TeamCloseWriter::goOnFromServer()
{
    const qm::Json theirs = m_close->draft().is_object() ? m_close->draft() : qm::Json::object();
    const qm::Json mine = teamCloseDraftToJson(m_draft);
    qm::Json merged = theirs;
    std::set<std::string> keys;
    for (const auto& [key, value] : mine.items())
        keys.insert(key);
    for (const auto& [key, value] : m_sent.items())
        keys.insert(key);
    const auto at = [](const qm::Json& object, const std::string& key) {
        return object.contains(key) ? object.at(key) : qm::Json();
    };
    for (const std::string& key : keys) {
        const qm::Json typed = at(mine, key);
        const qm::Json sent = at(m_sent, key);
        // What the other writer changed wins; what only this one changed stays.
        if (typed == sent || at(theirs, key) != sent)
            continue;
        if (typed.is_null())
            merged.erase(key);
        else
            merged[key] = typed;
    }
    m_draft = teamCloseDraftFromJson(merged);
    m_sent = theirs;
    // The form opens where the other writer stands, as a seed from the
    // server's draft does.
    m_initialPage = teamCloseFieldNamed(m_close->page());
    m_currentPage = m_initialPage;
    ++m_formGeneration;
    noteSeen();
    // What this writer typed since its last save goes out as before: with
    // the timer that was running, or at the next edit.
    const bool kept = merged != theirs;
    if (!kept)
        m_saveTimer.cancel();
    return kept;
}

void TeamCloseWriter::edit(const TeamCloseDraft& draft)
{
    m_draft = draft;
    scheduleSave();
}

void TeamCloseWriter::movePage(TeamCloseField page)
{
    m_currentPage = page;
    saveNow();
}

void TeamCloseWriter::takeOver()
{
    m_takeOver = true;
    m_seeded = false;
}

void TeamCloseWriter::restartOn(std::optional<TeamCloseField> page)
{
    ++m_formGeneration;
    m_initialPage = page;
}

void TeamCloseWriter::dropPendingSave()
{
    m_saveTimer.cancel();
}

void TeamCloseWriter::scheduleSave()
{
    m_saveTimer.cancel();
    m_saveTimer = m_scheduler->after(kSaveDelay, [this] { saveNow(); });
}

void TeamCloseWriter::saveNow()
{
    m_saveTimer.cancel();
    if (m_close && m_close->closed())
        return;
    const bool stale = seedIsStale();
    if (stale && !goOnFromServer()) {
        // Nothing of this writer's is unsent: the other's draft stands as it is.
        if (m_onNewForm)
            m_onNewForm();
        return;
    }
    const qm::Json draft = teamCloseDraftToJson(m_draft);
    m_sent = draft;
    sendDraft(m_save, draft, m_currentPage ? valueName(*m_currentPage) : QString(), m_onSaveFailed);
    if (stale && m_onNewForm)
        m_onNewForm();
}

} // namespace qm
