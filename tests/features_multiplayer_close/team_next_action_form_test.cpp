/*
 * Drives the paged form that closes a team session through its widgets, and checks what it shows,
 * which draft it holds and which callbacks it fires. The fixture builds a config whose callbacks
 * record into shared vectors and a counter; a test adjusts that config, builds a form from it,
 * then clicks or types by widget key. The decision in the config sets the list of pages, so a
 * progress text such as 1/10, 1/3 or 1/1 also tells which list is in use. Dates come from a
 * scripted picker, except in the last test, which runs the default picker against the world's
 * clock.
 */
#include "close_views.h"

#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "features/multiplayer/widgets/team_next_action_form.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using F = TeamCloseField;

// The date picker as the test answers it; counts its openings.
struct FakePicker {
    // What an opening returns; nullopt plays a dismissed dialog. It is read when the picker runs,
    // so a test can change it between two clicks.
    std::optional<qm::Instant> answer;
    // The date each opening was asked to start on, oldest first.
    std::vector<qm::Instant> initials;

    // The returned lambda points back at this object, which must outlive the forms that use it.
    TeamCloseDatePicker picker()
    {
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. The
        // body has no co_await, so it runs through while the closure is still there; adding one
        // would mean keeping the closure alive until it resumes.
        return [this](QWidget*, qm::Instant initial) -> QCoro::Task<std::optional<qm::Instant>> {
            initials.push_back(initial);
            co_return answer;
        };
    }
};

class TeamNextActionFormTest : public ::testing::Test {
protected:
    ScreenWorld world;
    // Built from the world's container, so world has to stay declared above it.
    CloseHost host{world.container()};
    // Drafts handed to onChanged, in order. back() is the newest one and is undefined while
    // nothing has been emitted.
    std::vector<TeamCloseDraft> emitted;
    std::vector<F> moves;
    int done = 0;
    FakePicker dates;
    // The form mounted in the host, null until a test mounts one. Forms that a test builds on the
    // stack are not tracked here.
    TeamNextActionForm* form = nullptr;

    // The callbacks capture the fixture, so copies of one config given to several forms all report
    // into the same vectors. Page, draft, role and members are left at their defaults for the test
    // to set afterwards.
    TeamNextActionConfig config(Decision decision)
    {
        TeamNextActionConfig c;
        c.decision = decision;
        c.onChanged = [this](const TeamCloseDraft& draft) { emitted.push_back(draft); };
        c.onDone = [this] { ++done; };
        c.onPageChanged = [this](F page) { moves.push_back(page); };
        c.pickDate = dates.picker();
        return c;
    }
    // Takes the config by value, so a test can keep its own copy, change a field and hand it to
    // reconfigure() later.
    TeamNextActionForm* make(TeamNextActionConfig c)
    {
        form = host.put(new TeamNextActionForm(std::move(c)));
        return form;
    }
    // A missing widget gives a null string, which Qt treats as equal to an empty one; use shown()
    // where the difference matters.
    QString text(const QString& key) { return host.find<KitText>(key) ? host.find<KitText>(key)->text() : QString(); }
    bool shown(const QString& key) { return host.shows(key); }
    // Empty when no message is showing, so comparing with QString() checks that the page has no
    // complaint on it.
    QString blocker() { return shown(QStringLiteral("team_summary_blocker")) ? text("team_summary_blocker") : QString(); }
};

TEST_F(TeamNextActionFormTest, forwardOnABlockingPage_showsItsMessageUntilTheNextMove)
{
    make(config(Decision::build));
    EXPECT_EQ(text("team_close_progress"), u"1/10");
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_experiment")));
    EXPECT_FALSE(shown(QStringLiteral("team_close_back")));
    EXPECT_EQ(host.find<KitButton>("team_summary_next")->label(), u"ถัดไป");

    // Nothing is typed yet, so the step is refused: the message appears, the page stays and no
    // move is reported.
    host.click(QStringLiteral("team_summary_next"));
    EXPECT_EQ(blocker(), u"เขียนการทดลองให้ทำตามได้จริง — ทำอะไร กับอะไร กี่ชิ้น");
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_experiment")));
    EXPECT_TRUE(moves.empty());

    host.type(QStringLiteral("team_close_experiment"), QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย"));
    host.click(QStringLiteral("team_summary_next"));
    EXPECT_EQ(blocker(), QString());
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_owner")));
    EXPECT_EQ(text("team_close_progress"), u"2/10");
    EXPECT_EQ(moves, std::vector<F>{F::owner});
    ASSERT_FALSE(emitted.empty());
    EXPECT_EQ(emitted.back().action().experiment(), u"ให้ AI จัดอันดับลีด 20 ราย");

    host.click(QStringLiteral("team_summary_next"));
    EXPECT_EQ(blocker(), u"ใส่ชื่อคนรับผิดชอบหนึ่งคน");
    // Back is not held up by the empty owner. It takes the message away and counts as a move, so
    // moves ends as owner, experiment.
    host.click(QStringLiteral("team_close_back"));
    EXPECT_EQ(blocker(), QString());
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_experiment")));
    EXPECT_EQ(moves, (std::vector<F>{F::owner, F::experiment}));
}

TEST_F(TeamNextActionFormTest, continueOnNotes_reachesDoneAndTheOwnersBlockersJumpBack)
{
    // The metric is filled in but too short to pass, which is the blocker the form jumps to later.
    NextAction::Fields plan{
        .experiment = QStringLiteral("ให้ AI จัดอันดับลีด 20 ราย"),
        .owner = QStringLiteral("Nok"),
        .dueDate = qm::Instant::local(2025, 3, 14),
        .metric = QStringLiteral("เร็วขึ้น"),
    };
    TeamNextActionConfig c = config(Decision::build);
    c.draft = TeamCloseDraft({.action = NextAction(plan)});
    c.initialPage = F::notes;
    make(c);
    EXPECT_EQ(text("team_close_progress"), u"10/10");
    EXPECT_EQ(host.find<KitButton>("team_summary_next")->label(), u"CONTINUE");
    // Forward on page 10 of 10 reports done instead of a move. The short metric does not stop it
    // here, because it belongs to an earlier page.
    host.click(QStringLiteral("team_summary_next"));
    EXPECT_EQ(done, 1);

    // Raising showBlockers on the mounted form sends it from notes back to the metric page, with
    // that page's message already showing.
    c.showBlockers = true;
    form->reconfigure(c);
    ScreenWorld::settle();
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_metric")));
    EXPECT_EQ(blocker(), u"ตัวชี้วัดสั้นเกินไป — บอกว่าวัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล");
    // The jump is the owner's doing, not the writer's move.
    EXPECT_TRUE(moves.empty());
}

TEST_F(TeamNextActionFormTest, ownerRoleHolder_givesTheDraftTheirIdOnlyForTheirName)
{
    // ownerId is the id expected in the draft, nullopt when the typed text does not name the role
    // holder.
    struct Case {
        QString typed;
        std::optional<QString> ownerId;
    };
    // The match ignores outer spaces and letter case, so "  nok SAKUL " is Nok Sakul. It is not a
    // prefix match: the one extra letter of "Nok Sakula" already leaves the draft without an id.
    const std::vector<Case> cases = {
        {QStringLiteral("  nok SAKUL "), QStringLiteral("u-nok")},
        {QStringLiteral("Nok Sakula"), std::nullopt},
        {QStringLiteral("Ploy"), std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        TeamNextActionConfig c = config(Decision::test);
        c.draft = TeamCloseDraft({.action = NextAction({.owner = k.typed})});
        c.initialPage = F::owner;
        c.ownerRoleName = QStringLiteral("Nok Sakul");
        c.ownerRoleId = QStringLiteral("u-nok");
        // Not mounted: the id has to be settled when the constructor returns, while the owner's
        // text keeps its spaces and case as typed.
        TeamNextActionForm view(c);
        EXPECT_EQ(view.draft().action().owner(), k.typed);
        EXPECT_EQ(view.draft().ownerId(), k.ownerId);
    }
}

TEST_F(TeamNextActionFormTest, emptyOwner_takesTheOwnerRoleAndEmitsAfterTheFirstFrame)
{
    TeamNextActionConfig c = config(Decision::build);
    c.initialPage = F::owner;
    c.ownerRoleName = QStringLiteral("Nok");
    c.ownerRoleId = QStringLiteral("u-nok");
    // Mounted by hand instead of through make(), so the state between construction and mounting
    // can be checked.
    form = new TeamNextActionForm(c);
    EXPECT_TRUE(emitted.empty());
    // Mounting makes the form report the owner it filled in by itself; no typing or click is
    // behind this emission.
    host.put(form);
    ASSERT_FALSE(emitted.empty());
    EXPECT_EQ(emitted.back().action().owner(), u"Nok");
    EXPECT_EQ(emitted.back().ownerId(), QStringLiteral("u-nok"));
    EXPECT_EQ(host.find<QLineEdit>("team_close_owner")->text(), u"Nok");

    // A draft that names an owner keeps it, also when the role arrives later.
    TeamNextActionConfig named = config(Decision::build);
    named.draft = TeamCloseDraft({.action = NextAction({.owner = QStringLiteral("Ploy")})});
    // Starts without a role name and gets one through reconfigure(), which must not put Nok in the
    // place of Ploy.
    TeamNextActionForm kept(named);
    named.ownerRoleName = QStringLiteral("Nok");
    kept.reconfigure(named);
    EXPECT_EQ(kept.draft().action().owner(), u"Ploy");
}

TEST_F(TeamNextActionFormTest, initialPageTheDecisionDoesNotUse_opensTheFirstPage)
{
    TeamNextActionConfig c = config(Decision::park);
    // Park has three pages and metric is not one of them, so the form falls back to reason, page 1
    // of 3.
    c.initialPage = F::metric;
    make(c);
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_reason")));
    EXPECT_EQ(text("team_close_progress"), u"1/3");
}

// A page keeps what the server keeps of it, and says so when it cuts.
TEST_F(TeamNextActionFormTest, aTextPageKeeps4000CharactersAndSaysWhatItKept)
{
    make(config(Decision::build));
    auto* field = host.find<GrowingTextField>("team_close_experiment");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(shown(QStringLiteral("team_close_experiment_cut")));
    // One visible character made of three UTF-16 units. 4000 of them are 12,000 units by
    // QString::size(), so a limit counted in units would cut this text too early.
    const QString syllable = QStringLiteral("ก่ำ");
    field->setText(syllable.repeated(4000));
    EXPECT_FALSE(shown(QStringLiteral("team_close_experiment_cut")));
    // Character 4001 is itself several emoji joined into one. It has to go as a whole, leaving
    // none of its parts behind.
    field->setText(syllable.repeated(4000) + QStringLiteral("👨‍👩‍👧"));
    EXPECT_EQ(field->text(), syllable.repeated(4000));
    // The draft must hold the same shortened text as the field, so the cut is not only on screen.
    EXPECT_EQ(form->draft().action().experiment(), syllable.repeated(4000));
    ASSERT_TRUE(shown(QStringLiteral("team_close_experiment_cut")));
    EXPECT_EQ(text(QStringLiteral("team_close_experiment_cut")), QStringLiteral("Only the first 4000 characters were kept."));
}

TEST_F(TeamNextActionFormTest, workedExample_onlyAfterTheTeamsOwnText)
{
    make(config(Decision::build));
    auto* show = host.find<KitButton>("team_close_show_example");
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->isEnabled());
    // Spaces alone do not count as the team's own text.
    host.type(QStringLiteral("team_close_experiment"), QStringLiteral("   "));
    // Looked up again instead of reusing show, since the page may have rebuilt its widgets after
    // the typing.
    EXPECT_FALSE(host.find<KitButton>("team_close_show_example")->isEnabled());
    // host.type() adds to what is there, so the field now holds three spaces and an x. That single
    // letter is enough to enable the button.
    host.type(QStringLiteral("team_close_experiment"), QStringLiteral("x"));
    EXPECT_TRUE(host.find<KitButton>("team_close_show_example")->isEnabled());

    host.click(QStringLiteral("team_close_show_example"));
    EXPECT_TRUE(shown(QStringLiteral("team_close_example")));
    EXPECT_FALSE(shown(QStringLiteral("team_close_show_example")));
    // The typed text survives the page being laid out again.
    EXPECT_EQ(form->draft().action().experiment(), u"   x");
    // The owner page has no example at all.
    host.type(QStringLiteral("team_close_experiment"), QStringLiteral(" ทดลองหนึ่งสัปดาห์"));
    host.click(QStringLiteral("team_summary_next"));
    EXPECT_FALSE(shown(QStringLiteral("team_close_show_example")));
    // Once opened, the example is still open after a visit to another page.
    host.click(QStringLiteral("team_close_back"));
    EXPECT_TRUE(shown(QStringLiteral("team_close_example")));
}

TEST_F(TeamNextActionFormTest, datePage_dismissKeepsTheDateButStillEmits)
{
    TeamNextActionConfig c = config(Decision::build);
    c.initialPage = F::dueDate;
    make(c);
    EXPECT_EQ(host.find<KitButton>("team_summary_due")->label(), u"Pick a date");

    dates.answer = qm::Instant::local(2025, 3, 20);
    host.click(QStringLiteral("team_summary_due"));
    ASSERT_EQ(dates.initials.size(), 1u);
    // A week from the clock's now.
    EXPECT_EQ(dates.initials[0], world.clock().now() + std::chrono::seconds(604800));
    EXPECT_EQ(host.find<KitButton>("team_summary_due")->label(), u"20 Mar");
    EXPECT_EQ(emitted.back().action().dueDate(), qm::Instant::local(2025, 3, 20));

    // A dismissed picker still emits once, with the date unchanged, so a listener cannot take an
    // emission as proof of a new value.
    const size_t before = emitted.size();
    dates.answer.reset();
    host.click(QStringLiteral("team_summary_due"));
    // With a date already chosen the picker starts on that date, no longer a week from now.
    EXPECT_EQ(dates.initials.back(), qm::Instant::local(2025, 3, 20));
    EXPECT_EQ(emitted.size(), before + 1);
    EXPECT_EQ(emitted.back().action().dueDate(), qm::Instant::local(2025, 3, 20));
}

TEST_F(TeamNextActionFormTest, confidenceChips_chooseAndChangeButNeverClear)
{
    TeamNextActionConfig c = config(Decision::test);
    c.initialPage = F::confidence;
    make(c);
    host.click(QStringLiteral("team_close_confidence_70"));
    EXPECT_EQ(form->draft().action().confidence(), 70);
    EXPECT_TRUE(host.find<ChoiceChip>("team_close_confidence_70")->isSelected());
    // A second tap on the chosen chip leaves 70 in place, where a toggle would have cleared it.
    host.click(QStringLiteral("team_close_confidence_70"));
    EXPECT_EQ(form->draft().action().confidence(), 70);
    EXPECT_TRUE(host.find<ChoiceChip>("team_close_confidence_70")->isSelected());
    // The chips exclude each other: 30 replaces 70 in the draft and deselects its chip.
    host.click(QStringLiteral("team_close_confidence_30"));
    EXPECT_EQ(emitted.back().action().confidence(), 30);
    EXPECT_FALSE(host.find<ChoiceChip>("team_close_confidence_70")->isSelected());

    host.click(QStringLiteral("team_summary_next"));
    host.click(QStringLiteral("basis_fact"));
    EXPECT_EQ(emitted.back().action().basis(), u"fact");
}

TEST_F(TeamNextActionFormTest, parkOwner_withoutMembersReadsDashThenOwner)
{
    TeamNextActionConfig c = config(Decision::park);
    c.initialPage = F::reopenOn;
    make(c);
    EXPECT_EQ(text("team_close_park_owner_name"), u"—");
    // An id without a member list has no name to show, so the label falls back to the word Owner.
    // The id itself reaches the draft during construction.
    c.parkOwnerId = QStringLiteral("u-2");
    TeamNextActionForm withOwner(c);
    EXPECT_EQ(withOwner.draft().ownerId(), QStringLiteral("u-2"));
    // withOwner is not in the host, so its label is searched for from the form itself.
    auto* name = withOwner.findChild<KitText*>(QStringLiteral("team_close_park_owner_name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Owner");
}

TEST_F(TeamNextActionFormTest, parkOwner_pickedFromTheMembersNamesTheOwner)
{
    TeamNextActionConfig c = config(Decision::park);
    c.initialPage = F::reopenOn;
    c.members = {{QStringLiteral("u-1"), QStringLiteral("Hana")}, {QStringLiteral("u-2"), QStringLiteral("Nok")}};
    make(c);
    // With members the owner is a menu button under a key of its own, not the plain text of the
    // test above.
    EXPECT_EQ(host.find<KitButton>("team_close_park_owner")->label(), u"—  ▾");
    dates.answer = qm::Instant::local(2025, 3, 21);
    host.click(QStringLiteral("team_close_reopen"));
    // The picker was asked to start on 21 March before it had answered: fourteen days after the
    // clock's 7 March.
    EXPECT_EQ(dates.initials.back(), qm::Instant::local(2025, 3, 21));
    // The date is set but nobody owns the parked item, so forward is still refused.
    host.click(QStringLiteral("team_summary_next"));
    EXPECT_EQ(blocker(), u"PARK ต้องมีเจ้าของ — คนที่จะได้รับแจ้งเมื่อถึงวันกลับมาดู");

    host.click(QStringLiteral("team_close_park_owner"));
    // The menu may need the event loop to open, to return its choice and to bring the button back,
    // so each of these is waited for before it is used.
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("team_close_park_owner_u-2")); }));
    host.click(QStringLiteral("team_close_park_owner_u-2"));
    ASSERT_TRUE(runUntil([&] { return emitted.back().ownerId() == QStringLiteral("u-2"); }));
    // Picking u-2 sets both the id and the name, and leaves the reopening date as it was.
    EXPECT_EQ(emitted.back().action().owner(), u"Nok");
    EXPECT_EQ(emitted.back().reopenOn(), qm::Instant::local(2025, 3, 21));
    ASSERT_TRUE(runUntil([&] { return host.find<KitButton>("team_close_park_owner") != nullptr; }));
    EXPECT_EQ(host.find<KitButton>("team_close_park_owner")->label(), u"Nok  ▾");
    // The choice alone takes the message away. This is Park's last page, so the next forward
    // reports done.
    EXPECT_EQ(blocker(), QString());
    host.click(QStringLiteral("team_summary_next"));
    EXPECT_EQ(done, 1);
}

TEST_F(TeamNextActionFormTest, switchingToAShorterDecision_movesToItsLastPage)
{
    TeamNextActionConfig c = config(Decision::build);
    c.initialPage = F::basis;
    make(c);
    EXPECT_EQ(text("team_close_progress"), u"9/10");
    // Kill has a single page, so place 9 of 10 cannot be kept and comes down to 1 of 1.
    c.decision = Decision::kill;
    form->reconfigure(c);
    ScreenWorld::settle();
    EXPECT_EQ(text("team_close_progress"), u"1/1");
    EXPECT_TRUE(shown(QStringLiteral("team_close_page_reason")));
    EXPECT_EQ(host.find<KitButton>("team_summary_next")->label(), u"CONTINUE");
}

TEST_F(TeamNextActionFormTest, defaultPicker_startsAStaleDayOnTheFirstSelectableDay)
{
    // The clock stands on 7 March 2025: yesterday is the first day.
    std::optional<std::optional<qm::Instant>> result;
    // Inputs are passed as parameters because the closure is a temporary, gone before the dialog
    // is answered, while parameters live in the coroutine frame. out is a reference, so result
    // must outlive the coroutine.
    [](QWidget* context, std::optional<std::optional<qm::Instant>>& out) -> QCoro::Task<> {
        out = co_await teamCloseDefaultPicker(context, qm::Instant::local(2025, 1, 2));
    }(host.window(), result);
    ASSERT_TRUE(runUntil([&] { return host.shows(QStringLiteral("date_picker")); }));
    auto* calendar = ViewFinder::topLayer(host.window())->findChild<CalendarView*>();
    ASSERT_NE(calendar, nullptr);
    // The range runs from one day before the clock to one year after it. The 2 January passed in
    // lies before that, so the selection is raised to 6 March.
    EXPECT_EQ(calendar->firstDate(), QDate(2025, 3, 6));
    EXPECT_EQ(calendar->lastDate(), QDate(2026, 3, 7));
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 6));
    host.click(QStringLiteral("date_picker_ok"));
    // The outer optional says that the picker has returned, the inner one whether it returned a
    // date.
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, qm::Instant::local(2025, 3, 6));
}

} // namespace
} // namespace qm::test
