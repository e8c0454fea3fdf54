#pragma once
// The team close as one member writes it, apart from its screen: the draft
// the writer edits, seeded once from the server's draft (or prefilled), sent
// 700 ms after the last edit and at once on a page move, and flushed when the
// writer goes away. When another member saves meanwhile, the writer goes on
// from that member's draft and keeps what it typed since its own last save on
// every field the other left alone. A close that is done is only read: its
// draft is the server's and nothing is sent.
//
// Its TeamSummaryFlow tells it what every build knows (follow) and forwards
// the form's edits and page moves; the screen builds the form anew whenever
// formGeneration rises.

#include "domain/models/decision.h"
#include "domain/models/opportunity.h"
#include "domain/models/team_close_state.h"
#include "features/multiplayer/model/team_close_model.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/json.h"
#include "qm/scheduler.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

class TeamCloseWriter {
public:
    // Sends the whole draft with the writer's page (empty without one).
    using SaveDraft = std::function<QCoro::Task<>(qm::Json draft, QString page)>;

    static constexpr std::chrono::milliseconds kSaveDelay{700};

    TeamCloseWriter(qm::Scheduler& scheduler, SaveDraft save);
    // Sends a save still waiting for its delay (started, not awaited).
    ~TeamCloseWriter();
    TeamCloseWriter(const TeamCloseWriter&) = delete;
    TeamCloseWriter& operator=(const TeamCloseWriter&) = delete;

    // The writer test without a take-over: no view, no closer, no own id, or
    // this member is the closer.
    static bool writesByRight(const std::optional<TeamGameView>& view);
    // By right, or after a take-over by a member who may close.
    bool writes(const std::optional<TeamGameView>& view) const;
    static bool isDone(const std::optional<TeamGameView>& view);

    const TeamCloseDraft& draft() const { return m_draft; }
    // Rises with every seed: the form's key.
    int formGeneration() const { return m_formGeneration; }
    const std::optional<TeamCloseField>& initialPage() const { return m_initialPage; }
    const std::optional<TeamCloseField>& currentPage() const { return m_currentPage; }
    bool hasPendingSave() const { return m_saveTimer.isActive(); }
    // Called when a save found a newer draft of another member and went on
    // from it: the form is to be built anew.
    void setOnNewForm(std::function<void()> onNewForm) { m_onNewForm = std::move(onNewForm); }
    // Called when the server refused or never got a draft save.
    void setOnSaveFailed(std::function<void()> onSaveFailed) { *m_onSaveFailed = std::move(onSaveFailed); }

    // At every build. A writer seeds once the session view has settled and
    // goes on from a newer draft of another member; any other member, and
    // every member once the close is done, reads the server's draft.
    void follow(const std::optional<TeamGameView>& view, bool viewSettled, const Opportunity& opportunity,
                Decision decision);

    // The form's edit: saved kSaveDelay after the last one.
    void edit(const TeamCloseDraft& draft);
    // The form's page move: saved at once.
    void movePage(TeamCloseField page);
    // This member continues the close of an absent writer: the next follow
    // seeds from the server's draft and page.
    void takeOver();
    // A fresh form that opens on the page (the finish found it blocking).
    void restartOn(std::optional<TeamCloseField> page);
    // The plan is stored: a save still waiting is dropped.
    void dropPendingSave();

private:
    void seed(const std::optional<TeamGameView>& view, const Opportunity& opportunity, Decision decision);
    bool seedIsStale() const;
    // Goes on from the server's newer draft, keeping what this writer typed
    // since its last save on the fields the other writer did not change;
    // true when some of that typing was kept.
    bool goOnFromServer();
    void noteSeen();
    void scheduleSave();
    void saveNow();

    qm::Scheduler* m_scheduler;
    SaveDraft m_save;
    std::function<void()> m_onNewForm;
    // Shared with the saves in flight, which outlive the writer.
    std::shared_ptr<std::function<void()>> m_onSaveFailed = std::make_shared<std::function<void()>>();

    TeamCloseDraft m_draft;
    bool m_seeded = false;
    bool m_takeOver = false;
    int m_formGeneration = 0;
    std::optional<TeamCloseField> m_initialPage;
    std::optional<TeamCloseField> m_currentPage;
    qm::TimerHandle m_saveTimer;

    // The close as the last build knew it, and who this member is.
    std::optional<TeamCloseState> m_close;
    QString m_me;
    // The server's close as this writer last saw it: a change since then by
    // another member means that member's draft is newer than this seed.
    std::optional<QString> m_seenUpdatedBy;
    qm::Json m_seenDraft = qm::Json::object();
    // The draft this writer last sent, or seeded from: what it typed since
    // is what differs from it.
    qm::Json m_sent = qm::Json::object();
};

} // namespace qm
