#pragma once

#include "features/multiplayer/screens/room_form_page.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class ApiError;
class LineField;

// Lets anyone signed in, guests too, enter a room by its code at
// "/team/join": typed digit by digit or pasted, also as a whole invite link.
// The joined room becomes the active room and its lobby opens.
class JoinRoomScreen : public RoomFormPage {
    Q_OBJECT
public:
    explicit JoinRoomScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~JoinRoomScreen() override;

    // What the user reads when the join failed: the reply's words first
    // (full, lock, start/active/progress), then its status.
    static QString friendlyError(const ApiError& error, const QString& code);

    QString codeText() const;
    QCoro::Task<> join(QString text);

private:
    bool formFor(const std::optional<AuthUser>& user) const override;
    QWidget* buildForm() override;
    QWidget* buildTurnedAway() override;
    void refreshControls() override;
    void forgetForm() override;
    void edited(const QString& text);

    QString m_code;
    LineField* m_field = nullptr;
};

} // namespace qm
