#pragma once

#include "core/widgets/user_action.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QAction;
class QVBoxLayout;

namespace qm {

class BusyButton;
class SegmentedButton;
class ErrorNote;
class KitButton;
class KitText;
class LineField;

// Gives a user the name team play needs, at "/auth/sign-in": sign in to an
// account, create one, or join as a guest with a nickname. A success goes
// back to whoever opened it, else to the team home; the close button always
// goes home.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { signIn, registerAccount, guest };

    explicit SignInScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~SignInScreen() override;

    static bool emailValid(const QString& email);
    // What the user reads when a request failed, for this mode.
    static QString friendlyError(const std::exception_ptr& error, Mode mode);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isBusy() const { return m_request.isBusy(); }
    bool accountValid() const;
    bool nicknameValid() const;

    QCoro::Task<> submitAccount();
    QCoro::Task<> signInAsGuest();

private:
    enum class Request { account, guest };
    // One request at a time; a failure ends in one error text.
    QCoro::Task<> guard(Request request);
    QCoro::Task<> sendRequest(Request request);
    void finish();
    void rebuildForm();
    QWidget* buildAccount();
    QWidget* buildGuest();
    void refreshControls();

    qm::ProviderContainer* m_container;
    Mode m_mode = Mode::signIn;
    OneAtATime m_request{this};
    bool m_passwordShown = false;
    QString m_name;
    QString m_email;
    QString m_password;
    QString m_nickname;

    QVBoxLayout* m_formSlot = nullptr;
    QWidget* m_form = nullptr;
    SegmentedButton* m_modeToggle = nullptr;
    LineField* m_nameField = nullptr;
    KitText* m_nameCounter = nullptr;
    LineField* m_emailField = nullptr;
    LineField* m_passwordField = nullptr;
    QAction* m_passwordToggle = nullptr;
    LineField* m_nicknameField = nullptr;
    BusyButton* m_submit = nullptr;
    KitButton* m_switch = nullptr;
    ErrorNote* m_error = nullptr;
};

} // namespace qm
