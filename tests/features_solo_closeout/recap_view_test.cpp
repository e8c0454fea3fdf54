// The recap on the summary: the view of a recap result, and the section that
// asks the development server's facilitator for one.

#include "closeout_world.h"

#include "core/widgets/accessibility.h"
#include "data/providers/local_data_providers.h"
#include "core/widgets/kit_text.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/closeout/recap_section.h"
#include "features/solo/closeout/recap_view.h"
#include "features/summary/summary_store.h"

#include "devserver/dev_server.h"

#include <QAccessible>

namespace qm::test {
namespace {

// The defaults stand for a field the recap is sure of and has no quotes for, so a case spells out
// just what differs. fromUtf8 is needed because the Thai literals arrive as plain char pointers.
RecapField field(const char* text, RecapConfidence confidence = RecapConfidence::high, QStringList from = {})
{
    return RecapField(QString::fromUtf8(text), confidence, std::move(from));
}

QString countOf(QWidget& view)
{
    auto* count = view.findChild<KitText*>(QStringLiteral("recap_count"));
    return count ? count->text() : QStringLiteral("<none>");
}

TEST(RecapViewTest, theHeaderCountsFilledFieldsAndTheMissingBoxListsTheRest)
{
    struct Case {
        const char* name;
        QMap<QString, RecapField> fields;
        QString count;
        QStringList missing; // the chips' keys
    };
    // The keys come from canonicalKeys() itself, while "12 / 12" is written out below: adding or
    // removing a canonical key fails the first case until its count is changed.
    QMap<QString, RecapField> all;
    for (const QString& key : RecapResult::canonicalKeys())
        all.insert(key, field("filled"));
    const std::vector<Case> cases{
        {"all twelve", all, QStringLiteral("12 / 12"), {}},
        // Three keys named, one of them empty: the total is the keys named,
        // the missing chips every canonical key without text.
        {"three named",
         {{QStringLiteral("user"), field("เซลส์ทีมเล็ก")},
          {QStringLiteral("risks"), field("คะแนนผิด", RecapConfidence::low)},
          {QStringLiteral("mvp"), field("", RecapConfidence::low)}},
         QStringLiteral("2 / 3"),
         [] {
             // Starting from the canonical list keeps its order, in which the chips are compared.
             // "mvp" stays in although the case names it, because its text is empty: three keys
             // named, two filled, ten missing.
             QStringList keys = RecapResult::canonicalKeys();
             keys.removeAll(QStringLiteral("user"));
             keys.removeAll(QStringLiteral("risks"));
             return keys;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecapView view{RecapResult(c.fields)};
        EXPECT_EQ(countOf(view), c.count);
        QStringList chips;
        // findChildren searches the whole tree below the view. The prefix ends in an underscore so
        // that the surrounding box, named "recap_missing", is not taken for a chip.
        for (QWidget* chip : view.findChildren<QWidget*>()) {
            if (chip->objectName().startsWith(QStringLiteral("recap_missing_")))
                chips << chip->objectName().mid(int(qstrlen("recap_missing_")));
        }
        EXPECT_EQ(chips, c.missing);
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("recap_missing")) != nullptr, !c.missing.isEmpty());
        // An empty field is never shown as filled.
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("recap_field_mvp")) != nullptr,
                  !c.fields.value(QStringLiteral("mvp")).text().isEmpty());
    }
}

TEST(RecapViewTest, anUnsureFieldIsMarkedForConfirmingAndQuotesShowWhereItCameFrom)
{
    // One low-confidence field with a quote stands beside one with neither, so both marks are
    // checked where they belong and where they must be absent.
    RecapView view{RecapResult({
        {QStringLiteral("aiRole"), field("อ่านลีด → ให้คะแนน", RecapConfidence::low, {QStringLiteral("ให้ AI อ่านลีดก่อน")})},
        {QStringLiteral("user"), field("เซลส์ทีมเล็ก")},
    })};
    QWidget* unsure = view.findChild<QWidget*>(QStringLiteral("recap_field_aiRole"));
    QWidget* sure = view.findChild<QWidget*>(QStringLiteral("recap_field_user"));
    ASSERT_NE(unsure, nullptr);
    ASSERT_NE(sure, nullptr);
    EXPECT_NE(unsure->findChild<QWidget*>(QStringLiteral("recap_draft_badge")), nullptr);
    EXPECT_EQ(sure->findChild<QWidget*>(QStringLiteral("recap_draft_badge")), nullptr);
    EXPECT_NE(unsure->findChild<QWidget*>(QStringLiteral("recap_provenance")), nullptr);
    EXPECT_EQ(sure->findChild<QWidget*>(QStringLiteral("recap_provenance")), nullptr);
    // As a single node the field is read out in one go, so its name has to carry the label, the
    // text and the request to confirm.
    EXPECT_TRUE(Accessibility::isSingleNode(unsure));
    EXPECT_EQ(unsure->accessibleName(), QStringLiteral("AI ROLE. อ่านลีด → ให้คะแนน. This is our reading of what you "
                                                       "wrote — confirm it."));
    EXPECT_EQ(sure->accessibleName(), QStringLiteral("USER. เซลส์ทีมเล็ก."));
    QWidget* header = view.findChild<QWidget*>(QStringLiteral("recap_header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->accessibleName(), QStringLiteral("AI recap. 2 of 2 fields filled from your answers."));
    EXPECT_EQ(recapLabel(QStringLiteral("somethingElse")), QStringLiteral("somethingElse"));
}

// The summary of a KILL, resumed, with the facilitator on the development server.
class RecapSectionTest : public ::testing::Test {
protected:
    // The server must listen before the world is built: port 0 lets the system pick the port, and
    // baseUrl() is read afterwards. A single password iteration keeps hashing cheap, and with the
    // throttles off repeated calls are not held back.
    RecapSectionTest()
    {
        devserver::DevServerOptions options;
        options.passwordIterations = 1;
        options.throttles = devserver::Throttles::none();
        server = std::make_unique<devserver::DevServer>(std::move(options), serverClock);
        EXPECT_TRUE(server->listen(0));
        world = std::make_unique<CloseOutWorld>(std::make_shared<FakeShare>(), server->baseUrl());
    }

    // Needs a session seeded beforehand. The complete action, the bridge line and the open draft
    // are written before the screen opens, because together they make it resume on the summary. A
    // failed assertion in here leaves just this helper; the calling test goes on.
    void open()
    {
        NextAction::Fields f;
        f.reason = QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว");
        f.killedBy = QStringLiteral("__none__");
        qm::test::await(saveNextAction(world->sessions(), CloseOutWorld::kSession, NextAction(f), world->clock()));
        qm::test::await(saveSessionBridge(world->sessions(), DeckId::prove, CloseOutWorld::kSession,
                                          QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"), world->clock()));
        qm::test::await(saveCloseDraft(world->sessions(), CloseOutWorld::kSession, CloseDraft(NextAction(f), QString(), true),
                                       world->clock()));
        world->open();
        ASSERT_EQ(world->screen()->state().step, SummaryScreen::Step::summary);
    }

    RecapSection* section() const { return world->find<RecapSection>(QStringLiteral("recap_section")); }
    // Waits until the recap came or failed; from the moment the section says
    // it shows the recap, its view is there to see.
    bool waitForRecap()
    {
        // The section is looked up again on each poll, as it may not exist yet. Any state but
        // loading ends the wait, so "nothing" counts too and a caller must check shows() itself.
        return qm::test::runUntil([this] {
            RecapSection* s = world->screen()->stepView()->findChild<RecapSection*>();
            if (s && s->shows() == RecapSection::Shows::recap) {
                auto* view = s->findChild<QWidget*>(QStringLiteral("recap_view"));
                EXPECT_TRUE(view && !view->isHidden()) << "the section shows a recap with its view hidden";
            }
            return s && s->shows() != RecapSection::Shows::loading;
        });
    }
    QString fieldText(const QString& key) const
    {
        QWidget* box = world->find(QStringLiteral("recap_field_") + key);
        return box ? box->accessibleName() : QStringLiteral("<none>");
    }

    // Members are destroyed in reverse order: the world goes first, then the server it talks to,
    // then the clock the server was given. Keep this order of declaration.
    qm::FakeClock serverClock{qm::Instant::local(2025, 3, 7, 9, 0)};
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<CloseOutWorld> world;
};

TEST_F(RecapSectionTest, theAnswersAreReadBackAndAnEditedAnswerKeepsTheFirstRecap)
{
    world->seedSession(Decision::kill, QStringLiteral("ลีดใหม่รอนานเกินไป"));
    open();
    ASSERT_TRUE(waitForRecap());
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->shows(), RecapSection::Shows::recap);
    EXPECT_TRUE(world->shows(QStringLiteral("recap_view")));
    EXPECT_TRUE(world->shows(QStringLiteral("recap_missing")));
    // The service reads the first see answer as the current workflow.
    EXPECT_EQ(fieldText(QStringLiteral("currentWorkflow")), QStringLiteral("CURRENT WORKFLOW. ทีมขายตอบลีดใหม่ช้า 3 วัน."));

    // Same session, problem and number of answers: the same key, no new recap.
    world->answer(QStringLiteral("see_01"), QStringLiteral("ทีมขายตอบลีดใหม่ช้ามาก"), QString());
    // The answers are read again before the second check, so that an unchanged box means the first
    // recap was kept and not that the edit was still unseen.
    world->container().invalidate(answersForSessionProvider(CloseOutWorld::kSession));
    CloseOutWorld::settle();
    ASSERT_TRUE(waitForRecap());
    EXPECT_EQ(fieldText(QStringLiteral("currentWorkflow")), QStringLiteral("CURRENT WORKFLOW. ทีมขายตอบลีดใหม่ช้า 3 วัน."));
}

TEST_F(RecapSectionTest, fewerThanTwoAnswersOnKnownCardsGiveNoSection)
{
    world->seedSession(Decision::kill, QStringLiteral("ลีดใหม่รอนานเกินไป"));
    // One blank, one on a card the decks do not hold: one answer left to send.
    world->answer(QStringLiteral("build_01"), QStringLiteral("   "), QString());
    // This card gets an empty text, which leaves nothing to send. What counts is usable text, not
    // the number of stored answers.
    world->answer(QStringLiteral("prove_01"), QString(), QString());
    world->answer(QStringLiteral("nowhere_99"), QStringLiteral("ไม่มีการ์ดนี้"), QString());
    open();
    CloseOutWorld::settle();
    // The section object stays in the step view even when it has nothing to show, so it is found
    // by type and then checked for being hidden.
    RecapSection* s = world->screen()->stepView()->findChild<RecapSection*>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shows(), RecapSection::Shows::nothing);
    EXPECT_FALSE(s->isVisibleTo(world->window()));
    EXPECT_FALSE(world->shows(QStringLiteral("recap_loading")));
}

} // namespace
} // namespace qm::test
