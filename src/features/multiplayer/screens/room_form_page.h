#pragma once
// What the create room and join room screens share: the page (app bar with
// its back arrow, the connection banner, the content at most 720 wide at
// the top centre), the choice between the form and the view that turns the
// user away, made again only when that choice flips, the form's error note
// and busy button at its foot, and the one way a request of the form runs.

#include "core/theme/app_icons.h"
#include "core/widgets/user_action.h"
#include "domain/models/auth_user.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class ApiError;
class BusyButton;
class ErrorNote;
class PageScaffold;
class StepColumn;

class RoomFormPage : public QWidget {
    Q_OBJECT
public:
    // Shown when a request fails otherwise than by the server's answer.
    static QString unreachableText();

    bool isBusy() const { return m_request.isBusy(); }

protected:
    RoomFormPage(qm::ProviderContainer& container, const QString& key, const QString& title,
                 QWidget* parent = nullptr);
    // Shows the first body; the derived screen calls it once it is made.
    void start();

    // Whether the form is for this user (absent: nobody is signed in).
    virtual bool formFor(const std::optional<AuthUser>& user) const = 0;
    // The form's column; its foot comes from addFoot.
    virtual QWidget* buildForm() = 0;
    // The view shown instead of the form.
    virtual QWidget* buildTurnedAway() = 0;
    // Brings the form's controls up to date (busy, validity).
    virtual void refreshControls() = 0;
    // The views of the body that was replaced are gone.
    virtual void forgetForm() = 0;

    // The form's scrolling column, 720 wide at most, with these insets.
    static StepColumn* formColumn(const QString& key, QMarginsF insets);
    // The error note and the busy button under the form.
    void addFoot(StepColumn* list, const QString& errorKey, const QString& label, const QString& key,
                 std::function<void()> onPressed);
    // The shared empty-state view whose SIGN IN opens the sign-in screen.
    QWidget* signInView(const QString& key, AppIcon icon, const QString& title, const QString& text);

    // Runs the form's request: busy while it runs, the error cleared first;
    // a refusal of the server gives the text `refused` makes of it, any
    // other failure the unreachable text and the debug line `what` + " failed: ".
    // Busy is cleared and the error shown only while the page still exists.
    // Both functions must outlive the request (the caller's locals, awaited).
    QCoro::Task<> runRequest(const char* what, const std::function<QCoro::Task<>()>& request,
                             const std::function<QString(const ApiError&)>& refused);
    void setError(const std::optional<QString>& message);

    qm::ProviderContainer* m_container;
    ErrorNote* m_error = nullptr;
    BusyButton* m_cta = nullptr;

private:
    void render(qm::WidgetRef& ref);

    OneAtATime m_request{this};
    std::optional<bool> m_formShown;
    PageScaffold* m_scaffold;
    QWidget* m_slot;
    qm::WidgetRef m_ref;  // last: its subscriptions end first
};

} // namespace qm
