/*
 * Pins the rules of a team close: which pages a decision walks through, what blocks each one, how
 * a draft is prefilled and travels as JSON, and what watchers, the summary and the Markdown export
 * show. The table tests build drafts through draftWith, call the model's free functions and
 * compare whole results under a trace naming the row. The current time is passed in as a constant,
 * so the year rule does not depend on the clock. Sentences are compared exactly, so rewording one
 * in the model fails here. The last test ties each page to the shared field table.
 */
#include "features/multiplayer/model/team_close_model.h"

#include "features/closeout/prompt_input.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using F = TeamCloseField;

// The reopen page of a PARK can block for two reasons, a missing day or a missing owner; these are
// its two messages.
const QString kDateMessage = QStringLiteral("เลือกวันที่จะกลับมาดูไอเดียนี้อีกครั้ง — ไม่มีวัน ก็ไม่มีวันกลับมาเปิด");
const QString kOwnerMessage = QStringLiteral("PARK ต้องมีเจ้าของ — คนที่จะได้รับแจ้งเมื่อถึงวันกลับมาดู");

// A moment in 2025, so days of 2025 print without a year and days of 2026 print with one.
const qm::Instant kNow = qm::Instant::local(2025, 3, 7, 9, 30);
// Carries a time of day on purpose: JSON keeps only the day, so this value comes back as midnight.
const qm::Instant kDue = qm::Instant::local(2025, 3, 14, 15, 45);
// Midnight, which is what a day read from JSON becomes, so it can be compared directly after a
// round trip.
const qm::Instant kReopen = qm::Instant::local(2025, 3, 21);

// A BUILD or TEST plan that passes every page.
NextAction::Fields completePlan()
{
    // Fills the ten fields behind the BUILD and TEST pages, including the optional notes. The
    // reason, the counter-argument and killedBy stay empty, and tests that need them set them on
    // the copy they get. The metric has to keep a number, or its page would block.
    return {
        .experiment = QStringLiteral("ให้ AI จัดอันดับลีดขาเข้า 20 รายทุกเช้า"),
        .owner = QStringLiteral("Nok"),
        .dueDate = kDue,
        .metric = QStringLiteral("ลีด HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%"),
        .notes = QStringLiteral("เริ่มจากทีมภาคเหนือ"),
        .preMortem = QStringLiteral("ทีมขายไม่เชื่อคะแนนเลยไม่มีใครเปิดดู"),
        .exampleIo = QStringLiteral("อีเมลจากบริษัท A งบ 2 ล้าน → HIGH, โทรภายในวันนี้"),
        .confidence = 70,
        .basis = QStringLiteral("assumption"),
        .aiRole = QStringLiteral("อ่านอีเมล → จัดอันดับความเร่ง → แจ้งเซลส์"),
    };
}

// The reopen day and the owner id belong to the team draft and not to the NextAction, so they are
// passed apart. An owner id left out is not the same as one set to an empty string: JSON and
// isEmpty() tell them apart.
TeamCloseDraft draftWith(NextAction::Fields action, std::optional<qm::Instant> reopenOn = std::nullopt,
                         std::optional<QString> ownerId = std::nullopt)
{
    return TeamCloseDraft({.action = NextAction(std::move(action)), .reopenOn = reopenOn, .ownerId = ownerId});
}

// A canvas whose five prompt inputs all pass.
Opportunity promptReadyCanvas()
{
    // The inputs are the problem, the AI role, the data, the success metric and the risk. Tests
    // clear one with withField to make just that one missing.
    return Opportunity({
        .id = QStringLiteral("opp-1"),
        .problem = QStringLiteral("เซลส์ตอบลีดใหม่ช้าเกินไปจนลูกค้าหันไปหาคู่แข่ง"),
        .aiRole = QStringLiteral("อ่านอีเมล → จัดอันดับ → แจ้งเตือน"),
        .data = QStringLiteral("อีเมลลีดย้อนหลังหกเดือนพร้อมผลการขาย"),
        .successMetric = QStringLiteral("ลีด HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%"),
        .risk = QStringLiteral("จัดอันดับผิดแล้วลีดใหญ่ถูกปล่อยทิ้งไว้หลายวัน"),
    });
}

TEST(TeamCloseModel, pagesPerDecision)
{
    // The lists are compared in order, because the order is the path the writer walks and decides
    // which blocked page is found first. The optional notes come last.
    const QList<F> buildPages = {F::experiment, F::owner,     F::dueDate,    F::metric, F::preMortem,
                                 F::aiRole,     F::exampleIo, F::confidence, F::basis,  F::notes};
    struct Case {
        Decision decision;
        QList<F> pages;
    };
    // BUILD and TEST share one path. PARK asks for its owner on the reopen page, so there is no
    // owner page of its own.
    const std::vector<Case> cases = {
        {Decision::build, buildPages},
        {Decision::test, buildPages},
        {Decision::park, {F::reason, F::counterArgument, F::reopenOn}},
        {Decision::kill, {F::reason}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(valueName(c.decision).toStdString());
        EXPECT_EQ(teamClosePagesFor(c.decision), c.pages);
    }
}

TEST(TeamCloseModel, pageStringsAreTheValueNames)
{
    EXPECT_EQ(valueName(F::counterArgument), u"counterArgument");
    EXPECT_EQ(valueName(F::reopenOn), u"reopenOn");
    // Page names are camelCase and differ from the draft's JSON keys: preMortem names the page,
    // pre_mortem is the key in the draft. Looking a page up by its JSON key, in the wrong case or
    // by an empty string gives nothing, not a default page.
    EXPECT_EQ(teamCloseFieldNamed(QStringLiteral("preMortem")), F::preMortem);
    EXPECT_EQ(teamCloseFieldNamed(QStringLiteral("pre_mortem")), std::nullopt);
    EXPECT_EQ(teamCloseFieldNamed(QStringLiteral("Experiment")), std::nullopt);
    EXPECT_EQ(teamCloseFieldNamed(QString()), std::nullopt);
}

TEST(TeamCloseModel, blockersByDecisionPageAndDraft)
{
    struct Case {
        const char* name;
        Decision decision;
        F page;
        TeamCloseDraft draft;
        // No message means the page lets the writer go on.
        std::optional<QString> message;
    };
    // Used with pages foreign to the decision: the draft has nothing in it, so a pass there can
    // only come from the page not belonging to that close.
    const TeamCloseDraft empty;
    // On the PARK reopen page the day is checked before the owner: without a day, an owner with
    // name and id still gets the date message. After that, a non-blank id or a name of two letters
    // is enough, so "A" with an id of blanks blocks, "Al" passes, and u-2 without a name passes.
    // The counter-argument is compared with the reason after trimming, so added spaces do not make
    // the two differ.
    const std::vector<Case> cases = {
        {"notes never block", Decision::build, F::notes, empty, std::nullopt},
        {"a BUILD page never blocks a PARK close", Decision::park, F::experiment, empty, std::nullopt},
        {"a PARK page never blocks a BUILD close", Decision::build, F::reopenOn, empty, std::nullopt},
        {"a counter-argument never blocks a KILL", Decision::kill, F::counterArgument, empty, std::nullopt},
        {"BUILD experiment too short", Decision::build, F::experiment, draftWith({.experiment = "ลองดู"}),
         QStringLiteral("เขียนการทดลองให้ทำตามได้จริง — ทำอะไร กับอะไร กี่ชิ้น")},
        {"TEST metric without a number", Decision::test, F::metric,
         draftWith({.metric = QStringLiteral("ลูกค้าพอใจมากขึ้นกว่าเดิม")}),
         QStringLiteral("ตัวชี้วัดต้องมีตัวเลขหรือเกณฑ์ เช่น \"ไม่เกิน 1 วัน\" หรือ \"ลดลง 30%\"")},
        {"BUILD without a basis", Decision::build, F::basis, empty,
         QStringLiteral("เลือกว่าความมั่นใจนี้มาจากสิ่งที่เห็นจริง หรือสิ่งที่เชื่อ")},
        {"PARK reopen without a date, owner set", Decision::park, F::reopenOn,
         draftWith({.owner = QStringLiteral("Nok")}, std::nullopt, QStringLiteral("u-2")), kDateMessage},
        {"PARK owner of one letter", Decision::park, F::reopenOn, draftWith({.owner = "A"}, kReopen),
         kOwnerMessage},
        {"PARK owner id of blanks", Decision::park, F::reopenOn,
         draftWith({.owner = "A"}, kReopen, QStringLiteral("  ")), kOwnerMessage},
        {"PARK owner of two letters", Decision::park, F::reopenOn, draftWith({.owner = "Al"}, kReopen),
         std::nullopt},
        {"PARK member owner without a name", Decision::park, F::reopenOn,
         draftWith({}, kReopen, QStringLiteral("u-2")), std::nullopt},
        {"PARK counter equal to the reason", Decision::park, F::counterArgument,
         draftWith({.reason = QStringLiteral("ถ้าลูกค้าขอเรื่องนี้ซ้ำ"),
                    .parkCounter = QStringLiteral("  ถ้าลูกค้าขอเรื่องนี้ซ้ำ ")}),
         QStringLiteral("นี่คือเหตุผลที่จะกลับมาเปิด — ข้อนี้ต้องเป็นเหตุผลฝั่งตรงข้าม: ทำไมไม่ควรกลับมาอีกเลย")},
        {"KILL reason too short", Decision::kill, F::reason, draftWith({.reason = "พอ"}),
         QStringLiteral("หนึ่งบรรทัด: ทำไมถึงพอแค่นี้")},
        {"KILL reason long enough", Decision::kill, F::reason,
         draftWith({.reason = QStringLiteral("ไม่มีข้อมูลพอให้ AI เรียนรู้")}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(teamCloseBlocker(c.decision, c.page, c.draft), c.message);
    }
}

TEST(TeamCloseModel, remainingFirstBlockedAndProblem)
{
    struct Case {
        const char* name;
        Decision decision;
        TeamCloseDraft draft;
        // Counts the pages that block, not the pages still unseen.
        int remaining;
        std::optional<F> firstBlocked;
    };
    // Both variants spoil one field of a complete plan, so exactly one page blocks and the
    // expected count is 1. This metric has text but neither a number nor a threshold.
    NextAction::Fields noMetric = completePlan();
    noMetric.metric = QStringLiteral("เร็วขึ้น");
    NextAction::Fields onlyBasisMissing = completePlan();
    onlyBasisMissing.basis.clear();
    // An empty BUILD has ten pages and counts 9, as notes never block. An empty PARK counts 3,
    // although it lacks four things, because the day and the owner share one page. The last row
    // sets an owner but no day, so that shared page is the single one left.
    const std::vector<Case> cases = {
        {"empty BUILD", Decision::build, TeamCloseDraft(), 9, F::experiment},
        {"empty TEST", Decision::test, TeamCloseDraft(), 9, F::experiment},
        {"empty PARK", Decision::park, TeamCloseDraft(), 3, F::reason},
        {"empty KILL", Decision::kill, TeamCloseDraft(), 1, F::reason},
        {"complete BUILD", Decision::build, draftWith(completePlan()), 0, std::nullopt},
        {"BUILD whose metric blocks", Decision::build, draftWith(noMetric), 1, F::metric},
        {"TEST missing only the basis", Decision::test, draftWith(onlyBasisMissing), 1, F::basis},
        {"PARK missing only the date", Decision::park,
         draftWith({.owner = QStringLiteral("Nok"), .reason = QStringLiteral("ถ้าลูกค้าขอเรื่องนี้ซ้ำ"),
                    .parkCounter = QStringLiteral("ปัญหานี้เกิดเดือนละครั้งและแก้ได้เอง")}),
         1, F::reopenOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(teamCloseRemaining(c.decision, c.draft), c.remaining);
        EXPECT_EQ(teamCloseFirstBlocked(c.decision, c.draft), c.firstBlocked);
        // The overall problem must be the message of the first blocked page. It is derived from
        // teamCloseBlocker and not spelled out, so the wording is pinned only in the blockers
        // test.
        if (c.firstBlocked)
            EXPECT_EQ(teamCloseProblem(c.decision, c.draft), teamCloseBlocker(c.decision, *c.firstBlocked, c.draft));
        else
            EXPECT_EQ(teamCloseProblem(c.decision, c.draft), std::nullopt);
    }
}

TEST(TeamCloseModel, draftJsonKeepsTheServerKeyOrderAndOnlyPresentKeys)
{
    struct Case {
        const char* name;
        TeamCloseDraft draft;
        std::string json;
    };
    // All fields at once, with killedBy set as well to show that it is left out of the JSON.
    NextAction::Fields full = completePlan();
    full.reason = QStringLiteral("r");
    full.parkCounter = QStringLiteral("c");
    full.killedBy = QStringLiteral("never travels");
    // Text is written when it is not empty, and spaces count as text. Optional values are written
    // when they are set, so a confidence of 0 and an empty owner id both appear. Dates lose their
    // time: kDue is 15:45 on the day and travels as 2025-03-14. The owner id sits between the
    // owner's name and the due date.
    const std::vector<Case> cases = {
        {"the empty draft", TeamCloseDraft(), "{}"},
        {"an empty owner id", draftWith({}, std::nullopt, QString()), R"({"owner_id":""})"},
        {"a title of spaces", draftWith({.experiment = "  "}), R"({"title":"  "})"},
        {"a confidence alone", draftWith({.confidence = 0}), R"({"confidence":0})"},
        {"every key", draftWith(full, kReopen, QStringLiteral("u-2")),
         R"({"title":"ให้ AI จัดอันดับลีดขาเข้า 20 รายทุกเช้า","owner_name":"Nok","owner_id":"u-2",)"
         R"("due_date":"2025-03-14","metric":"ลีด HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%",)"
         R"("notes":"เริ่มจากทีมภาคเหนือ","reason":"r","reopen_on":"2025-03-21",)"
         R"("pre_mortem":"ทีมขายไม่เชื่อคะแนนเลยไม่มีใครเปิดดู","confidence":70,"basis":"assumption",)"
         R"("ai_role":"อ่านอีเมล → จัดอันดับความเร่ง → แจ้งเซลส์",)"
         R"("example_io":"อีเมลจากบริษัท A งบ 2 ล้าน → HIGH, โทรภายในวันนี้","counter_argument":"c"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dumped strings are compared, not the parsed values, as two objects with their keys
        // in another order could otherwise count as equal.
        EXPECT_EQ(teamCloseDraftToJson(c.draft).dump(), c.json);
    }
}

TEST(TeamCloseModel, draftFromJsonToleratesAnyValue)
{
    struct Case {
        const char* name;
        std::string json;
        TeamCloseDraft draft;
    };
    // A value of the wrong type or one that does not parse leaves its field unset, and the rest of
    // the draft is still read. 72.6 rounds to 73, while "70" as text is not taken as a number. A
    // date may come with a time part, and a top-level array gives the empty draft.
    const std::vector<Case> cases = {
        {"confidence rounded", R"({"confidence":72.6})", draftWith({.confidence = 73})},
        {"confidence as text", R"({"confidence":"70"})", TeamCloseDraft()},
        {"empty owner id", R"({"owner_id":""})", TeamCloseDraft()},
        {"numeric owner id", R"({"owner_id":7})", TeamCloseDraft()},
        {"due date that does not parse", R"({"due_date":"next friday"})", TeamCloseDraft()},
        {"due date not a text", R"({"due_date":20250314})", TeamCloseDraft()},
        {"title as a number", R"({"title":42,"metric":null})", TeamCloseDraft()},
        {"killed-by is never read", R"({"killed_by":"x"})", TeamCloseDraft()},
        {"days and date-times", R"({"due_date":"2025-03-14","reopen_on":"2025-03-21T00:00:00"})",
         draftWith({.dueDate = qm::Instant::local(2025, 3, 14)}, kReopen)},
        {"not an object", R"([1,2])", TeamCloseDraft()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is for odd values in valid JSON; each row's text must still parse.
        EXPECT_EQ(teamCloseDraftFromJson(qm::Json::parse(c.json)), c.draft);
    }
}

TEST(TeamCloseModel, roundTripKeepsEverythingButTimesOfDayAndKilledBy)
{
    NextAction::Fields plan = completePlan();
    plan.reason = QStringLiteral("ถ้าลูกค้าขอซ้ำ");
    plan.parkCounter = QStringLiteral("แก้ได้ในยี่สิบนาที");
    plan.killedBy = QStringLiteral("assumption-1");
    // The reopen moment is 18:05, so the expected kReopen shows the time of day being dropped.
    const TeamCloseDraft draft = draftWith(plan, qm::Instant::local(2025, 3, 21, 18, 5), QStringLiteral("u-2"));

    NextAction::Fields expected = plan;
    // The due date started at 15:45 and comes back as the start of the same day.
    expected.dueDate = qm::Instant::local(2025, 3, 14);
    // killedBy is never written, so the draft read back has none.
    expected.killedBy.clear();
    EXPECT_EQ(teamCloseDraftFromJson(teamCloseDraftToJson(draft)), draftWith(expected, kReopen, QStringLiteral("u-2")));

    // An empty owner id is written out but read back as unset, so this draft returns as the empty
    // one.
    EXPECT_EQ(teamCloseDraftFromJson(teamCloseDraftToJson(draftWith({}, std::nullopt, QString()))), TeamCloseDraft());
}

TEST(TeamCloseModel, emptyDraftIsEmpty)
{
    EXPECT_TRUE(TeamCloseDraft().isEmpty());
    // An owner id that is set counts as content even when its text is empty, in line with the
    // draft JSON, which writes that key.
    EXPECT_FALSE(draftWith({}, std::nullopt, QString()).isEmpty());
    EXPECT_FALSE(draftWith({.confidence = 50}).isEmpty());
    EXPECT_FALSE(draftWith({}, kReopen).isEmpty());
}

TEST(TeamCloseModel, prefillOfAFreshClose)
{
    // Padded with spaces so the expected values show that prefill trims. Both sides of the arrow
    // are long enough for the answer to serve as the input and output example.
    const QString arrowAnswer = QStringLiteral("  อีเมลลูกค้าใหม่ → HIGH โทรทันที ");
    // Two characters on each side of the arrow: still good enough for the experiment, too short
    // for an example.
    const QString shortSides = QStringLiteral("ab → cd");
    // Each canvas value is padded too, and the expected drafts hold the trimmed text.
    Opportunity canvas({.aiRole = QStringLiteral(" อ่าน → จัดอันดับ "),
                        .mvp = QStringLiteral(" ให้ AI จัดอันดับลีด "),
                        .successMetric = QStringLiteral(" ภายใน 1 วัน 80% ")});
    // Gives a changed copy; canvas itself keeps its MVP, which the first row depends on.
    const Opportunity noMvp = canvas.withField(u"mvp", QString());
    struct Case {
        const char* name;
        Decision decision;
        Opportunity opportunity;
        std::optional<QString> ownerId;
        std::optional<QString> ownerName;
        std::optional<QString> winning;
        TeamCloseDraft draft;
    };
    // For BUILD and TEST the experiment comes from the canvas MVP, or from the winning answer when
    // there is none. The example takes the winning answer in either case, provided its sides are
    // long enough. PARK takes only the owner's name and id and ignores the canvas, and KILL stays
    // empty whatever it is given.
    const std::vector<Case> cases = {
        {"BUILD from the canvas", Decision::build, canvas, std::nullopt, std::nullopt, arrowAnswer,
         draftWith({.experiment = QStringLiteral("ให้ AI จัดอันดับลีด"),
                    .metric = QStringLiteral("ภายใน 1 วัน 80%"),
                    .exampleIo = arrowAnswer.trimmed(),
                    .aiRole = QStringLiteral("อ่าน → จัดอันดับ")})},
        {"TEST without an MVP takes the winning answer twice", Decision::test, noMvp, std::nullopt, std::nullopt,
         arrowAnswer,
         draftWith({.experiment = arrowAnswer.trimmed(),
                    .metric = QStringLiteral("ภายใน 1 วัน 80%"),
                    .exampleIo = arrowAnswer.trimmed(),
                    .aiRole = QStringLiteral("อ่าน → จัดอันดับ")})},
        {"TEST whose winning answer has short sides", Decision::test, noMvp, std::nullopt, std::nullopt, shortSides,
         draftWith({.experiment = shortSides,
                    .metric = QStringLiteral("ภายใน 1 วัน 80%"),
                    .aiRole = QStringLiteral("อ่าน → จัดอันดับ")})},
        {"BUILD ignores a PARK owner", Decision::build, Opportunity(), QStringLiteral("u-2"), QStringLiteral("Nok"),
         std::nullopt, TeamCloseDraft()},
        {"PARK with its owner", Decision::park, canvas, QStringLiteral("u-2"), QStringLiteral("Nok"), arrowAnswer,
         draftWith({.owner = QStringLiteral("Nok")}, std::nullopt, QStringLiteral("u-2"))},
        {"PARK without an owner", Decision::park, canvas, std::nullopt, std::nullopt, std::nullopt,
         TeamCloseDraft()},
        {"KILL takes nothing", Decision::kill, canvas, QStringLiteral("u-2"), QStringLiteral("Nok"), arrowAnswer,
         TeamCloseDraft()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(teamClosePrefill(c.decision, c.opportunity, c.ownerId, c.ownerName, c.winning), c.draft);
    }
}

TEST(TeamCloseModel, principleUnderEachPage)
{
    // Shared by six pages, so a change to this sentence shows up under all of them.
    const QString plan = QStringLiteral("แผนที่ระบุคน วัน และเงื่อนไข ทำสำเร็จมากกว่าความตั้งใจลอย ๆ "
                                        "(implementation intention) — MVP 7 วันคือแผนแบบนั้น");
    const QString availability = QStringLiteral(
        "ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
    // The same sentence that the team card texts test expects for the prove deck; rewording one
    // means changing both expectations.
    const QString hindsight =
        QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)");
    // Covers each page that the three paths above can show. The principle is looked up by page
    // alone, so reason shows the same sentence for PARK and for KILL.
    const std::vector<std::pair<F, QString>> cases = {
        {F::experiment, plan},
        {F::owner, plan},
        {F::dueDate, plan},
        {F::reason, plan},
        {F::reopenOn, plan},
        {F::notes, plan},
        {F::metric, availability},
        {F::exampleIo, availability},
        {F::preMortem, hindsight},
        {F::counterArgument, hindsight},
        {F::aiRole, QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — "
                                   "พูดความสามารถก่อน ค่อยเลือกเครื่องมือ")},
        {F::confidence, QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)")},
        {F::basis, QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?")},
    };
    for (const auto& [page, principle] : cases) {
        SCOPED_TRACE(valueName(page).toStdString());
        EXPECT_EQ(teamClosePrinciple(page), principle);
    }
}

TEST(TeamCloseModel, valuesTheWatchersSee)
{
    struct Case {
        const char* name;
        F page;
        TeamCloseDraft draft;
        QString value;
    };
    // Typed text goes out untouched, spaces included, but the owner beside the reopen day is
    // trimmed and left out when blank. Day and owner are joined by a dot, and either one can stand
    // alone. The basis is matched by exact case, so "Fact" shows nothing. The year appears only
    // when it differs from the one in kNow.
    const std::vector<Case> cases = {
        {"text unchanged", F::experiment, draftWith({.experiment = "  ลอง  "}), QStringLiteral("  ลอง  ")},
        {"counter-argument", F::counterArgument, draftWith({.parkCounter = "แพงเกิน"}), QStringLiteral("แพงเกิน")},
        {"due date this year", F::dueDate, draftWith({.dueDate = kDue}), QStringLiteral("14 Mar")},
        {"due date next year", F::dueDate, draftWith({.dueDate = qm::Instant::local(2026, 1, 2)}),
         QStringLiteral("2 Jan 2026")},
        {"no due date", F::dueDate, TeamCloseDraft(), QString()},
        {"confidence", F::confidence, draftWith({.confidence = 70}), QStringLiteral("70%")},
        {"no confidence", F::confidence, TeamCloseDraft(), QString()},
        {"basis fact", F::basis, draftWith({.basis = "fact"}), QStringLiteral("ข้อเท็จจริง (fact)")},
        {"basis assumption", F::basis, draftWith({.basis = "assumption"}), QStringLiteral("สมมติฐาน (assumption)")},
        {"basis in capitals", F::basis, draftWith({.basis = "Fact"}), QString()},
        {"reopen with owner", F::reopenOn, draftWith({.owner = " Nok "}, kReopen),
         QStringLiteral("21 Mar · เจ้าของ: Nok")},
        {"reopen without owner", F::reopenOn, draftWith({.owner = "  "}, kReopen), QStringLiteral("21 Mar")},
        {"owner without reopen", F::reopenOn, draftWith({.owner = "Nok"}), QStringLiteral("เจ้าของ: Nok")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(teamCloseFieldValue(c.page, c.draft, kNow), c.value);
    }
}

TEST(TeamCloseModel, pageLabels)
{
    // PARK and KILL share the reason page but ask opposite things on it, so the label needs the
    // decision as well as the page.
    EXPECT_EQ(teamClosePageLabel(F::reason, Decision::park), u"WHAT WOULD REOPEN IT");
    EXPECT_EQ(teamClosePageLabel(F::reason, Decision::kill), u"WHY STOP HERE");
    EXPECT_EQ(teamClosePageLabel(F::basis, Decision::test), u"FACT OR ASSUMPTION?");
    EXPECT_EQ(teamClosePageLabel(F::exampleIo, Decision::build), u"ONE EXAMPLE: INPUT → ACCEPTED OUTPUT");
    EXPECT_EQ(teamClosePageLabel(F::notes, Decision::park), u"NOTES (ไม่บังคับ)");
    // Goes through each page with each decision, also pairs that no path shows, so the label
    // lookup needs an answer for all of them.
    for (F page : allValues<F>()) {
        SCOPED_TRACE(valueName(page).toStdString());
        const std::optional<ActionField> field = teamCloseActionField(page);
        // The page that edits no action field has nothing to look up, so the field is tested
        // before it is dereferenced.
        const bool textPage = field && actionFieldSpec(*field).kind == ActionPageKind::text;
        for (Decision decision : allValues<Decision>()) {
            EXPECT_FALSE(teamClosePageLabel(page, decision).isEmpty());
            const std::optional<TeamTextCopy> copy = teamCloseTextCopy(page, decision);
            // Checked in both directions: a text page must have its copy, and a page for a date, a
            // confidence or a basis must not.
            ASSERT_EQ(copy.has_value(), textPage);
            if (copy) {
                EXPECT_FALSE(copy->hint.isEmpty());
                // Typed fields are found in the widget tests by these keys, such as
                // team_close_experiment.
                EXPECT_TRUE(copy->key.startsWith(u"team_close_"));
            }
        }
    }
    EXPECT_EQ(teamCloseTextCopy(F::reason, Decision::park)->hint, u"อะไรจะทำให้กลับมาเปิดไอเดียนี้อีก");
    // The KILL hint is the same sentence that blocks the page when the reason is too short.
    EXPECT_EQ(teamCloseTextCopy(F::reason, Decision::kill)->hint, u"หนึ่งบรรทัด: ทำไมถึงพอแค่นี้");
}

TEST(TeamCloseModel, closeMarkdown)
{
    struct Case {
        const char* name;
        Opportunity opportunity;
        Decision decision;
        TeamCloseDraft draft;
        QString markdown;
    };
    // The first row fills only what the opportunity's own export already carries, so neither a
    // heading nor a prompt appears, even with a canvas ready for one. A basis is only a suffix to
    // a confidence and writes nothing alone. The reason is trimmed and titled by decision: "Why
    // stop" for KILL, "Reopen when" for PARK. The reopen day is written in ISO form, so 23:59 on
    // the 21st stays 2025-03-21.
    const std::vector<Case> cases = {
        {"what the opportunity export carries gives nothing", promptReadyCanvas(), Decision::build,
         draftWith({.experiment = "ลองจัดอันดับลีด",
                    .owner = "Nok",
                    .dueDate = kDue,
                    .metric = "ภายใน 1 วัน 80%",
                    .notes = "n"}),
         QString()},
        {"confidence with its basis", Opportunity(), Decision::build,
         draftWith({.confidence = 70, .basis = "fact"}),
         QStringLiteral("## Team close\n\n- **Confidence:** 70% · fact\n")},
        {"confidence alone", Opportunity(), Decision::test, draftWith({.confidence = 70}),
         QStringLiteral("## Team close\n\n- **Confidence:** 70%\n")},
        {"a basis without a confidence writes nothing", Opportunity(), Decision::test,
         draftWith({.basis = "fact"}), QString()},
        {"KILL says why it stops", promptReadyCanvas(), Decision::kill,
         draftWith({.reason = "  ไม่มีข้อมูล  "}), QStringLiteral("## Team close\n\n- **Why stop:** ไม่มีข้อมูล\n")},
        {"PARK in order, no prompt whatever the canvas", promptReadyCanvas(), Decision::park,
         draftWith({.preMortem = "ไม่มีใครใช้", .reason = "ลูกค้าขอซ้ำ", .parkCounter = "แก้ได้เอง",
                    .aiRole = "อ่าน → สรุป"},
                   qm::Instant::local(2025, 3, 21, 23, 59)),
         QStringLiteral("## Team close\n\n"
                        "- **AI does:** อ่าน → สรุป\n"
                        "- **Pre-mortem:** ไม่มีใครใช้\n"
                        "- **Reopen when:** ลูกค้าขอซ้ำ\n"
                        "- **Strongest reason it should not come back:** แก้ได้เอง\n"
                        "- **Look again on:** 2025-03-21\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(teamCloseMarkdown(c.opportunity, c.decision, c.draft), c.markdown);
    }
}

TEST(TeamCloseModel, summaryRowsListTheFilledFieldsInPageOrder)
{
    using Rows = QList<TeamSummaryRow>;
    // Sets everything a row could come from, plus killedBy, which must not get a row.
    NextAction::Fields full = completePlan();
    full.reason = QStringLiteral("ลูกค้าขอซ้ำ");
    full.parkCounter = QStringLiteral("แก้ได้เอง");
    full.killedBy = QStringLiteral("never shown");
    struct Case {
        const char* name;
        TeamCloseDraft draft;
        Rows rows;
    };
    // Blank text gives no row, but other text keeps its spaces, unlike in the Markdown. "Look
    // again" shows only the day, although this draft has an owner and the watchers' value for that
    // page would add the name; here the owner has a row of its own. The third value is the key a
    // row's view is found by, and it does not always follow the page name, as team_summary_counter
    // shows.
    const std::vector<Case> cases = {
        {"every row, the confidence with its basis", draftWith(full, kReopen),
         {{"Experiment", full.experiment, "team_summary_experiment"},
          {"Owner", "Nok", "team_summary_owner"},
          {"Due", "14 Mar", "team_summary_due"},
          {"Metric", full.metric, "team_summary_metric"},
          {"Pre-mortem", full.preMortem, "team_summary_pre_mortem"},
          {"AI does", full.aiRole, "team_summary_ai_role"},
          {"Example", full.exampleIo, "team_summary_example_io"},
          {"Confidence", "70% · assumption", "team_summary_confidence"},
          {"Reason", "ลูกค้าขอซ้ำ", "team_summary_reason"},
          {"Case against", "แก้ได้เอง", "team_summary_counter"},
          {"Look again", "21 Mar", "team_summary_look_again"},
          {"Notes", full.notes, "team_summary_notes"}}},
        {"blank texts are left out, texts are shown as typed", draftWith({.owner = "  ", .notes = " จด "}),
         {{"Notes", " จด ", "team_summary_notes"}}},
        {"a confidence alone", draftWith({.confidence = 40}), {{"Confidence", "40%", "team_summary_confidence"}}},
        {"a basis without a confidence shows nothing", draftWith({.basis = "fact"}), {}},
        {"a date of another year carries the year",
         draftWith({.dueDate = qm::Instant::local(2026, 1, 2)}), {{"Due", "2 Jan 2026", "team_summary_due"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared in order, so moving a row fails even if its content is right.
        EXPECT_EQ(teamSummaryRows(c.draft, kNow), c.rows);
    }
}

TEST(TeamCloseModel, closeMarkdownCarriesThePromptOfABuild)
{
    const TeamCloseDraft draft = draftWith(completePlan());
    const Opportunity canvas = promptReadyCanvas();
    // The expected prompt comes from the same composer, so this test pins where the prompt goes,
    // its heading and its fence, and leaves the wording to the composer's own rules.
    const QString prompt = composePrompt(teamPromptOpportunity(canvas, draft), draft.action());
    // The experiment, owner, due date, metric and notes of this full plan are missing from the
    // list on purpose, as the opportunity's export carries them.
    EXPECT_EQ(teamCloseMarkdown(canvas, Decision::build, draft),
              QStringLiteral("## Team close\n\n"
                             "- **AI does:** อ่านอีเมล → จัดอันดับความเร่ง → แจ้งเซลส์\n"
                             "- **Example (input → accepted output):** อีเมลจากบริษัท A งบ 2 ล้าน → HIGH, โทรภายในวันนี้\n"
                             "- **Pre-mortem:** ทีมขายไม่เชื่อคะแนนเลยไม่มีใครเปิดดู\n"
                             "- **Confidence:** 70% · assumption\n"
                             "\n## Prompt draft\n\n```\n")
                  + prompt + QStringLiteral("\n```\n"));
    // The draft's AI role, not the canvas's, is in the prompt.
    EXPECT_TRUE(prompt.contains(QStringLiteral("จัดอันดับความเร่ง")));
}

TEST(TeamCloseModel, teamPromptFoldsTheDraftIntoTheCanvas)
{
    const Opportunity canvas = promptReadyCanvas();
    const Opportunity noMetric = canvas.withField(u"successMetric", QString());
    // Padded, to show that folding passes the text on as typed.
    const TeamCloseDraft draft = draftWith({.metric = QStringLiteral(" ตอบภายใน 2 ชั่วโมง 90% "),
                                            .aiRole = QStringLiteral(" ดึงข้อมูล → ให้คะแนน ")});

    EXPECT_EQ(teamPromptOpportunity(canvas, draft).aiRole(), u" ดึงข้อมูล → ให้คะแนน ");
    // The two fields fold by opposite rules: the draft's AI role replaces the canvas's, while the
    // draft's metric only fills a gap. The canvas metric therefore stays here, and the next line,
    // with that metric cleared, takes the draft's.
    EXPECT_EQ(teamPromptOpportunity(canvas, draft).successMetric(), canvas.successMetric());
    EXPECT_EQ(teamPromptOpportunity(noMetric, draft).successMetric(), u" ตอบภายใน 2 ชั่วโมง 90% ");
    // An AI role of spaces counts as not given, so it cannot wipe out the one on the canvas.
    EXPECT_EQ(teamPromptOpportunity(canvas, draftWith({.aiRole = "   "})).aiRole(), canvas.aiRole());

    // The starting point without the draft: two inputs are missing. The same canvas with the draft
    // folded in then misses none, so the draft must have supplied both.
    const QList<PromptInput> nothingFolded = missingPromptInputs(noMetric.withField(u"aiRole", QString()));
    EXPECT_EQ(nothingFolded, (QList<PromptInput>{PromptInput::aiRole, PromptInput::successMetric}));
    EXPECT_EQ(teamPromptMissing(noMetric.withField(u"aiRole", QString()), draft), QList<PromptInput>());
    // With nothing filled in, the inputs are listed in a fixed order that the comparison also
    // checks.
    EXPECT_EQ(teamPromptMissing(Opportunity(), TeamCloseDraft()),
              (QList<PromptInput>{PromptInput::problem, PromptInput::aiRole, PromptInput::data, PromptInput::risk,
                                  PromptInput::successMetric}));

    // A prompt needs a BUILD or TEST decision and no missing input. This canvas lacks its metric,
    // and the draft supplies it.
    EXPECT_TRUE(teamPromptDraft(noMetric, Decision::test, draft).has_value());
    // The draft brings two of the five inputs, so on an empty canvas the problem, the data and the
    // risk are still missing and there is no prompt.
    EXPECT_EQ(teamPromptDraft(Opportunity(), Decision::build, draft), std::nullopt);
    // All inputs are there, so only the decision can hold the prompt back here and for KILL.
    EXPECT_EQ(teamPromptDraft(canvas, Decision::park, draft), std::nullopt);
    EXPECT_EQ(teamPromptDraft(canvas, Decision::kill, draft), std::nullopt);
}

// The draft's writer keeps the server's key order by hand; every page must
// still edit the field the table names, travel under that field's key and
// show the watchers what was typed.
TEST(TeamCloseModel, everyPageFollowsTheFieldTable)
{
    // Runs over the enum's own name table, so a page added there is checked without a change to
    // this test.
    for (const auto& entry : EnumNames<TeamCloseField>::entries) {
        const F page = entry.value;
        SCOPED_TRACE(valueName(page).toStdString());
        const std::optional<ActionField> field = teamCloseActionField(page);
        // The reopen day lives in the team draft itself and not in the NextAction, so this page
        // alone has no action field.
        if (page == F::reopenOn) {
            EXPECT_FALSE(field);
            continue;
        }
        // Stops the test here, because the next line dereferences the field.
        ASSERT_TRUE(field);
        const ActionFieldSpec& spec = actionFieldSpec(*field);
        // From page to field and back must end on the same page, which also rules out two pages
        // sharing one field.
        EXPECT_EQ(spec.teamPage, page);
        // Only text fields can be filled with the probe through a string member; the dates, the
        // confidence and the basis have their own rows in the JSON and value tables.
        if (spec.kind != ActionPageKind::text)
            continue;
        NextAction::Fields fields;
        // Writes through the member pointer that the table names. If the table pointed at the
        // wrong member, the probe would turn up under another key or not at all.
        fields.*spec.text = QStringLiteral("probe");
        const TeamCloseDraft draft = draftWith(fields);
        const qm::Json json = teamCloseDraftToJson(draft);
        // The whole object is compared, so the probe must be the only key present. The table's key
        // need not resemble the page name: the experiment travels as title.
        EXPECT_EQ(json.dump(), std::string(R"({")") + spec.teamKey + R"(":"probe"})");
        EXPECT_EQ(teamCloseDraftFromJson(json), draft);
        // The same draft must also reach the watchers' text, so a page missing from that lookup
        // fails here.
        EXPECT_EQ(teamCloseFieldValue(page, draft, kNow), QStringLiteral("probe"));
    }
    // Without a team key killedBy has no place in the shared draft, which fits the JSON tests
    // where it is neither written nor read.
    EXPECT_FALSE(actionFieldSpec(ActionField::killedBy).teamKey);
}

} // namespace
} // namespace qm
