#pragma once
// The views of a team's group norms, shared by the lobby, the card, reveal,
// vote and summary screens: the roles panel (with the host's reassign sheet),
// the roles strip, the advisory-timer notice, the devil's-advocate section
// with its card and composer, the team record and its Markdown form. Also the
// explicit roles of a room and the one-line shortener of quoted ideas.

#include "domain/models/room_member.h"
#include "features/multiplayer/engine/team_role.h"
#include "features/multiplayer/engine/team_role_map.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qm {

class BusyButton;
class GrowingTextField;
class KitText;
class TeamGameActions;
struct TeamGameView;

// The explicit roles of a room, by room id; any failure gives the empty map,
// so it never fails. Disposed when nobody watches it.
extern const qm::FutureProviderFamily<TeamRoleMap, QString> roomRolesProvider;

// The team record as Markdown (roles, final vote, dissent recorded, close
// objections, devil's advocate), each section closed by an empty line, the
// whole without trailing white space; "" with nothing to record. Names and
// bodies go in as written, unescaped.
QString teamRecordMarkdown(const TeamGameView& view);

// Trimmed, line feeds as blanks, at most 80 UTF-16 units: 77 and "..." when
// longer.
QString snippet(const QString& text);

// The lobby's roles: owner, scribe and timekeeper with their holders (the
// effective roles of the room's explicit roles and its members), rotating
// ones marked. For the host every row opens the reassign sheet. Key
// "team_roles_panel"; nothing without members.
class TeamRolesPanel : public QWidget {
    Q_OBJECT
public:
    TeamRolesPanel(qm::ProviderContainer& container, QString roomId, QList<RoomMember> members, bool canEdit,
                   QWidget* parent = nullptr);
    ~TeamRolesPanel() override;

    // The room's members changed: the rows follow.
    void setMembers(QList<RoomMember> members);
    // Opens the sheet of the role; a pick of another member is sent as the
    // role's only change and the explicit roles reload.
    QCoro::Task<> reassign(TeamRole role, std::optional<QString> currentHolder);

private:
    void render(qm::WidgetRef& ref);
    void rebuild();

    qm::ProviderContainer* m_container;
    QString m_roomId;
    QList<RoomMember> m_members;
    bool m_canEdit;
    TeamRoleMap m_explicit;
    QWidget* m_panel = nullptr;
    std::unique_ptr<qm::WidgetRef> m_ref;  // last: its subscriptions end first
};

// One chip per held role, owner first: the role's icon and "title: name".
// Key "team_roles_strip"; nothing for an empty map.
class TeamRolesStrip : public QWidget {
    Q_OBJECT
public:
    TeamRolesStrip(const TeamRoleMap& roles, const std::function<QString(const QString&)>& nameFor,
                   QWidget* parent = nullptr);
};

// The advisory timer above the card: the expired box (key
// "team_timer_expired", which wins over a remaining time), else one line with
// the remaining time (paused or running), else nothing.
class TeamTimerNotice : public QWidget {
    Q_OBJECT
public:
    TeamTimerNotice(std::optional<std::chrono::milliseconds> remaining, bool expired, bool viewerIsHost, bool paused,
                    std::optional<QString> timekeeperName, QWidget* parent = nullptr);
};

// A devil's advocate's counter-argument, tinted red. Key "dissent_card".
class DissentCard : public QWidget {
    Q_OBJECT
public:
    DissentCard(const QString& dissenterName, const QString& body, std::optional<QString> attackedIdea,
                QWidget* parent = nullptr);
};

// Where the round's devil's advocate writes the counter-argument. Key
// "dissent_composer"; the field "dissent_field" keeps at most 500
// user-perceived characters; "dissent_submit" sends the trimmed text.
class DissentComposer : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<>(QString)>;
    static constexpr int kMaxLength = 500;

    DissentComposer(std::optional<QString> leadingIdea, const QString& initialText, Send send,
                    QWidget* parent = nullptr);

    QString text() const;
    bool isSending() const { return m_sending; }
    // Sends the trimmed text unless it is blank or a send runs; a failure of
    // the send is passed on once the flag is cleared.
    QCoro::Task<> send();

private:
    void edited();
    void refresh();

    Send m_send;
    bool m_sending = false;
    GrowingTextField* m_field;
    KitText* m_counter;
    BusyButton* m_submit;
};

// The devil's-advocate part of the reveal and vote screens: nothing without
// a devil's advocate; the composer for the devil's advocate, a waiting box
// (key "dissent_waiting") for everybody else, the card once the note exists.
// setView keeps a composer (and its text) while the composer stays.
class DissentSection : public QWidget {
    Q_OBJECT
public:
    DissentSection(const TeamGameView& view, std::shared_ptr<TeamGameActions> actions, QWidget* parent = nullptr);

    void setView(const TeamGameView& view);
    DissentComposer* composer() const;

private:
    enum class Shown { nothing, composer, waiting, card };
    QVBoxLayout* m_column;
    std::shared_ptr<TeamGameActions> m_actions;
    Shown m_shown = Shown::nothing;
    QString m_shownKey;  // what the shown view was made from
    QWidget* m_content = nullptr;
};

// The team record on the summary (key "team_record"): roles, final vote,
// minority reasons, close objections and devil's advocates, each only when
// it has content.
class TeamRecordSection : public QWidget {
    Q_OBJECT
public:
    explicit TeamRecordSection(const TeamGameView& view, QWidget* parent = nullptr);
};

} // namespace qm
