/*
 * Checks how closing a session is prepared: which fields are filled in advance, what is proposed
 * for the canvas, which pages are shown and how many steps remain. Prefilling draws on the
 * session's answers, its canvas, the decision and a suggested owner, and leaves fields alone that
 * already hold a value. Canvas proposals then draw on the action, the answers and the problem
 * statement, and only those that pass their rule are written. The step count combines the blocked
 * action fields, the bridge line and the prompt inputs that the proposals could not fill. The
 * fixtures hold one action and one canvas that pass the rules, so a test can remove one value and
 * see just that gap.
 */
#include "features/closeout/close_plan.h"

#include "features/closeout/next_action_record.h"
#include "features/closeout/next_action_rules.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::answer;
using qm::test::canvas;

namespace close_plan_test {

const QString sid = QStringLiteral("s1");
// The afternoon time is deliberate test data: a default date that kept the time of day would not
// equal the midnight values expected below.
const qm::Instant now = qm::Instant::local(2025, 3, 10, 15, 30);

qm::Instant at(int hour, int minute = 0)
{
    return qm::Instant::local(2025, 3, 1, hour, minute);
}

// The minute is the only part of the time that varies, so it sets the age of an answer relative to
// the others.
Answer on(const char* cardId, const QString& content, int minute)
{
    return answer(sid, QString::fromLatin1(cardId), content, at(9, minute));
}

// Passes every BUILD/TEST rule.
NextAction completeAction()
{
    // The reason and the objection to a park are left unset, since the BUILD and TEST rules pass
    // without them. The PARK case further down relies on that gap.
    return NextAction({
        .experiment = QStringLiteral("call 5 leads a day"),
        .owner = QStringLiteral("Mai"),
        .dueDate = qm::Instant::local(2025, 3, 14),
        .metric = QStringLiteral("3 of 5 reply within 1 day"),
        .preMortem = QStringLiteral("nobody answers unknown numbers"),
        .exampleIo = QStringLiteral("lead #12 visited 3 times → HIGH, call today"),
        .confidence = 60,
        .basis = QStringLiteral("fact"),
        .aiRole = QStringLiteral("read → rank → alert"),
    });
}

// A canvas that passes every prompt input.
Opportunity completeCanvas()
{
    return canvas({
        .problem = QStringLiteral("ลูกค้ารอตอบนานเกินไป"),
        .aiRole = QStringLiteral("อ่าน → จัดอันดับ"),
        .data = QStringLiteral("อีเมลใน Gmail"),
        .successMetric = QStringLiteral("ตอบภายใน 4 ชั่วโมง"),
        .risk = QStringLiteral("ห้ามตอบลูกค้าเองโดยไม่มีคนดู"),
    });
}

struct DueCase {
    std::optional<Decision> decision;
    std::optional<qm::Instant> expected;
};

class DefaultDueDateTest : public testing::TestWithParam<DueCase> {};

TEST_P(DefaultDueDateTest, isTheDayAWeekOrTwoAhead)
{
    EXPECT_EQ(defaultDueDate(GetParam().decision, now), GetParam().expected);
}

// From 10 March, a TEST gets 7 days and lands on 17 March, a BUILD gets 14 and lands on 24 March.
// A PARK, a KILL or no decision gets no date, so nothing is suggested there.
INSTANTIATE_TEST_SUITE_P(Table, DefaultDueDateTest,
                         testing::Values(DueCase{Decision::test, qm::Instant::local(2025, 3, 17)},
                                         DueCase{Decision::build, qm::Instant::local(2025, 3, 24)},
                                         DueCase{Decision::park, std::nullopt}, DueCase{Decision::kill, std::nullopt},
                                         DueCase{std::nullopt, std::nullopt}));

TEST(PrefillCloseAction, withNothingToGoOnFillsOnlyOwnerAndDate)
{
    // With no owner suggested, the Thai word for "you" is filled in. Comparing the whole action
    // also proves that no other field was touched.
    const NextAction test = prefillCloseAction(NextAction(), {}, std::nullopt, Decision::test, QString(), now);
    EXPECT_EQ(test, NextAction({.owner = QStringLiteral("คุณ"), .dueDate = qm::Instant::local(2025, 3, 17)}));
    EXPECT_EQ(prefillCloseAction(NextAction(), {}, std::nullopt, Decision::build, QStringLiteral("  "), now).dueDate(),
              qm::Instant::local(2025, 3, 24));
    // A PARK still gets an owner but no date, in line with the default due date.
    EXPECT_EQ(prefillCloseAction(NextAction(), {}, std::nullopt, Decision::park, QString(), now),
              NextAction({.owner = QStringLiteral("คุณ")}));
}

struct MetricCase {
    const char* name;
    QString canvasMetric;
    QList<Answer> answers;
    QString expected;
};

class PrefillMetricTest : public testing::TestWithParam<MetricCase> {};

TEST_P(PrefillMetricTest, prefersAPassingValue)
{
    const auto& c = GetParam();
    const NextAction filled = prefillCloseAction(NextAction(), c.answers, canvas({.successMetric = c.canvasMetric}),
                                                 Decision::test, QString(), now);
    EXPECT_EQ(filled.metric(), c.expected) << c.name;
}

// A passing canvas metric wins over the cards. Otherwise build_27 is tried before think_15,
// whatever their place in the list or their time: with both passing, "cut the wait by 50%" is
// taken over "within two days". If no card passes, the first non-empty one is still used, ahead of
// the failing canvas value: the blank build_27 is skipped and " happier " becomes "happier". An
// answer on see_01 is no seed, so there the trimmed canvas value remains.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefillMetricTest,
    testing::Values(
        MetricCase{"a passing canvas metric", QStringLiteral(" reply within 1 day "),
                   {on("build_13", QStringLiteral("cut wait by 50%"), 1)}, QStringLiteral("reply within 1 day")},
        MetricCase{"a failing canvas metric gives way to the first passing seed card",
                   QStringLiteral("faster replies"),
                   {on("think_15", QStringLiteral("within two days"), 1), on("build_27", QStringLiteral("more happy"), 2),
                    on("build_13", QStringLiteral("customers smile"), 3)},
                   QStringLiteral("within two days")},
        MetricCase{"seed cards are tried in their order", QString(),
                   {on("think_15", QStringLiteral("within two days"), 1),
                    on("build_27", QStringLiteral("cut the wait by 50%"), 2)},
                   QStringLiteral("cut the wait by 50%")},
        MetricCase{"no passing seed: the first non-empty one", QStringLiteral("faster replies"),
                   {on("build_27", QStringLiteral("   "), 1), on("build_27", QStringLiteral(" happier "), 2),
                    on("think_15", QStringLiteral("much happier"), 3)},
                   QStringLiteral("happier")},
        MetricCase{"no seed at all: the canvas value trimmed", QStringLiteral("  faster replies "),
                   {on("see_01", QStringLiteral("within 1 day"), 1)}, QStringLiteral("faster replies")}));

TEST(PrefillCloseAction, seedsExperimentPreMortemAndAiRoleFromTheirCards)
{
    // Some fields have rival sources here, so the checks below show which one wins. build_12 beats
    // prove_03 for the experiment although it comes later, and build_05 beats both think_23 and
    // the canvas value "zapier" for the AI role.
    const QList<Answer> answers{
        on("prove_03", QStringLiteral("ask 3 people"), 1),
        on("build_12", QStringLiteral("call 5 leads every morning"), 2),
        on("prove_04", QStringLiteral("the list is out of date"), 3),
        on("think_23", QStringLiteral("ChatGPT"), 4),
        on("build_05", QStringLiteral("read → rank → alert"), 5),
    };
    const NextAction filled =
        prefillCloseAction(NextAction(), answers, canvas({.aiRole = QStringLiteral("zapier")}), Decision::build,
                           QStringLiteral(" ops desk "), now);
    EXPECT_EQ(filled.experiment(), QStringLiteral("call 5 leads every morning"));
    EXPECT_EQ(filled.preMortem(), QStringLiteral("the list is out of date"));
    EXPECT_EQ(filled.aiRole(), QStringLiteral("read → rank → alert"));
    EXPECT_EQ(filled.owner(), QStringLiteral("ops desk"));
    // build_05 is an AI-role card, never the example.
    EXPECT_EQ(filled.exampleIo(), QString());
}

struct ExampleCase {
    const char* name;
    QList<Answer> answers;
    QString expected;
};

class PrefillExampleTest : public testing::TestWithParam<ExampleCase> {};

TEST_P(PrefillExampleTest, takesAOneArrowExampleFromABuildCard)
{
    const auto& c = GetParam();
    EXPECT_EQ(prefillCloseAction(NextAction(), c.answers, std::nullopt, Decision::test, QString(), now).exampleIo(),
              c.expected)
        << c.name;
}

// An example is taken only from a build card, must contain exactly one arrow and is trimmed. Both
// → and => count as arrows. "invoice 4471 arrives today →" has one arrow but nothing after it, so
// the search moves on to build_21 instead of stopping. If no card qualifies, the field stays
// empty; unlike the metric, a failing text is not used as a last resort.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefillExampleTest,
    testing::Values(
        ExampleCase{"a build card example", {on("build_20", QStringLiteral(" invoice 4471 → flag 3 lines "), 1)},
                    QStringLiteral("invoice 4471 → flag 3 lines")},
        ExampleCase{"two arrows never", {on("build_20", QStringLiteral("invoice 4471 → flag → 3 lines"), 1)}, QString()},
        ExampleCase{"the AI-role card never", {on("build_05", QStringLiteral("invoice 4471 → flag 3 lines"), 1)},
                    QString()},
        ExampleCase{"another deck never", {on("prove_20", QStringLiteral("invoice 4471 → flag 3 lines"), 1)}, QString()},
        ExampleCase{"a failing example is passed over",
                    {on("build_20", QStringLiteral("invoice 4471 arrives today →"), 1),
                     on("build_21", QStringLiteral("lead #12 => HIGH, call now"), 2)},
                    QStringLiteral("lead #12 => HIGH, call now")}));

// Filled means not empty, not valid: the metric "x" stays although the canvas offers a passing
// one, and the spaces around the experiment and owner are kept. Each source passed in holds
// something that could have replaced a value. The basis is left unset here and must still be unset
// afterwards, so prefilling does not choose it for the player.
TEST(PrefillCloseAction, leavesFilledFieldsExactlyAsTheyAre)
{
    NextAction::Fields fields;
    fields.experiment = QStringLiteral("  run 5 calls ");
    fields.owner = QStringLiteral(" Mai ");
    fields.dueDate = qm::Instant::local(2025, 4, 1);
    fields.metric = QStringLiteral("x");
    fields.preMortem = QStringLiteral("y");
    fields.exampleIo = QStringLiteral("z");
    fields.aiRole = QStringLiteral("w");
    fields.confidence = 40;
    const NextAction action(fields);
    const QList<Answer> answers{on("build_12", QStringLiteral("call 5 leads every morning"), 1)};
    EXPECT_EQ(prefillCloseAction(action, answers, completeCanvas(), Decision::test, QStringLiteral("ops"), now), action);
}

TEST(LastCommittedOwner, takesTheNewestOwnerOfAnotherSession)
{
    // Builds the same kind of record that a committed action is stored in, so the owner is read
    // back out of encoded text.
    const auto record = [](const char* session, const char* owner, int hour) {
        return nextActionInsight(QString::fromLatin1(session), NextAction({.owner = QString::fromLatin1(owner)}),
                                 at(hour));
    };
    // The newest candidates are ruled out one by one: the note at 13:00 holds a decodable action
    // but sits under an ordinary card, 12:00 belongs to the session being closed, and 11:00 has a
    // blank owner. That leaves two records at 10:00, where the one listed first wins, and its
    // owner is trimmed.
    const QList<Insight> insights{
        record("s1", "myself", 12),  record("s3", "   ", 11), record("s2", " ops desk ", 10),
        record("s4", "sales lead", 9), record("s5", "later tie", 10),
        test::insight(QStringLiteral("i_s6_see_01"), QStringLiteral("s6"), QStringLiteral("see_01"),
                      NextAction({.owner = QStringLiteral("a note")}).encode(), at(13)),
    };
    EXPECT_EQ(lastCommittedOwner(insights, sid), QStringLiteral("ops desk"));
    EXPECT_EQ(lastCommittedOwner({}, sid), QString());
    // A session's own owner is not offered back to it, so the result is an empty string, the same
    // as for no records.
    EXPECT_EQ(lastCommittedOwner({record("s1", "me", 9)}, sid), QString());
}

TEST(PromptInputSeeds, proposesOnlyForBlockedInputs)
{
    const NextAction action({.metric = QStringLiteral(" reply within 1 day "),
                             .preMortem = QStringLiteral(" ส่งอีเมลผิดคน "),
                             .aiRole = QStringLiteral(" read → rank ")});
    // Two cards offer a data source. The proposal comes from think_13, not from either build_11
    // answer, although one of those is older and the other newer.
    const QList<Answer> answers{on("build_11", QStringLiteral("CRM"), 1), on("think_13", QStringLiteral(" Gmail inbox "), 2),
                                on("build_11", QStringLiteral("sales call notes"), 3)};
    // An empty canvas blocks all five inputs, and the proposals come in a fixed order that the
    // list comparison checks. The metric and AI role come from the action, the problem from the
    // statement passed in, each trimmed. The risk is the pre-mortem put behind a fixed Thai
    // lead-in, which turns a feared event into something that must not happen unseen.
    EXPECT_EQ(promptInputSeeds(canvas({}), action, answers, QStringLiteral(" ลูกค้ารอตอบนานเกินไป ")),
              (QList<PromptInputSeed>{
                  {PromptInput::problem, QStringLiteral("ลูกค้ารอตอบนานเกินไป")},
                  {PromptInput::aiRole, QStringLiteral("read → rank")},
                  {PromptInput::data, QStringLiteral("Gmail inbox")},
                  {PromptInput::risk, QStringLiteral("ห้ามปล่อยให้เกิดโดยไม่มีคนเห็น: ส่งอีเมลผิดคน")},
                  {PromptInput::successMetric, QStringLiteral("reply within 1 day")},
              }));
    // A risk the player wrote is never replaced, however short.
    EXPECT_EQ(promptInputSeeds(canvas({.risk = QStringLiteral("leaks")}), action, {}, QString()),
              (QList<PromptInputSeed>{{PromptInput::aiRole, QStringLiteral("read → rank")},
                                      {PromptInput::successMetric, QStringLiteral("reply within 1 day")}}));
    EXPECT_TRUE(promptInputSeeds(completeCanvas(), action, answers, QStringLiteral("x")).isEmpty());
}

// Of the three values on offer, the metric "faster" and the short problem text do not pass, so
// those canvas fields stay empty. Only the AI role is written, and the result is compared with an
// empty canvas that differs in that one field.
TEST(SeedCanvasForPrompt, fillsOnlyProposalsThatPass)
{
    const NextAction action({.metric = QStringLiteral("faster"), .aiRole = QStringLiteral("read → rank")});
    const Opportunity seeded = seedCanvasForPrompt(canvas({}), action, {}, QStringLiteral("ลูกค้ารอนาน"));
    EXPECT_EQ(seeded, canvas({}).withField(u"aiRole", QStringLiteral("read → rank")));
}

TEST(ClosePages, showOnlyWhatStillBlocks)
{
    // Starting from an action that passes and clearing two fields means that the page list must
    // name just those two, in page order.
    NextAction::Fields lacking = completeAction().fields();
    lacking.confidence.reset();
    lacking.basis.clear();
    EXPECT_EQ(closePages(Decision::test, NextAction(lacking)),
              (QList<ActionField>{ActionField::confidence, ActionField::basis}));
    EXPECT_TRUE(closePages(Decision::test, completeAction()).isEmpty());
    // The due date gets a page on a PARK even though this action already has one, 14 March. The
    // other two pages are for fields that the complete action leaves empty.
    EXPECT_EQ(closePages(Decision::park, completeAction()),
              (QList<ActionField>{ActionField::reason, ActionField::parkCounter, ActionField::dueDate}));
    EXPECT_EQ(closePages(Decision::kill, NextAction()), QList<ActionField>{ActionField::reason});
    // Without a decision there are no rules to fail, and the single page offered is the one for
    // notes.
    EXPECT_EQ(closePages(std::nullopt, NextAction()), QList<ActionField>{ActionField::notes});
}

struct StepsCase {
    const char* name;
    NextAction action;
    std::optional<Opportunity> canvas;
    std::optional<Decision> decision;
    // Whether the session has tagged assumptions and a bridge line is passed in as plain flags, so
    // the count needs neither the records nor the text behind them.
    bool hasAssumptions;
    bool hasBridge;
    QString problem;
    int expected;
};

class CloseStepsLeftTest : public testing::TestWithParam<StepsCase> {};

TEST_P(CloseStepsLeftTest, countsFieldsBridgeAndPromptInputs)
{
    const auto& c = GetParam();
    // The answers are empty in every row, so a blocked prompt input can be filled only from the
    // action or the problem statement.
    EXPECT_EQ(closeStepsLeft(c.action, {}, c.canvas, c.decision, c.hasAssumptions, c.hasBridge, c.problem), c.expected)
        << c.name;
}

// A missing bridge line adds 1, as the first two rows show. Prompt inputs count after seeding: the
// long problem text fills the gap and gives 0, the short one leaves it at 1. An empty TEST has 9
// blocked fields; an empty canvas and no bridge make it 9 + 1 + 5 = 15, while having no canvas
// adds nothing for the inputs. A PARK counts its 3 fields and ignores the empty canvas. With no
// decision, neither the notes page nor the assumptions add a step, so only the bridge can.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseStepsLeftTest,
    testing::Values(
        StepsCase{"the proposed problem fills the only gap", completeAction(),
                  completeCanvas().withField(u"problem", QString()), Decision::build, false, true,
                  QStringLiteral("ลูกค้ารอตอบนานเกินไป"), 0},
        StepsCase{"the same without a bridge line", completeAction(), completeCanvas().withField(u"problem", QString()),
                  Decision::build, false, false, QStringLiteral("ลูกค้ารอตอบนานเกินไป"), 1},
        StepsCase{"a short problem statement does not fill it", completeAction(),
                  completeCanvas().withField(u"problem", QString()), Decision::test, false, true,
                  QStringLiteral("ลูกค้ารอ"), 1},
        StepsCase{"an empty TEST without a canvas", NextAction(), std::nullopt, Decision::test, false, true, QString(), 9},
        StepsCase{"an empty TEST with an empty canvas", NextAction(), canvas({}), Decision::test, false, false,
                  QString(), 9 + 1 + 5},
        StepsCase{"a PARK never counts prompt inputs", NextAction(), canvas({}), Decision::park, false, true, QString(), 3},
        StepsCase{"a KILL with assumptions", NextAction({.reason = QStringLiteral("too small")}), canvas({}),
                  Decision::kill, true, true, QString(), 1},
        StepsCase{"no decision counts only the bridge", NextAction(), canvas({}), std::nullopt, true, false, QString(), 1},
        StepsCase{"no decision with a bridge", NextAction(), canvas({}), std::nullopt, true, true, QString(), 0}));

} // namespace close_plan_test
