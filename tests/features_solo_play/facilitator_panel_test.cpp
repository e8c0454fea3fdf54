// The facilitator panel in every phase: states made here, and the real
// controller against the development server's streamed replies.

#include "features/solo/widgets/facilitator_panel.h"

#include "core/motion/reveal_in.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "support/remote_fixture.h"
#include "support/service_clients.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "support/solo_widgets_fixture.h"

#include <QTest>

using namespace qm;
using namespace std::chrono_literals;

namespace facilitator_panel_test {

// Checks which child widgets a FacilitatorPanel shows for each phase, looking them up by object
// name. The first five tests build states with stateOf and push them in through the constructor or
// setState, with callbacks that only record what the panel reports. The last test closes the loop
// instead: the panel's callbacks call a real controller, whose state changes return to the panel
// through a listener. Since stateOf defaults the card to see_01, the expected entrance keys carry
// that id unless a test passes another card.
FacilitatorState stateOf(FacilitatorPhase phase, QString question = {}, std::optional<QStringList> options = {},
                         QString answer = {}, QString card = QStringLiteral("see_01"))
{
    FacilitatorState::Fields f;
    f.phase = phase;
    f.cardId = card;
    f.question = std::move(question);
    f.options = std::move(options);
    f.answer = std::move(answer);
    return FacilitatorState(f);
}

// Searches the descendants of root, not root itself, and returns the first visible match. A null
// result means the view is either absent or hidden, so tests use it for both.
template <typename W = QWidget>
W* key(QWidget* root, const QString& name)
{
    QApplication::processEvents(); // views added to a shown parent show after the current event
    for (W* found : root->findChildren<W*>(name)) {
        // Visibility is judged relative to root, so a panel that is itself hidden does not make
        // its children count as hidden. A null result for an idle panel therefore says something
        // about the child, not just about the panel.
        if (found->isVisibleTo(root))
            return found;
    }
    return nullptr;
}

class FacilitatorPanelTest : public qm::test::KitFixture {
protected:
    // The callbacks record and never hand back a new state, so after a reply or a dismissal the
    // panel still holds the state it was given until the test calls setState.
    FacilitatorPanel* panel(const FacilitatorState& state)
    {
        return show(new FacilitatorPanel(
            state, [this](const QString& reply) { replies.append(reply); }, [this] { ++dismissals; }));
    }
    // Dereferences the lookup directly, so it may be called only while the question is on show.
    QString question(FacilitatorPanel* view) { return key<KitText>(view, QStringLiteral("facilitator_question"))->text(); }

    QStringList replies;
    int dismissals = 0;
};

TEST_F(FacilitatorPanelTest, idleAndSilentShowNothingAtAll)
{
    for (FacilitatorPhase phase : {FacilitatorPhase::idle, FacilitatorPhase::silent}) {
        // The state carries a question on purpose: the panel has to stay empty because of its
        // phase, not for lack of text.
        FacilitatorPanel* view = panel(stateOf(phase, QStringLiteral("q")));
        EXPECT_EQ(key(view, QStringLiteral("facilitator_panel")), nullptr);
        // A zero size hint as well as being hidden, so the panel asks for no room in a layout.
        EXPECT_EQ(view->sizeHint(), QSize(0, 0));
        EXPECT_FALSE(view->isVisible());
        delete view;
    }
}

TEST_F(FacilitatorPanelTest, thinkingShowsThePlaceholderUntilTheFirstPartialText)
{
    FacilitatorPanel* view = panel(stateOf(FacilitatorPhase::thinking));
    ASSERT_NE(key(view, QStringLiteral("facilitator_panel")), nullptr);
    ASSERT_NE(key(view, QStringLiteral("facilitator_dismiss")), nullptr);
    EXPECT_EQ(question(view), QStringLiteral("กำลังคิด…"));
    // While the placeholder stands in, the accessible name differs from the visible text; once
    // partial text arrives the two are the same.
    EXPECT_EQ(key(view, QStringLiteral("facilitator_question"))->accessibleName(),
              QStringLiteral("Thinking about your answer"));
    RevealIn* entrance = view->entrance();
    view->setState(stateOf(FacilitatorPhase::thinking, QStringLiteral("ทำไม")));
    EXPECT_EQ(question(view), QStringLiteral("ทำไม"));
    EXPECT_EQ(key(view, QStringLiteral("facilitator_question"))->accessibleName(), QStringLiteral("ทำไม"));
    // Streaming on in the same phase does not replay the entrance.
    EXPECT_EQ(view->entrance(), entrance);
    // The key is built from the card id and the phase but not the question, which is why growing
    // text leaves the entrance alone.
    EXPECT_EQ(view->currentEntranceKey(), QStringLiteral("facilitator_see_01_FacilitatorPhase.thinking"));

    key<QAbstractButton>(view, QStringLiteral("facilitator_dismiss"))->click();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(FacilitatorPanelTest, askingOffersChipsForTwoOptionsAndTheFieldOtherwise)
{
    FacilitatorPanel* chips = panel(stateOf(FacilitatorPhase::asking, QStringLiteral("กี่ครั้ง?"),
                                            QStringList{QStringLiteral("หนึ่ง"), QStringLiteral("สอง")}));
    EXPECT_EQ(key(chips, QStringLiteral("facilitator_input")), nullptr);
    // Option names count from zero, so facilitator_option_1 is the second of the two and its click
    // must reply with the second text.
    auto* second = key<ActionChip>(chips, QStringLiteral("facilitator_option_1"));
    ASSERT_NE(second, nullptr);
    second->click();
    EXPECT_EQ(replies, QStringList{QStringLiteral("สอง")});

    // No options and a single option both fall back to the text field; a lone choice gets no chip.
    for (const std::optional<QStringList>& options :
         {std::optional<QStringList>(), std::optional<QStringList>(QStringList{QStringLiteral("หนึ่ง")})}) {
        // Drops the chip's reply on the first pass and the two field replies on the second, so
        // that each comparison below sees only its own pass.
        replies.clear();
        FacilitatorPanel* view = panel(stateOf(FacilitatorPhase::asking, QStringLiteral("กี่ครั้ง?"), options));
        EXPECT_EQ(key(view, QStringLiteral("facilitator_option_0")), nullptr);
        auto* field = key<LineField>(view, QStringLiteral("facilitator_input"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), QStringLiteral("ตอบสั้น ๆ ก็ได้"));
        auto* send = key<IconButton>(view, QStringLiteral("facilitator_send"));
        EXPECT_EQ(send->toolTip(), QStringLiteral("Answer"));
        field->setText(QStringLiteral(" สามครั้ง "));
        // The button and the Return key are two routes to the same callback. Both can be tried in
        // a row because the recorded reply does not move the panel out of asking.
        send->click();
        QTest::keyClick(field, Qt::Key_Return);
        // The field hands the text on as typed and keeps it.
        EXPECT_EQ(replies, (QStringList{QStringLiteral(" สามครั้ง "), QStringLiteral(" สามครั้ง ")}));
        EXPECT_EQ(field->text(), QStringLiteral(" สามครั้ง "));
        delete view;
    }
}

TEST_F(FacilitatorPanelTest, answeredShowsTheReplyWithoutADismissMark)
{
    FacilitatorPanel* view = panel(stateOf(FacilitatorPhase::answered, QStringLiteral("กี่ครั้ง?"), {},
                                           QStringLiteral("สามครั้ง")));
    EXPECT_EQ(key(view, QStringLiteral("facilitator_dismiss")), nullptr);
    EXPECT_EQ(question(view), QStringLiteral("กี่ครั้ง?"));
    ASSERT_NE(key(view, QStringLiteral("facilitator_reply")), nullptr);
    EXPECT_EQ(key<KitText>(view, QStringLiteral("facilitator_reply"))->text(), QStringLiteral("สามครั้ง"));
}

TEST_F(FacilitatorPanelTest, entranceReplaysOnEveryPhaseAndCard)
{
    FacilitatorPanel* view = panel(stateOf(FacilitatorPhase::thinking));
    // A replaced entrance may be deleted by setState. QPointer then turns null, whereas a raw
    // pointer could compare equal to a new object at the same address.
    QPointer<RevealIn> first = view->entrance();
    view->setState(stateOf(FacilitatorPhase::asking, QStringLiteral("q")));
    QPointer<RevealIn> second = view->entrance();
    EXPECT_NE(second, first);
    EXPECT_EQ(view->currentEntranceKey(), QStringLiteral("facilitator_see_01_FacilitatorPhase.asking"));
    // Phase and question stay the same here, so the card id alone must trigger the new entrance.
    view->setState(stateOf(FacilitatorPhase::asking, QStringLiteral("q"), {}, {}, QStringLiteral("see_02")));
    EXPECT_NE(view->entrance(), second);
    EXPECT_EQ(view->currentEntranceKey(), QStringLiteral("facilitator_see_02_FacilitatorPhase.asking"));
    EXPECT_EQ(view->entrance()->duration(), RevealIn::kDuration);
    EXPECT_EQ(view->entrance()->delay(), 0ms);
    EXPECT_EQ(view->entrance()->offset(), 16);
}

// The real controller against the development server: the panel follows the
// stream through thinking into asking, a blank reply changes nothing, a
// reply moves it to answered, and a number in the answer ends in silence.
TEST_F(FacilitatorPanelTest, followsTheDevelopmentServersStreamedReplies)
{
    qm::test::LiveServer server;
    qm::QtScheduler scheduler;
    auto client = std::make_shared<FacilitatorClient>(server.baseUrl(), scheduler, qm::test::hangOnlyFacilitatorLimits());
    qm::ProviderContainer engine({facilitatorClientProvider.overrideWithValue(client)}, &scheduler);
    FacilitatorController& controller = engine.notifier(facilitatorControllerProvider);
    // Takes the controller's state once at construction; later states reach the view only through
    // the listener below.
    FacilitatorPanel* view = show(new FacilitatorPanel(
        engine.read(facilitatorControllerProvider),
        [&](const QString& reply) { controller.answerFollowUp(reply); }, [&] { controller.dismiss(); }));
    QStringList seenQuestions;
    std::vector<FacilitatorPhase> phases;
    // The view is updated before anything is recorded, so seenQuestions holds what the panel
    // displayed and phases holds only states it has already been given.
    qm::Subscription watch = engine.listen(facilitatorControllerProvider, [&](const FacilitatorState& state) {
        view->setState(state);
        phases.push_back(state.phase());
        // The lookup guards question(), which would otherwise dereference null.
        if (state.phase() == FacilitatorPhase::thinking && key(view, QStringLiteral("facilitator_question")))
            seenQuestions.append(question(view));
    });
    const ThinkingCard card = qm::test::makeCard(DeckId::see, 1);
    const FacilitatorAskContext context{{}, QStringLiteral("ตอบอีเมลช้า"), QStringLiteral("s1")};

    qm::test::await(controller.ask(QStringLiteral("ลูกค้ารอนาน"), card, context));
    // The listener hears the changes after the controller has made them: wait
    // for the view to be told of the question, not for the controller's state.
    ASSERT_TRUE(qm::test::runUntil([&] { return !phases.empty() && phases.back() == FacilitatorPhase::asking; }));
    ASSERT_FALSE(seenQuestions.isEmpty());
    EXPECT_EQ(seenQuestions.first(), QStringLiteral("กำลังคิด…"));
    // More than two entries means the placeholder plus at least two further updates during
    // thinking.
    EXPECT_GT(seenQuestions.size(), 2); // the question grew word by word
    EXPECT_EQ(question(view), QStringLiteral("ลองยกตัวอย่างจริง หนึ่งครั้ง ที่มีตัวเลข — เกิดขึ้นเมื่อไร กี่ครั้ง?"));
    ASSERT_NE(key(view, QStringLiteral("facilitator_option_1")), nullptr);
    key<ActionChip>(view, QStringLiteral("facilitator_option_1"))->click();
    // Read straight after the click with no waiting: the reply moves the controller to answered
    // within the click itself.
    EXPECT_EQ(engine.read(facilitatorControllerProvider).phase(), FacilitatorPhase::answered);
    ASSERT_NE(key(view, QStringLiteral("facilitator_reply")), nullptr);
    EXPECT_EQ(key<KitText>(view, QStringLiteral("facilitator_reply"))->text(),
              QStringLiteral("ยังไม่มีตัวเลข — จะไปนับก่อน"));

    controller.reset();
    // The digit in this answer is what separates it from the first round. The wait looks only at
    // the newest phase, since phases still holds the earlier round.
    qm::test::await(controller.ask(QStringLiteral("ลูกค้ารอ 2 วัน"), card, context));
    ASSERT_TRUE(qm::test::runUntil([&] { return !phases.empty() && phases.back() == FacilitatorPhase::silent; }));
    EXPECT_EQ(key(view, QStringLiteral("facilitator_panel")), nullptr);

    // Dismissed while the question streams in: hidden for good for that answer.
    controller.reset();
    qm::test::await(controller.ask(QStringLiteral("ลูกค้ารอนาน"), card, context));
    // Awaiting ask returns while the question is still streaming, which leaves a moment to dismiss
    // it midway.
    ASSERT_EQ(engine.read(facilitatorControllerProvider).phase(), FacilitatorPhase::thinking);
    key<QAbstractButton>(view, QStringLiteral("facilitator_dismiss"))->click();
    EXPECT_EQ(key(view, QStringLiteral("facilitator_panel")), nullptr);
    // A later exchange with the server has run its course: nothing of the
    // dismissed stream arrives after it.
    qm::test::await(client->isAvailable());
    EXPECT_EQ(engine.read(facilitatorControllerProvider).phase(), FacilitatorPhase::silent);
    EXPECT_EQ(key(view, QStringLiteral("facilitator_panel")), nullptr);
}

} // namespace facilitator_panel_test
