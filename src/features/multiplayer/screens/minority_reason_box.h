#pragma once
// The reason a member who voted against the team's decision gives, in one
// line, and the saved line once the server has it.

#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace qm {

class BusyButton;
class KitText;

// The one-line reason of a member who voted against the result; the saved
// line once the server has it.
class MinorityReasonBox : public QWidget {
    Q_OBJECT
public:
    MinorityReasonBox(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);

    void setView(const TeamGameView& view);
    QCoro::Task<> save();
    bool isSaving() const { return m_saving; }

private:
    void refreshButton();

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    bool m_saving = false;
    KitText* m_title;
    QWidget* m_editor;
    QLineEdit* m_field;
    BusyButton* m_save;
    KitText* m_saved;
};

} // namespace qm
