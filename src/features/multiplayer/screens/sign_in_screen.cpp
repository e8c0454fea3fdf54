/*
 * Signs the user in with an account, registers a new one or lets them in as a guest, with one form
 * slot whose content follows the mode. What is typed is kept in members rather than in the fields,
 * so a form can be thrown away and rebuilt without losing it. Every change ends in
 * refreshControls, which derives the state of the controls from those members and the busy flag. A
 * submit passes through guard, which allows one request at a time and turns a failure into the
 * error note, then sendRequest, and on success finish leaves the screen.
 */
#include "features/multiplayer/screens/sign_in_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_page.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/widgets/error_note.h"

#include "qm/router.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kInfo{0xe88e};

const QString kUnreachable = QStringLiteral("Could not reach the server. Check your connection and try again.");

// Stacks a field under its label, with the optional extras below it in the order `below`, then
// `note`; a null one takes no row.
QWidget* labelled(const QString& label, QWidget* field, QWidget* below = nullptr, QWidget* note = nullptr)
{
    auto* box = new QWidget;
    auto* column = columnOf(box, 6);
    column->addWidget(new KitText(label, TextRoles::labelMedium(), ColorRoles::inkMuted()));
    column->addWidget(field);
    if (below)
        column->addWidget(below);
    if (note)
        column->addWidget(note);
    return box;
}

} // namespace

SignInScreen::SignInScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    setObjectName(QStringLiteral("sign_in_screen"));
    m_request.setOnBusyChanged([this] { refreshControls(); });
    markAppPage(this);
    auto* scaffold = new PageScaffold(QString(), PageScaffold::Leading::close);
    QPointer<SignInScreen> self(this);
    // Closing goes home however the screen was reached, unlike finish, which prefers to return to
    // the page underneath.
    scaffold->setOnLeading([self] {
        if (self)
            AppNavigation::goHome(self);
    });

    auto* list = new StepColumn(720, QMarginsF(16, 8, 16, 48), 0);
    list->setObjectName(QStringLiteral("sign_in_list"));
    list->addWidget(new KitText(QStringLiteral("Sign in to play with your team"), TextRoles::headlineSmall(),
                                ColorRoles::ink()));
    list->addSpacing(6);
    list->addWidget(new KitText(QStringLiteral("Solo works without an account. Team Mode needs a name other players can see."),
                                TextRoles::bodyMedium(), ColorRoles::inkMuted()));
    list->addSpacing(20);

    // The segments in the order of the modes.
    m_modeToggle = new SegmentedButton(QStringList{QStringLiteral("Sign in"), QStringLiteral("Sign up"),
                                                   QStringLiteral("Guest")},
                                       static_cast<int>(m_mode), [self](int index) {
                                           if (self && index >= 0)
                                               self->setMode(static_cast<Mode>(index));
                                       });
    m_modeToggle->setObjectName(QStringLiteral("sign_in_mode"));
    m_modeToggle->setShowsCheck(false);
    // Indexed like the segments above. A new segment needs a name here as well, since the loop
    // runs to the toggle's count and would otherwise read past the end of the array.
    static const char* const keys[] = {"sign_in_mode_signIn", "sign_in_mode_register", "sign_in_mode_guest"};
    for (int i = 0; i < m_modeToggle->count(); ++i)
        m_modeToggle->segment(i)->setObjectName(QString::fromLatin1(keys[i]));
    auto* toggle = m_modeToggle;
    list->addWidget(toggle);
    list->addSpacing(20);

    auto* slot = new QWidget;
    m_formSlot = columnOf(slot);
    list->addWidget(slot);
    list->addSpacing(16);
    m_error = new ErrorNote;
    m_error->setObjectName(QStringLiteral("sign_in_error"));
    list->addWidget(m_error);
    list->addStretch(1);

    scaffold->setBody(list);
    columnOf(this)->addWidget(new ReducedMotionListener(container, scaffold, this));
    // Comes last because it fills m_formSlot and then refreshes the controls, which needs the mode
    // toggle to exist.
    rebuildForm();
}

SignInScreen::~SignInScreen() = default;

bool SignInScreen::emailValid(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email.trimmed()).hasMatch();
}

QString SignInScreen::friendlyError(const std::exception_ptr& error, Mode mode)
{
    // Stays -1 for an error that is not an ApiError, which matches none of the cases below and
    // ends at the general text.
    int status = -1;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& apiError) {
        status = apiError.statusCode();
    } catch (...) {
    }
    if (status == 0)
        return kUnreachable;
    // The same status can mean different things by mode, so these cases test both: a 409 while
    // signing in, or a 401 as a guest, falls through to the general text. Status 0 and 429 read
    // the same in every mode.
    if (mode == Mode::registerAccount && status == 409)
        return QStringLiteral("An account with this email already exists. Sign in instead.");
    if (mode == Mode::registerAccount && (status == 400 || status == 422))
        return QStringLiteral("Use a valid email and a password of at least 8 characters.");
    if (mode == Mode::signIn && status == 401)
        return QStringLiteral("Wrong email or password.");
    if (status == 429)
        return QStringLiteral("Too many attempts. Wait 15 minutes, then try again.");
    return QStringLiteral("Something went wrong signing you in. Try again.");
}

// Registering needs 8 characters, so "abcdefg" with 7 fails, while signing in accepts any password
// that is not empty and leaves the verdict to the server.
bool SignInScreen::accountValid() const
{
    if (!emailValid(m_email))
        return false;
    // The password counts as typed, spaces included.
    return m_mode == Mode::registerAccount ? m_password.size() >= 8 : !m_password.isEmpty();
}

bool SignInScreen::nicknameValid() const
{
    // Counted after trimming, as the nickname is sent: "ab " passes with 2, " a " fails with 1.
    return m_nickname.trimmed().size() >= 2;
}

void SignInScreen::setMode(Mode mode)
{
    // The form that sent a request stays until the answer is in, so its error appears under the
    // form it belongs to.
    if (m_request.isBusy())
        return;
    m_error->setMessage(std::nullopt);
    // Choosing the current mode again keeps the form and its focus; the refresh sets the toggle
    // back to the segment of m_mode.
    if (mode == m_mode) {
        refreshControls();
        return;
    }
    m_mode = mode;
    rebuildForm();
}

void SignInScreen::rebuildForm()
{
    if (m_form) {
        // Out of the window at once (so nothing finds its fields), deleted
        // later (the switch link that asked for this is one of them).
        m_form->hide();
        m_form->setParent(nullptr);
        m_form->deleteLater();
    }
    // Each builder sets only the fields of its own mode, and refreshControls takes null to mean
    // "not in this form". Without the reset it would touch widgets of the form just sent for
    // deletion. m_submit needs none, because both builders make a new one before the refresh.
    m_nameField = m_emailField = m_passwordField = m_nicknameField = nullptr;
    m_nameCounter = nullptr;
    m_passwordToggle = nullptr;
    m_switch = nullptr;
    m_form = m_mode == Mode::guest ? buildGuest() : buildAccount();
    m_formSlot->addWidget(m_form);
    refreshControls();
}

// Serves both signing in and registering; registering adds the name field and the password hint.
// Email and password are filled from the members, so an address typed under one mode is still
// there after switching to the other.
QWidget* SignInScreen::buildAccount()
{
    const bool registering = m_mode == Mode::registerAccount;
    auto* form = new QWidget;
    form->setObjectName(registering ? QStringLiteral("sign_in_register") : QStringLiteral("sign_in_login"));
    auto* column = columnOf(form, 16);
    QPointer<SignInScreen> self(this);

    if (registering) {
        m_nameField = new LineField(QStringLiteral("What should the team call you?"));
        m_nameField->setObjectName(QStringLiteral("sign_in_name_field"));
        KitText* nameCut = limitWithNote(m_nameField, 40, QStringLiteral("sign_in_name_cut"));
        m_nameField->setText(m_name);
        m_nameCounter = new KitText(QString(), TextRoles::labelSmall(), ColorRoles::inkMuted());
        m_nameCounter->setAlignment(Qt::AlignRight);
        // Attached after setText, so that putting the kept text back cannot run refreshControls on
        // a half-built form, while m_submit still points at the old button. The other fields
        // follow the same order.
        m_nameField->setOnChanged([this](const QString& text) {
            m_name = text;
            refreshControls();
        });
        column->addWidget(labelled(QStringLiteral("Name (optional)"), m_nameField, m_nameCounter, nameCut));
    }

    m_emailField = new LineField(QStringLiteral("you@example.com"));
    m_emailField->setObjectName(QStringLiteral("sign_in_email_field"));
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_emailField->setText(m_email);
    m_emailField->setOnChanged([this](const QString& text) {
        m_email = text;
        refreshControls();
    });
    column->addWidget(labelled(QStringLiteral("Email"), m_emailField));

    m_passwordField = new LineField;
    m_passwordField->setObjectName(QStringLiteral("sign_in_password_field"));
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_passwordField->setText(m_password);
    m_passwordField->setOnChanged([this](const QString& text) {
        m_password = text;
        refreshControls();
    });
    m_passwordField->setOnSubmitted([self](const QString&) {
        if (self && self->accountValid())
            self->submitAccount();
    });
    // Gets no icon or label here: refreshControls sets both, along with the echo mode, from
    // m_passwordShown. rebuildForm does not reset that flag, so a password made visible stays
    // visible when the mode changes.
    m_passwordToggle = m_passwordField->addTrailingButton();
    m_passwordToggle->setObjectName(QStringLiteral("sign_in_password_toggle"));
    QObject::connect(m_passwordToggle, &QAction::triggered, this, [this] {
        m_passwordShown = !m_passwordShown;
        refreshControls();
        // A renamed button in focus is not read again: its new state is said.
        Accessibility::announce(m_passwordField, m_passwordShown ? QStringLiteral("Password shown")
                                                                 : QStringLiteral("Password hidden"));
    });
    KitText* hint = nullptr;
    if (registering) {
        hint = new KitText(QStringLiteral("At least 8 characters"), TextRoles::bodySmall(), ColorRoles::inkMuted());
        // The rule under the field is read with it.
        m_passwordField->setAccessibleDescription(hint->text());
    }
    column->addWidget(labelled(QStringLiteral("Password"), m_passwordField, hint));

    m_submit = new BusyButton(registering ? QStringLiteral("CREATE ACCOUNT") : QStringLiteral("SIGN IN"),
                              ButtonVariant::filled, [self] {
                                  if (self)
                                      self->submitAccount();
                              });
    m_submit->setObjectName(QStringLiteral("sign_in_submit"));
    m_submit->spinner()->setFixedSize(20, 20);
    column->addWidget(m_submit);

    m_switch = textButton(registering ? QStringLiteral("Already have an account? Sign in")
                                      : QStringLiteral("New here? Create an account"),
                          [self, registering] {
                              if (self)
                                  self->setMode(registering ? Mode::signIn : Mode::registerAccount);
                          });
    m_switch->setObjectName(QStringLiteral("sign_in_switch_mode"));
    column->addWidget(m_switch, 0, Qt::AlignHCenter);

    auto* footer = new KitText(QStringLiteral("An account lets you create rooms and keep your sessions."),
                               TextRoles::bodySmall(), ColorRoles::inkMuted());
    footer->setAlignment(Qt::AlignHCenter);
    column->addWidget(footer);
    return form;
}

QWidget* SignInScreen::buildGuest()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("sign_in_guest"));
    auto* column = columnOf(form, 16);
    QPointer<SignInScreen> self(this);

    m_nicknameField = new LineField(QStringLiteral("What should the team call you?"));
    m_nicknameField->setObjectName(QStringLiteral("sign_in_nickname_field"));
    // The limit is in place before the kept text is put back. The nickname has its own member, so
    // a name typed for registering does not carry over to this field.
    KitText* nicknameCut = limitWithNote(m_nicknameField, 24, QStringLiteral("sign_in_nickname_cut"));
    m_nicknameField->setText(m_nickname);
    m_nicknameField->setOnChanged([this](const QString& text) {
        m_nickname = text;
        refreshControls();
    });
    m_nicknameField->setOnSubmitted([self](const QString&) {
        if (self && self->nicknameValid())
            self->signInAsGuest();
    });
    column->addWidget(labelled(QStringLiteral("Nickname"), m_nicknameField, nullptr, nicknameCut));

    const QColor amber = AppColors::warning();
    // The alpha values thin the same amber for both parts: 0x24 is 36 of 255, about 14 percent,
    // for the fill, and 0x66 is 102 of 255, or 40 percent, for the border.
    auto* note = new RoundedBox(ColorRoles::fixed(QColor(amber.red(), amber.green(), amber.blue(), 0x24)),
                                ColorRoles::fixed(QColor(amber.red(), amber.green(), amber.blue(), 0x66)), 12, 1);
    note->setObjectName(QStringLiteral("sign_in_guest_note"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new KitIcon(kInfo, 18, ColorRoles::ink(), note), 0, Qt::AlignTop);
    row->addWidget(new KitText(QStringLiteral("As a guest you can join a room and play. Creating a room needs an account."),
                               TextRoles::bodySmall(), ColorRoles::ink(), note),
                   1);
    column->addWidget(note);

    m_submit = new BusyButton(QStringLiteral("JOIN AS GUEST"), ButtonVariant::filled, [self] {
        if (self)
            self->signInAsGuest();
    });
    m_submit->setObjectName(QStringLiteral("sign_in_guest_continue"));
    m_submit->spinner()->setFixedSize(20, 20);
    column->addWidget(m_submit);
    return form;
}

// Safe to call at any time after the form is built, and called after each edit, mode change and
// change of the busy flag. It only reads the members and writes to the controls, so new state that
// affects a control belongs here rather than in a handler.
void SignInScreen::refreshControls()
{
    m_modeToggle->setSelected(static_cast<int>(m_mode));
    m_modeToggle->setEnabled(!m_request.isBusy());
    for (LineField* field : {m_nameField, m_emailField, m_passwordField, m_nicknameField}) {
        if (field)
            field->setEnabled(!m_request.isBusy());
    }
    // Counts the text as typed, spaces included, though the name is trimmed before it is sent. The
    // 40 has to match the limit set on the field in buildAccount.
    if (m_nameCounter)
        m_nameCounter->setText(QStringLiteral("%1/40").arg(m_name.size()));
    if (m_passwordField) {
        m_passwordField->setEchoMode(m_passwordShown ? QLineEdit::Normal : QLineEdit::Password);
        const QColor muted = PaletteContext::palette(this).inkMuted;
        // Icon and label name what a press will do, not the present state: a visible password
        // offers "Hide password".
        m_passwordToggle->setIcon(toQIcon(m_passwordShown ? KitIcons::visibilityOff : AppIcons::visibility, muted, 20));
        m_passwordToggle->setToolTip(m_passwordShown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        m_passwordToggle->setText(m_passwordToggle->toolTip());
        m_passwordToggle->setEnabled(!m_request.isBusy());
    }
    if (m_switch)
        m_switch->setEnabled(!m_request.isBusy());
    if (m_submit) {
        m_submit->setBusy(m_request.isBusy());
        // While a request runs, the button's state is left to setBusy; validity decides again once
        // the request has ended.
        if (!m_request.isBusy())
            m_submit->setEnabled(m_mode == Mode::guest ? nicknameValid() : accountValid());
        // Said while the button waits for the form.
        Accessibility::setDisabledReason(
            m_submit, m_request.isBusy() ? QString()
                      : m_mode == Mode::guest ? QStringLiteral("Enter a nickname of at least 2 characters.")
                      : m_mode == Mode::registerAccount
                          ? QStringLiteral("Enter a valid email and a password of at least 8 characters.")
                          : QStringLiteral("Enter a valid email and your password."));
    }
}

// Takes the mode before the request starts, so the error text fits the form that was sent. `send`
// and `report` are named locals because they must live until the awaited run is over. An ApiError
// gets a text by its status and mode; any other exception counts as the server being out of reach.
QCoro::Task<> SignInScreen::guard(Request request)
{
    if (m_request.isBusy())
        co_return;
    m_error->setMessage(std::nullopt);
    const Mode mode = m_mode;
    const std::function<QCoro::Task<>()> send = [this, request] { return sendRequest(request); };
    // Runs only while the screen exists.
    const FailureReport report = [this, mode](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError&) {
            m_error->setMessage(friendlyError(failure, mode));
        } catch (...) {
            m_error->setMessage(kUnreachable);
        }
    };
    co_await m_request.run(QStringLiteral("sign-in"), send, report);
}

// Copies everything it needs before the first wait, since the screen may be destroyed during any
// of them. A failed call throws out of here into the run that guard awaits, so the lines after it
// happen only on success.
QCoro::Task<> SignInScreen::sendRequest(Request request)
{
    QPointer<SignInScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const Mode mode = m_mode;
    // Named locals, not temporaries of the awaited expressions.
    const QString name = m_name.trimmed();
    const QString email = m_email.trimmed();
    const QString password = m_password;
    const QString nickname = m_nickname.trimmed();
    const std::shared_ptr<AuthRepository> auth = container->read(authRepositoryProvider);
    if (request == Request::guest)
        co_await auth->signInAsGuest(nickname);
    else if (mode == Mode::registerAccount)
        co_await auth->registerAccount(email, password, name);
    else
        co_await auth->login(email, password);
    // From here on the members may be gone with the screen. The sign-in itself has gone through by
    // then; only the haptic and the navigation are dropped.
    if (!self)
        co_return;
    const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
    co_await haptics->submit();
    if (!self)
        co_return;
    // Has to come before finish, which may take this screen away and m_request with it.
    m_request.stayBusy();  // on the way out
    finish();
}

QCoro::Task<> SignInScreen::submitAccount()
{
    // Checked here as well as by the button and the Enter key, so a direct call with an incomplete
    // form sends nothing and leaves a shown error in place.
    if (!accountValid())
        co_return;
    co_await guard(Request::account);
}

QCoro::Task<> SignInScreen::signInAsGuest()
{
    if (!nicknameValid())
        co_return;
    co_await guard(Request::guest);
}

// Returns to the page that opened this one when there is one. With nothing to go back to, or no
// router found, it goes to the team page instead.
void SignInScreen::finish()
{
    qm::Router* router = AppNavigation::routerFor(this);
    if (router && router->canPop())
        router->pop();
    else
        AppNavigation::goTeam(this);
}

} // namespace qm
