/*
 * Drives the sign-in screen by its object names against a LiveServer and checks the widgets, the
 * route reached and the user the app then holds. The fixture points an app at its own server; a
 * test opens a route, picks a mode, waits until that mode's form shows, and only then types, since
 * each form's key is the sign that its fields can be used. Results are read back through
 * currentUserProvider of the same container the screens were built from. Two suites stand apart
 * from the fixture: one sends requests to a port where nothing answers, the other calls the
 * screen's static rules without a window.
 */
#include "entry_screens.h"
#include "support/keyboard_reach.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/chips.h"
#include "core/widgets/keyboard_support.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/screens/sign_in_screen.h"

#include "qm/testsupport.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace qm::test {
namespace {

using Mode = SignInScreen::Mode;

// The order of the members matters: the server is up before the app takes its address, and it
// outlives the app, as members are destroyed in reverse. world only refers into entry. gtest
// builds a new fixture for each test, so accounts and sessions do not carry over.
class SignInScreenTest : public ::testing::Test {
protected:
    LiveServer server;
    EntryWorld entry{server.baseUrl()};
    ScreenWorld& world = entry.world;

    // The screens are made from the world's own container, so a test that reads a provider sees
    // the state the screen works on. The default opens sign-in as the first page; a test that
    // needs a page below it opens /team and goes on from there.
    void open(const QString& location = QStringLiteral("/auth/sign-in"))
    {
        world.open(location, entryScreens(world.container()));
    }
    // Waits for the provider's future and gives nullopt while nobody is signed in. It reads the
    // provider anew at each call, so it can be polled inside runUntil.
    std::optional<AuthUser> currentUser()
    {
        return await(world.container().readFuture(currentUserProvider));
    }
};

// The three modes are one segmented control, without a check mark, whose
// selection follows the mode.
TEST_F(SignInScreenTest, theModesAreOneSegmentedControl)
{
    open();
    auto* toggle = world.find<SegmentedButton>(QStringLiteral("sign_in_mode"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->count(), 3);
    EXPECT_FALSE(toggle->showsCheck());
    // Segments count from zero: the screen opens on the first, and guest, the third, is number 2.
    EXPECT_EQ(toggle->selected(), 0);
    EXPECT_EQ(toggle->segment(2)->objectName(), QStringLiteral("sign_in_mode_guest"));
    // The pointer found before the click is used after it, so a mode change has to keep this same
    // control and only move its selection.
    world.click(QStringLiteral("sign_in_mode_guest"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_guest")));
    EXPECT_EQ(toggle->selected(), 2);
    EXPECT_TRUE(toggle->segment(2)->isChecked());
    EXPECT_FALSE(toggle->segment(0)->isChecked());
}

TEST_F(SignInScreenTest, guest_joinsWithTheTrimmedNicknameAndLandsOnTheTeamHome)
{
    open();
    world.click(QStringLiteral("sign_in_mode_guest"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_guest")));
    // Four characters are typed but one is left after trimming, so the closed button shows that
    // the length is judged on the trimmed nickname.
    type(world, QStringLiteral("sign_in_nickname_field"), QStringLiteral(" A  "));
    EXPECT_FALSE(enabled(world, QStringLiteral("sign_in_guest_continue")));
    // Return could submit past the disabled button, so the key is tried as well. Settling first
    // gives a wrongly sent request the chance to start before the user is read.
    QTest::keyClick(world.find(QStringLiteral("sign_in_nickname_field")), Qt::Key_Return);
    ScreenWorld::settle();
    EXPECT_EQ(currentUser(), std::nullopt);

    // type adds to what the field holds, so the first attempt has to be cleared away.
    clearField(world, QStringLiteral("sign_in_nickname_field"));
    type(world, QStringLiteral("sign_in_nickname_field"), QStringLiteral("  Ann "));
    ASSERT_TRUE(enabled(world, QStringLiteral("sign_in_guest_continue")));
    world.click(QStringLiteral("sign_in_guest_continue"));
    // Opened directly: nothing to go back to, so the team home.
    ASSERT_TRUE(world.wentTo(QStringLiteral("/team")));
    // Reaching the route does not prove that the provider has its user, so that is waited for
    // separately.
    ASSERT_TRUE(qm::test::runUntil([&] { return currentUser().has_value(); }));
    const std::optional<AuthUser> user = currentUser();
    ASSERT_TRUE(user.has_value());
    EXPECT_TRUE(user->isGuest());
    EXPECT_EQ(user->displayName(), QStringLiteral("Ann"));
    // The list covers the whole test: the mode switch, the refused Return and the join come to one
    // haptic together.
    EXPECT_EQ(world.haptics().played.size(), 1u);
}

// The server gets whole characters: the emoji that fits is sent, the one
// beyond the limit is left out with the note, never half of it.
TEST_F(SignInScreenTest, guest_aNicknameWithAnEmojiReachesTheServerWholeOrWithoutIt)
{
    // stored is expected twice, as the field's text after the paste and as the display name of the
    // new user; cut tells whether the note is shown.
    struct Case {
        QString pasted;
        QString stored;
        bool cut;
    };
    const QString thumb = QStringLiteral("👍");
    // The limit of 24 counts characters as a reader sees them, not UTF-16 units. 23 letters and
    // the thumb make 24 and fit, though the thumb takes two units; 24 letters and the thumb make
    // 25, so the thumb goes as a whole. In the last case the Thai letter with its tone mark is one
    // character and the joined family another: 22 + 1 + 1 = 24, although the string is 32 units
    // long.
    const std::vector<Case> cases{
        {QString(23, u'n') + thumb, QString(23, u'n') + thumb, false},
        {QString(24, u'n') + thumb, QString(24, u'n'), true},
        {QString(22, u'n') + QStringLiteral("ก่") + QStringLiteral("👨‍👩‍👧"), QString(22, u'n') + QStringLiteral("ก่👨‍👩‍👧"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        // A server and an app of its own for each nickname.
        LiveServer caseServer;
        EntryWorld caseEntry{caseServer.baseUrl()};
        ScreenWorld& app = caseEntry.world;
        app.open(QStringLiteral("/auth/sign-in"), entryScreens(app.container()));
        app.click(QStringLiteral("sign_in_mode_guest"));
        ASSERT_TRUE(app.waitFor(QStringLiteral("sign_in_guest")));
        auto* nickname = app.find<QLineEdit>(QStringLiteral("sign_in_nickname_field"));
        ASSERT_NE(nickname, nullptr);
        // The whole text comes in as one edit, so the limit has to find the right place to cut
        // inside it, which typing key by key would not ask of it.
        QGuiApplication::clipboard()->setText(c.pasted);
        nickname->setFocus();
        QTest::keyClick(nickname, Qt::Key_V, Qt::ControlModifier);
        ScreenWorld::settle();
        EXPECT_EQ(nickname->text(), c.stored);
        EXPECT_EQ(app.shows(QStringLiteral("sign_in_nickname_cut")), c.cut);
        app.click(QStringLiteral("sign_in_guest_continue"));
        // The fixture's currentUser reads the fixture's container, so this case needs a reader for
        // its own app.
        const auto user = [&app] { return await(app.container().readFuture(currentUserProvider)); };
        ASSERT_TRUE(qm::test::runUntil([&] { return user().has_value(); }));
        // Compared on the signed-in user and not on the field, so a character broken after leaving
        // the field would show here.
        EXPECT_EQ(user()->displayName(), c.stored);
    }
}

TEST_F(SignInScreenTest, pastedTextsAreOneLineAndACutNameSaysSo)
{
    open();
    world.click(QStringLiteral("sign_in_mode_register"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_register")));
    auto* email = world.find<QLineEdit>(QStringLiteral("sign_in_email_field"));
    ASSERT_NE(email, nullptr);
    // A break at the end is dropped, unlike the one in the middle of the name further down, which
    // turns into a space.
    QGuiApplication::clipboard()->setText(QStringLiteral("eve@example.com\n"));
    email->setFocus();
    QTest::keyClick(email, Qt::Key_V, Qt::ControlModifier);
    // The pasted line's own break is not part of it.
    EXPECT_EQ(email->text(), QStringLiteral("eve@example.com"));
    type(world, QStringLiteral("sign_in_password_field"), QStringLiteral("password1"));
    // The name field is still empty at this point, so a valid email and a long enough password are
    // all that the button asks for.
    EXPECT_TRUE(enabled(world, QStringLiteral("sign_in_submit")));

    auto* name = world.find<QLineEdit>(QStringLiteral("sign_in_name_field"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(world.shows(QStringLiteral("sign_in_name_cut")));
    // The break becomes a space and counts: 38 letters, the space as the 39th and E as the 40th
    // fill the limit, and the remaining "velyn" is left out.
    QGuiApplication::clipboard()->setText(QString(38, u'n') + QStringLiteral("\nEvelyn"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    ScreenWorld::settle();
    EXPECT_EQ(name->text(), QString(38, u'n') + QStringLiteral(" E"));
    EXPECT_TRUE(world.shows(QStringLiteral("sign_in_name_cut")));
    EXPECT_EQ(world.find<QWidget>(QStringLiteral("sign_in_name_cut"))->accessibleName(),
              QStringLiteral("Only the first 40 characters were kept."));
    // One deletion brings the name to 39 characters, and the note must not stay once the text has
    // been edited below the limit.
    QTest::keyClick(name, Qt::Key_Backspace);
    ScreenWorld::settle();
    EXPECT_FALSE(world.shows(QStringLiteral("sign_in_name_cut")));

    // The nickname's 24 the same way.
    world.click(QStringLiteral("sign_in_mode_guest"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_guest")));
    auto* nickname = world.find<QLineEdit>(QStringLiteral("sign_in_nickname_field"));
    QGuiApplication::clipboard()->setText(QString(30, u'k'));
    nickname->setFocus();
    QTest::keyClick(nickname, Qt::Key_V, Qt::ControlModifier);
    ScreenWorld::settle();
    EXPECT_EQ(nickname->text(), QString(24, u'k'));
    EXPECT_TRUE(world.shows(QStringLiteral("sign_in_nickname_cut")));
}

TEST_F(SignInScreenTest, register_needsEightCharactersAndSendsTheTrimmedEmail)
{
    // Starting on the team home puts a page below sign-in, so that a finished registration has
    // somewhere to return to.
    open(QStringLiteral("/team"));
    world.click(QStringLiteral("team_sign_in"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/auth/sign-in")));
    // From the sign-in mode this button leads to the same form as the register segment does.
    world.click(QStringLiteral("sign_in_switch_mode"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_register")));
    type(world, QStringLiteral("sign_in_email_field"), QStringLiteral("  bo@example.com "));
    // Seven characters, the space included, so one short of the rule. The "r" typed later is added
    // to them and makes eight, which shows that a space inside the password counts.
    type(world, QStringLiteral("sign_in_password_field"), QStringLiteral("pass wo"));
    EXPECT_FALSE(enabled(world, QStringLiteral("sign_in_submit")));
    // Disabled, it says why.
    QAccessibleInterface* submit = QAccessible::queryAccessibleInterface(world.find(QStringLiteral("sign_in_submit")));
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text(QAccessible::Description),
              QStringLiteral("Enter a valid email and a password of at least 8 characters."));
    type(world, QStringLiteral("sign_in_password_field"), QStringLiteral("r"));
    ASSERT_TRUE(enabled(world, QStringLiteral("sign_in_submit")));
    // The same accessible interface is asked again, so the reason has to go from the live button
    // as soon as the form is valid; otherwise a reader would still hear why it cannot be pressed.
    EXPECT_TRUE(submit->text(QAccessible::Description).isEmpty());
    world.click(QStringLiteral("sign_in_submit"));
    // Pushed from the team home: back to it.
    ASSERT_TRUE(qm::test::runUntil([&] { return currentUser().has_value(); }));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team")));
    EXPECT_EQ(currentUser()->email(), QStringLiteral("bo@example.com"));
    EXPECT_FALSE(currentUser()->isGuest());
}

// What a screen reader meets on the account form: no heading without words,
// the password's rule read with the field, and the show toggle reached by Tab
// from the field and worked by Space, its name following what it does.
TEST_F(SignInScreenTest, register_isReadAndWorkedFromTheKeyboard)
{
    KeyboardSupport::install();
    open();
    world.click(QStringLiteral("sign_in_switch_mode"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_register")));
    // The search returns hidden widgets too, and those of other modes may be among them, so only
    // visible headings are judged. A widget without an accessible interface gives null and is
    // passed over.
    for (QWidget* w : world.window()->findChildren<QWidget*>()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        if (w->isVisible() && node && node->role() == QAccessible::Heading && !node->state().invisible)
            EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
    }
    auto* password = world.find<QLineEdit>(QStringLiteral("sign_in_password_field"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(password)->text(QAccessible::Description),
              QStringLiteral("At least 8 characters"));

    // Qt reports a focus widget only while one of the application's windows is active, so without
    // this wait the focus checks below could fail for no fault of the screen.
    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    password->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(password, QStringLiteral("secret12"));
    QTest::keyClick(password, Qt::Key_Tab);
    ScreenWorld::settle();
    QWidget* toggle = QApplication::focusWidget();
    ASSERT_NE(toggle, nullptr);
    // The show toggle is a child of the field itself, so its parent tells it from the next control
    // of the form. The test stops here if Tab went elsewhere, because every later key is sent to
    // this widget.
    ASSERT_EQ(toggle->parentWidget(), password) << "Tab went to " << toggle->objectName().toStdString();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Show password"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClick(toggle, Qt::Key_Space);
    ScreenWorld::settle();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    // The name offers the next press while the announcement reports the last one: after the first
    // Space the name is "Hide password" and the announcement "Password shown".
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Hide password"));
    EXPECT_EQ(Accessibility::lastAnnouncement(toggle), QStringLiteral("Password shown"));
    // The toggle must keep the focus through the change, or a second Space would no longer reach
    // it from a real keyboard.
    EXPECT_TRUE(toggle->hasFocus());
    QTest::keyClick(toggle, Qt::Key_Space);
    ScreenWorld::settle();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Accessibility::lastAnnouncement(toggle), QStringLiteral("Password hidden"));
    // The typed password is still there, as typed.
    EXPECT_EQ(password->text(), QStringLiteral("secret12"));

    // With no email yet CREATE ACCOUNT cannot be pressed and takes no Tab
    // stop; Tab past it says so, and why.
    QTest::keyClick(toggle, Qt::Key_Tab);
    ScreenWorld::settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("sign_in_switch_mode"));
    EXPECT_EQ(Accessibility::lastAnnouncement(toggle),
              QStringLiteral("CREATE ACCOUNT, unavailable. Enter a valid email and a password of at least 8 characters."));
}

// At the largest text scale on a small window Tab reaches every control of
// the account form and each is shown when it takes the focus.
TEST_F(SignInScreenTest, register_atTheLargestTextScaleEveryControlIsReachedAndShown)
{
    open();
    LargeText large(world.window());
    // The text scale and the window size are set before the mode is switched, so the register form
    // has to come up in the cramped window and not just survive a later resize.
    world.resize(QSize(800, 600));
    world.click(QStringLiteral("sign_in_switch_mode"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_register")));
    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    const TabWalk walk = walkTabs(world.window());
    // A stop counts if its text begins with the object name, whatever follows it. The submit
    // button is not in the list: the form is empty, so it is disabled and takes no Tab stop.
    for (const char* key : {"sign_in_mode_signIn", "sign_in_name_field", "sign_in_email_field",
                            "sign_in_password_field", "sign_in_switch_mode"}) {
        EXPECT_TRUE(std::any_of(walk.stops.begin(), walk.stops.end(),
                                [key](const QString& stop) { return stop.startsWith(QString::fromLatin1(key)); }))
            << key << " not among " << walk.stops.join(QStringLiteral(" > ")).toStdString();
    }
    // Both lists are printed on failure, so the message names the controls that took the focus out
    // of sight or were never reached.
    EXPECT_TRUE(walk.outOfView.isEmpty()) << walk.outOfView.join(u',').toStdString();
    EXPECT_TRUE(walk.unreachable.isEmpty()) << walk.unreachable.join(u',').toStdString();
}

TEST_F(SignInScreenTest, signIn_wrongPasswordAndThenTheRightOne)
{
    // Registering leaves the new account signed in, so it is signed out before the screen opens.
    // The account's password is password1, which the second attempt below relies on.
    entry.registerAccount(QStringLiteral("cy@example.com"), QStringLiteral("Cy"));
    await(entry.auth()->signOut());
    open();
    type(world, QStringLiteral("sign_in_email_field"), QStringLiteral("cy@example.com"));
    type(world, QStringLiteral("sign_in_password_field"), QStringLiteral("x"));
    // One character is enough to try.
    ASSERT_TRUE(enabled(world, QStringLiteral("sign_in_submit")));
    QTest::keyClick(world.find(QStringLiteral("sign_in_password_field")), Qt::Key_Return);
    // The refusal comes back from the server some time after Return, so the text is polled for and
    // not read at once.
    ASSERT_TRUE(qm::test::runUntil([&] { return !errorText(world, QStringLiteral("sign_in_error")).isEmpty(); }));
    EXPECT_EQ(errorText(world, QStringLiteral("sign_in_error")), QStringLiteral("Wrong email or password."));
    EXPECT_EQ(world.location(), QStringLiteral("/auth/sign-in"));
    // The field is usable again after the refusal, so the password can be corrected in place.
    EXPECT_TRUE(enabled(world, QStringLiteral("sign_in_password_field")));

    // Switching keeps what was typed and clears the error.
    world.click(QStringLiteral("sign_in_mode_guest"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_guest")));
    world.click(QStringLiteral("sign_in_mode_signIn"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_login")));
    EXPECT_TRUE(errorText(world, QStringLiteral("sign_in_error")).isEmpty());
    // The field is looked up again after the switch and not held from before, so the test does not
    // depend on the form's widgets outliving a change of mode.
    ASSERT_NE(world.find<QLineEdit>(QStringLiteral("sign_in_email_field")), nullptr);
    EXPECT_EQ(world.find<QLineEdit>(QStringLiteral("sign_in_email_field"))->text(), QStringLiteral("cy@example.com"));
    // The kept text includes the wrong password, so without clearing it the field would hold
    // "xpassword1".
    clearField(world, QStringLiteral("sign_in_password_field"));
    type(world, QStringLiteral("sign_in_password_field"), QStringLiteral("password1"));
    world.click(QStringLiteral("sign_in_submit"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/team")));
    EXPECT_EQ(currentUser()->displayName(), QStringLiteral("Cy"));
}

TEST_F(SignInScreenTest, register_anExistingEmailSaysSignInInstead)
{
    entry.registerAccount(QStringLiteral("dee@example.com"), QStringLiteral("Dee"));
    await(entry.auth()->signOut());
    open();
    world.click(QStringLiteral("sign_in_mode_register"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_register")));
    type(world, QStringLiteral("sign_in_email_field"), QStringLiteral("dee@example.com"));
    // Not the account's own password, so the message has to come from the email being taken and
    // not from a matching login.
    type(world, QStringLiteral("sign_in_password_field"), QStringLiteral("password2"));
    world.click(QStringLiteral("sign_in_submit"));
    ASSERT_TRUE(qm::test::runUntil([&] { return !errorText(world, QStringLiteral("sign_in_error")).isEmpty(); }));
    EXPECT_EQ(errorText(world, QStringLiteral("sign_in_error")),
              QStringLiteral("An account with this email already exists. Sign in instead."));
}

TEST_F(SignInScreenTest, closeButton_alwaysGoesHome)
{
    // Sign-in is opened on top of the team home on purpose: going back would lead to /team, while
    // close must lead to the home page.
    open(QStringLiteral("/team"));
    world.click(QStringLiteral("team_sign_in"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/auth/sign-in")));
    world.click(QStringLiteral("page_close"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/")));
}

TEST(SignInUnreachable, saysTheServerCannotBeReached)
{
    // No server is started, which is why this test does not use the fixture. The request fails
    // without any HTTP answer.
    EntryWorld entry(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()));
    ScreenWorld& world = entry.world;
    world.open(QStringLiteral("/auth/sign-in"), entryScreens(world.container()));
    world.click(QStringLiteral("sign_in_mode_guest"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("sign_in_guest")));
    type(world, QStringLiteral("sign_in_nickname_field"), QStringLiteral("Ann"));
    world.click(QStringLiteral("sign_in_guest_continue"));
    ASSERT_TRUE(qm::test::runUntil([&] { return !errorText(world, QStringLiteral("sign_in_error")).isEmpty(); }));
    EXPECT_EQ(errorText(world, QStringLiteral("sign_in_error")),
              QStringLiteral("Could not reach the server. Check your connection and try again."));
    // The button is open again after the failure, so the same nickname can be sent once the
    // connection is back.
    EXPECT_TRUE(enabled(world, QStringLiteral("sign_in_guest_continue")));
}

TEST(SignInRules, emailAndErrorTexts)
{
    // Blanks around the address are allowed here, in line with the trimming before it is sent.
    for (const char* good : {"a@b.co", "  a@b.co  ", "first.last@mail.example.org"})
        EXPECT_TRUE(SignInScreen::emailValid(QString::fromLatin1(good))) << good;
    // In order: no dot in the domain, nothing after the dot, two @ signs, a space inside, nothing
    // before the @, nothing around the dot, and no text at all.
    for (const char* bad : {"a@b", "a@b.", "a@@b.co", "a b@c.de", "@b.co", "a@.", ""})
        EXPECT_FALSE(SignInScreen::emailValid(QString::fromLatin1(bad))) << bad;

    struct Case {
        int status;
        Mode mode;
        const char* text;
    };
    // The text depends on the status and the mode together. 409 speaks of an existing account only
    // when registering, and 401 of a wrong password only when signing in; in the other modes tried
    // here both fall back to the general text, as 400 and 500 do. Status 0 gives the text that the
    // refused port leads to.
    const std::vector<Case> cases{
        {0, Mode::registerAccount, "Could not reach the server. Check your connection and try again."},
        {409, Mode::registerAccount, "An account with this email already exists. Sign in instead."},
        {409, Mode::signIn, "Something went wrong signing you in. Try again."},
        {422, Mode::registerAccount, "Use a valid email and a password of at least 8 characters."},
        {400, Mode::signIn, "Something went wrong signing you in. Try again."},
        {401, Mode::signIn, "Wrong email or password."},
        {401, Mode::guest, "Something went wrong signing you in. Try again."},
        {429, Mode::guest, "Too many attempts. Wait 15 minutes, then try again."},
        {500, Mode::guest, "Something went wrong signing you in. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The error's own message is just "x", so a text that leaked it instead of going by status
        // and mode would fail.
        EXPECT_EQ(SignInScreen::friendlyError(std::make_exception_ptr(ApiError(c.status, QStringLiteral("x"))), c.mode),
                  QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace qm::test
