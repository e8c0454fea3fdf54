#pragma once
// The writer's side of the team close: one question a page. It does not talk
// to the server; its owner (the team summary) saves the draft.

#include "domain/models/decision.h"
#include "features/multiplayer/model/team_close_model.h"
#include "features/multiplayer/widgets/team_close_date_picker.h"

#include "qm/time.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class ChoiceChip;
class KitButton;
class KitText;
class StepperFrame;
class ExampleReveal;

// A player of the room the PARK owner can be picked from.
struct TeamCloseMember {
    QString id;
    QString name;
    friend bool operator==(const TeamCloseMember&, const TeamCloseMember&) = default;
};

struct TeamNextActionConfig {
    Decision decision = Decision::build;
    std::function<void(const TeamCloseDraft&)> onChanged;
    // The writer pressed the last page's button and that page does not block.
    std::function<void()> onDone;
    bool showBlockers = false;
    std::optional<QString> ownerRoleName;
    std::optional<QString> ownerRoleId;
    // Read only when the form is created.
    TeamCloseDraft draft;
    QString defaultAiRole;
    std::optional<TeamCloseField> initialPage;
    std::optional<QString> parkOwnerId;
    // Told the new page after a move by the forward or backward button.
    std::function<void(TeamCloseField)> onPageChanged;
    QList<TeamCloseMember> members;
    // teamCloseDefaultPicker unless given.
    TeamCloseDatePicker pickDate;
};

// The writer's form. The owner creates a new one for a fresh draft and calls
// reconfigure on every rebuild; only the decision, the callbacks, the
// blockers flag, the owner role, the members and the picker are read then.
//
// Keys: team_close_progress_bar, team_close_progress, team_close_page_<page>,
// team_summary_next, team_close_back, team_summary_blocker, the inputs
// team_close_experiment … team_close_notes, team_summary_due,
// team_close_reopen, team_close_confidence_<value>, team_close_example,
// team_close_show_example, team_close_park_owner (the drop-down),
// team_close_park_owner_<id> (its entries), team_close_park_owner_name.
class TeamNextActionForm : public QWidget {
    Q_OBJECT
public:
    explicit TeamNextActionForm(TeamNextActionConfig config, QWidget* parent = nullptr);
    ~TeamNextActionForm() override;

    void reconfigure(TeamNextActionConfig config);

    TeamCloseDraft draft() const;
    TeamCloseField currentPage() const;
    bool blockerShown() const { return m_showBlocker; }

private:
    QList<TeamCloseField> pages() const;
    qm::Instant now() const;
    void edited();
    void emitDraft();
    void prefillOwner();
    void jumpToFirstBlocked();
    void next();
    void back();
    void rebuildPage();
    void refresh();
    QWidget* buildTextPage(TeamCloseField page);
    QWidget* buildDatePage(TeamCloseField page);
    QWidget* buildConfidencePage();
    QWidget* buildBasisPage();
    QWidget* buildParkOwnerRow();
    QCoro::Task<> pickDay(TeamCloseField page);
    QCoro::Task<> pickOwner();

    TeamNextActionConfig m_config;
    QHash<ActionField, QString> m_texts;
    std::optional<int> m_confidence;
    QString m_basis;
    std::optional<qm::Instant> m_dueDate;
    std::optional<qm::Instant> m_reopenOn;
    std::optional<QString> m_ownerId;
    bool m_ownerTouched = false;
    int m_index = 0;
    bool m_showBlocker = false;
    QSet<TeamCloseField> m_revealed;

    StepperFrame* m_frame = nullptr;
    // Parts of the current page that follow edits without a new page.
    QPointer<QWidget> m_textField;
    QPointer<ExampleReveal> m_example;
    QPointer<KitButton> m_dateButton;
    QPointer<KitButton> m_ownerDropDown;
    QPointer<KitText> m_ownerName;
    QList<QPointer<ChoiceChip>> m_confidenceChips;
};

} // namespace qm
