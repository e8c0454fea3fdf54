#pragma once
// The recall before a new session's first card, on a real store (see
// ScreenWorld): the recall screen in the application's route table, the card
// play a stand-in, and earlier answers and bridge lines written days before
// the clock's now.

#include "support/records.h"
#include "support/screen_world.h"

#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/bridge_line.h"
#include "features/retrieval/screens/recall_screen.h"
#include "features/retrieval/screens/recall_step.h"
#include "features/retrieval/spaced_recall.h"

#include "qm/json.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <chrono>

namespace qm::test {

using Days = std::chrono::duration<int, std::ratio<86400>>;

inline std::chrono::microseconds days(int count)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Days(count));
}

// Types into a focused text field as an input method commits text, which
// serves Thai as well as Latin.
inline void typeInto(QWidget* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
    ScreenWorld::settle();
}

class RecallWorld : public ScreenWorld {
public:
    using ScreenWorld::ScreenWorld;

    void openRecall(const QString& sessionId = QStringLiteral("new"), QSize size = QSize(420, 900))
    {
        AppScreens screens;
        screens.recall = [this](const QString& id) { return new RecallScreen(container(), id); };
        open(QStringLiteral("/recall/") + sessionId, std::move(screens), size);
    }

    // A finished session holding one answer to the card, written that long ago.
    QString seedAnswer(const QString& sessionId, const QString& cardId, const QString& text,
                       std::chrono::microseconds age)
    {
        const qm::Instant at = clock().now() - age;
        seed(qm::test::session(sessionId, at, SoloMode::quickFlip, SessionStatus::completed, {cardId},
                               QStringLiteral("Earlier problem"), at));
        const Answer written = qm::test::answer(sessionId, cardId, text, at);
        seed(written);
        return written.id();
    }

    // A daily's bridge line on the card, written that long ago.
    QString seedBridge(const QString& sessionId, DeckId deck, const QString& cardId, const QString& line,
                       std::chrono::microseconds age)
    {
        const QString id = ReservedInsight::cardBridgeId(sessionId, cardId);
        seed(Insight::Fields{.id = id,
                             .sessionId = sessionId,
                             .cardId = QString(ReservedInsight::bridgeMarker),
                             .text = BridgeLine::encode(deck, QStringLiteral("หลักของบรรทัดนี้เอง"), line, cardId),
                             .pinned = false,
                             .createdAt = clock().now() - age});
        return id;
    }

    // A passing review of the item, stored that long ago.
    void seedHeldReview(const RecallItem& item, int stage, std::chrono::microseconds age)
    {
        qm::FakeClock then(clock().now() - age);
        qm::test::await(saveRecallReview(sessions(), item, QString(), item.text, stage, RecallVerdict::held, then));
    }

    std::optional<DueRecall> due()
    {
        container().invalidate(dueRecallProvider);
        return qm::test::await(container().readFuture(dueRecallProvider));
    }

    // The stored reviews (the "__recall__" records) of a session.
    QList<Insight> reviews(const QString& sessionId)
    {
        QList<Insight> found;
        for (const Insight& insight : qm::test::await(sessions().insightsFor(sessionId))) {
            if (insight.cardId() == ReservedInsight::recallMarker)
                found.append(insight);
        }
        return found;
    }

    RecallStep* step() const { return qobject_cast<RecallStep*>(find(QStringLiteral("recall_step"))->parentWidget()); }

    void type(const QString& key, const QString& text) { typeInto(find(key), text); }
    // A click on the view with that key, and what it sets off.
    void press(const QString& key)
    {
        click(key);
        settle();
    }
};

inline qm::Json jsonOf(const Insight& insight)
{
    return qm::parseJson(insight.text().toStdString());
}

} // namespace qm::test
