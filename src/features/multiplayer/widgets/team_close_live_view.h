#pragma once
// The watchers' side of the team close: the writer's draft live, one card a
// page with agree or object. It does not talk to the server; its owner (the
// team summary) sends the answers.

#include "domain/models/decision.h"
#include "features/multiplayer/model/team_close_model.h"

#include "qm/time.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace qm {

class KitText;
class LineField;
class TeamClosePageCard;

struct TeamCloseLiveConfig {
    Decision decision = Decision::build;
    TeamCloseDraft draft;
    QString writerName;
    std::optional<TeamCloseField> writerPage;
    // This member's answers on the server: true agrees, false objects.
    std::map<TeamCloseField, bool> myAcks;
    // Sends one answer; a failure is only logged.
    std::function<QCoro::Task<>(TeamCloseField page, bool agree, QString note)> onAck;
    // The close is saved: the plan is only read, with nothing left to agree to.
    bool closed = false;
};

// What every other member sees while the writer fills the close. Taps, notes
// being typed and sent notes live in the view and survive reconfigure; a
// page tapped here shows the tap whatever the server reports later.
//
// Keys: team_close_live, team_close_live_intro, team_close_objection_<page>
// and those of each page's TeamClosePageCard.
class TeamCloseLiveView : public QWidget {
    Q_OBJECT
public:
    explicit TeamCloseLiveView(TeamCloseLiveConfig config, QWidget* parent = nullptr);
    ~TeamCloseLiveView() override;

    void reconfigure(TeamCloseLiveConfig config);

    // The member's choice on the page as shown: the tap here, else the server's.
    std::optional<bool> choiceOn(TeamCloseField page) const;
    bool noteSent(TeamCloseField page) const { return m_sent.contains(page); }

private:
    void rebuildCards();
    void refresh();
    QCoro::Task<> tap(TeamCloseField page, bool agree);
    QCoro::Task<> sendNote(TeamCloseField page);
    qm::Instant now() const;

    TeamCloseLiveConfig m_config;
    std::map<TeamCloseField, bool> m_local;
    std::map<TeamCloseField, QPointer<LineField>> m_inputs;
    // The line under each input that says what its limit kept.
    std::map<TeamCloseField, QPointer<KitText>> m_cutNotes;
    QSet<TeamCloseField> m_sent;
    KitText* m_intro = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QList<TeamClosePageCard*> m_pageCards;
    QList<TeamCloseField> m_shownPages;
};

} // namespace qm
