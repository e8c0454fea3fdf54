/*
 * Drives the daily screen through its widgets and lets tests read back what it stored. A test
 * first seeds sessions, insights or a draft, then calls openDaily, acts by widget key with type
 * and press, and finally checks the screen's state or the session store. Seeding has to come
 * before opening, because the screen decides from the stored data whether to resume a daily or
 * show a recall. The helpers share the container, clock and store of ScreenWorld, so seeded times
 * are relative to the test clock. Several helpers use ASSERT, which ends only the helper: the test
 * itself runs on after such a failure.
 */
#pragma once
// The daily card on a real store (see ScreenWorld): the daily screen in the
// application's route table, home and the rest stand-ins; today's card is
// the one a test names, unless it leaves the screen to the shipped decks.

#include "support/screen_world.h"

#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"
#include "core/widgets/view_finder.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/screens/daily_screen.h"

#include "qm/json.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <memory>

namespace qm::test {

using namespace std::chrono_literals;

// Ids are predictable here: the first session the screen creates in a fresh world gets this one.
// Seeded sessions bring their own ids, such as "pending" or "old".
inline const QString kFirstSession = QStringLiteral("00000000-0000-4000-8000-000000000001");
// Long, measurable and a chain of verbs: it passes the metric and AI-role checks.
inline const QString kRichAnswer = QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า");
// Names an occasion and what the user will do then, which the bridge rule accepts.
inline const QString kBridge = QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น");

// Today's card is this one (read from the shipped decks).
inline qm::Override todaysCard(QString cardId)
{
    // The id is captured by value, since the provider runs long after this function has returned.
    return dailyCardProvider.overrideWith([cardId](qm::Ref& ref) -> QCoro::Task<ThinkingCard> {
        const std::optional<ThinkingCard> card = ref.watch(cardRepositoryProvider)->byId(cardId);
        // An id missing from the decks makes the provider fail with a ContentError, so a mistyped
        // id ends in a failed load and not in some other card.
        if (!card)
            throw qm::ContentError(QStringLiteral("no card ") + cardId);
        co_return *card;
    });
}

class DailyWorld : public ScreenWorld {
public:
    explicit DailyWorld(std::vector<qm::Override> extra = {}) : ScreenWorld(std::move(extra)) {}

    void openDaily(QSize size = QSize(420, 900), const QString& location = QStringLiteral("/daily"))
    {
        AppScreens screens;
        // Runs when the route is built, and makes a new screen on this world's container each
        // time.
        screens.dailyCard = [this] { return new DailyCardScreen(container()); };
        open(location, std::move(screens), size);
        // Any other location shows another page first, where screen() is null by design.
        if (location == QStringLiteral("/daily"))
            ASSERT_NE(screen(), nullptr);
    }

    // Null while the page on show is not the daily, so it must be asked again after each change of
    // route and not kept.
    DailyCardScreen* screen() const { return qobject_cast<DailyCardScreen*>(page()); }

    // Types as an input method commits text (Thai as well as Latin).
    void type(const QString& key, const QString& text)
    {
        QWidget* field = find(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        // The text goes in at the cursor and adds to what the field holds; replace is there for a
        // fresh start.
        field->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
        settle();
    }
    // Replaces the field's whole text.
    void replace(const QString& key, const QString& text)
    {
        auto* field = find<QPlainTextEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        // Sets the text directly, without focus or an input method event.
        field->setPlainText(text);
        settle();
    }
    void press(const QString& key)
    {
        QWidget* view = find(key);
        // A missing widget fails the test here, so steps that load asynchronously should be
        // awaited with waitFor before the press.
        ASSERT_NE(view, nullptr) << key.toStdString();
        click(view);
        settle();
    }
    QString textOf(const QString& key) const
    {
        auto* text = find<KitText>(key);
        // An empty result can mean an empty text or no such widget; a test that cares should check
        // shows as well.
        return text ? text->text() : QString();
    }
    std::optional<QString> errorLine() const
    {
        auto* line = find<ValidationLine>(QStringLiteral("daily_error"));
        // nullopt covers both a line without a message and no line on the current step.
        return line ? line->message() : std::nullopt;
    }
    QString nextLabel() const
    {
        auto* button = find<KitButton>(QStringLiteral("daily_next"));
        return button ? button->label() : QString();
    }

    // Flip, write the answer, save it and wait for the bridge step.
    void answerCard(const QString& answer, const QString& basis = {})
    {
        // For cards that ask for a basis, pass its name: "fact" presses the chip "basis_fact".
        // Without it such a card would stay on this step and the last wait would fail.
        ASSERT_TRUE(waitFor(QStringLiteral("daily_flip")));
        press(QStringLiteral("daily_flip"));
        ASSERT_TRUE(waitFor(QStringLiteral("daily_insight_input")));
        type(QStringLiteral("daily_insight_input"), answer);
        if (!basis.isEmpty())
            press(QStringLiteral("basis_") + basis);
        press(QStringLiteral("daily_save"));
        // A nudge shows once; the next press saves whatever the answer says.
        if (shows(QStringLiteral("evidence_nudge")))
            press(QStringLiteral("daily_save"));
        ASSERT_TRUE(waitFor(QStringLiteral("daily_bridge_step")));
    }
    void saveBridgeLine(const QString& line = kBridge)
    {
        type(QStringLiteral("daily_bridge_input"), line);
        press(QStringLiteral("daily_bridge_save"));
        ASSERT_TRUE(waitFor(QStringLiteral("daily_decision_step")));
    }

    // An unfinished daily from this morning on the card, with its bridge
    // line and draft when given.
    void seedPending(const QString& id, const QString& cardId, const QString& answer, const QString& bridge = {},
                     std::optional<DailyDraft> draft = std::nullopt)
    {
        // Two hours before the test clock, so a test that needs another time must set the clock
        // before seeding.
        const qm::Instant at = clock().now() - 2h;
        seed(SoloSession::Fields{.id = id,
                                 .mode = SoloMode::dailyThinking,
                                 .problem = dailySessionTitle(QStringLiteral("Card"), answer),
                                 .status = SessionStatus::active,
                                 .cardIds = {cardId},
                                 .currentIndex = 0,
                                 .startedAt = at,
                                 .finishedAt = std::nullopt});
        // The answer is stored as the session's note, and no Answer record is written.
        seed(Insight::Fields{.id = Insight::noteIdFor(id, cardId),
                             .sessionId = id,
                             .cardId = cardId,
                             .text = answer,
                             .pinned = false,
                             .createdAt = at});
        if (!bridge.isEmpty()) {
            // The card must exist in the decks when a bridge is given, because the lookup is
            // dereferenced unchecked. Bridge and draft are then saved by the app's own functions,
            // so they have the form the resume expects.
            const ThinkingCard card = *container().read(cardRepositoryProvider)->byId(cardId);
            qm::test::await(saveBridge(sessions(), card, id, bridge, clock()));
        }
        if (draft)
            qm::test::await(saveDailyDraft(sessions(), id, *draft, clock()));
    }
    // An answer four days old on another session: a recall is due.
    void seedDueRecall()
    {
        // The session is completed and of another mode, so it can bring up a recall but cannot be
        // taken for an unfinished daily.
        const qm::Instant at = clock().now() - 4 * 24h;
        seed(SoloSession::Fields{.id = QStringLiteral("old"),
                                 .mode = SoloMode::quickFlip,
                                 .problem = QStringLiteral("Old"),
                                 .status = SessionStatus::completed,
                                 .cardIds = {QStringLiteral("see_01")},
                                 .currentIndex = 0,
                                 .startedAt = at,
                                 .finishedAt = at});
        seed(Answer::Fields{.id = Answer::idFor(QStringLiteral("old"), QStringLiteral("see_01")),
                            .sessionId = QStringLiteral("old"),
                            .cardId = QStringLiteral("see_01"),
                            .content = QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน"),
                            .createdAt = at,
                            .basis = {}});
    }

    std::optional<Insight> insight(const QString& sessionId, const QString& id)
    {
        // Looks only within the given session, so an insight stored under a different one counts
        // as absent.
        for (const Insight& stored : qm::test::await(sessions().insightsFor(sessionId))) {
            if (stored.id() == id)
                return stored;
        }
        return std::nullopt;
    }
    qm::Json decisionRecord(const QString& sessionId)
    {
        const std::optional<Insight> record = insight(sessionId, QStringLiteral("daily_decision_") + sessionId);
        // A missing record fails the test and yields an empty object, so that there is no text to
        // parse.
        EXPECT_TRUE(record.has_value());
        return record ? qm::parseJson(record->text()) : qm::Json::object();
    }
    QList<SoloSession> dailySessions()
    {
        QList<SoloSession> found;
        for (const SoloSession& s : storedSessions()) {
            // Leaves out sessions of other modes, such as the old one from seedDueRecall, so the
            // size counts dailies alone.
            if (s.mode() == SoloMode::dailyThinking)
                found.append(s);
        }
        return found;
    }
};

} // namespace qm::test
