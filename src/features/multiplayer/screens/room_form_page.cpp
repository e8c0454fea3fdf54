/*
 * Holds the page around a room form and decides, from the signed-in user, whether the form or the
 * turned-away view fills it. Watching the user makes render run again when that user changes, but
 * the body is replaced only when the answer of formFor flips, so text typed into a form survives
 * other changes. Derived screens supply both views and call addFoot while building the form, which
 * sets the error note and button that setError and refreshControls then work on.
 */
#include "features/multiplayer/screens/room_form_page.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_page.h"
#include "core/widgets/buttons.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/widgets/error_note.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qm {

RoomFormPage::RoomFormPage(qm::ProviderContainer& container, const QString& key, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_scaffold(new PageScaffold(title, PageScaffold::Leading::back))
    , m_slot(new QWidget)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(key);
    m_request.setOnBusyChanged([this] { refreshControls(); });
    markAppPage(this);
    auto* page = new QWidget;
    auto* column = columnOf(page);
    column->addWidget(connectionBannerAt(container, 720));
    columnOf(m_slot);
    column->addWidget(m_slot, 1);
    m_scaffold->setBody(page);
    columnOf(this)->addWidget(new ReducedMotionListener(container, m_scaffold, this));
}

QString RoomFormPage::unreachableText()
{
    return QStringLiteral("Could not reach the server. Check your connection and try again.");
}

void RoomFormPage::start()
{
    // Cannot happen in the constructor: render calls formFor and the builders, which are pure
    // virtual until the derived object exists.
    m_ref.renderNow();
}

void RoomFormPage::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<std::optional<AuthUser>> user = ref.watch(currentUserProvider);
    const std::optional<AuthUser>* known = user.valueOrNull();
    // With no value known yet, the user is treated as signed out.
    const bool form = formFor(known ? *known : std::nullopt);
    // The optional starts empty and equals neither true nor false, so the first render gets past
    // this and builds a body.
    if (m_formShown == form)
        return;
    m_formShown = form;
    // The old body is about to go, so the pointers into it are dropped before it is replaced. The
    // turned-away view may leave them null, which is why setError tests for that.
    m_error = nullptr;
    m_cta = nullptr;
    forgetForm();
    replaceChild(m_slot, form ? buildForm() : buildTurnedAway());
    refreshControls();
}

StepColumn* RoomFormPage::formColumn(const QString& key, QMarginsF insets)
{
    auto* list = new StepColumn(720, insets, 0);
    list->setObjectName(key);
    return list;
}

void RoomFormPage::addFoot(StepColumn* list, const QString& errorKey, const QString& label, const QString& key,
                           std::function<void()> onPressed)
{
    m_error = new ErrorNote;
    m_error->setObjectName(errorKey);
    list->addWidget(m_error);
    list->addSpacing(12);
    m_cta = new BusyButton(label, ButtonVariant::filled, std::move(onPressed));
    m_cta->setObjectName(key);
    m_cta->spinner()->setFixedSize(20, 20);
    list->addWidget(m_cta);
}

QWidget* RoomFormPage::signInView(const QString& key, AppIcon icon, const QString& title, const QString& text)
{
    QPointer<RoomFormPage> self(this);
    auto* view = new EmptyStateView(icon, nullptr, title, text, QStringLiteral("SIGN IN"), [self] {
        if (self)
            AppNavigation::pushSignIn(self);
    });
    view->setObjectName(key);
    return view;
}

void RoomFormPage::setError(const std::optional<QString>& message)
{
    if (m_error)
        m_error->setMessage(message);
}

QCoro::Task<> RoomFormPage::runRequest(const char* what, const std::function<QCoro::Task<>()>& request,
                                       const std::function<QString(const ApiError&)>& refused)
{
    // A second press during a request does nothing, not even clear the error.
    if (m_request.isBusy())
        co_return;
    setError(std::nullopt);
    // Runs only while the page exists; `refused` outlives the awaited run.
    const FailureReport report = [this, &refused](const std::exception_ptr& failure) {
        // An exception_ptr can only be told apart by rethrowing it. An ApiError goes to `refused`
        // whatever its status; the rest gets the fixed text.
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& error) {
            setError(refused(error));
        } catch (...) {
            setError(unreachableText());
        }
    };
    co_await m_request.run(QString::fromUtf8(what), request, report);
}

} // namespace qm
