/*
 * Builds the records of many solo sessions and writes them as four box files. For each session
 * index the loop makes one session, its answers, one opportunity and a fixed number of insights,
 * and adds them to four in-memory writers that reach the disk after the last session. Modes,
 * decisions, texts and optional records follow from remainders of the index and times from the
 * start, without a clock or random numbers, so a benchmark can work out what a given session
 * holds. Changing a remainder shifts which combinations occur together.
 */
#include "heavy_store.h"

#include "box_frames.h"
#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/solo_session.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_record.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qm::bench {

using namespace std::chrono_literals;

namespace {

// Gathers the frames of one box in memory so that the file is written in one go. Frames are
// appended without looking for an earlier one with the same key, so count() is the number of put
// calls, not of distinct keys.
class BoxWriter {
public:
    void put(const QString& key, const qm::Json& record)
    {
        const QByteArray k = key.toUtf8();
        const QByteArray v = qm::toJsonText(record).toUtf8();
        // The sizes are those of the UTF-8 bytes, not of the QString: Thai text takes three bytes
        // a character.
        qm::boxframes::appendFrame(m_bytes, qm::boxframes::textKey({k.constData(), std::size_t(k.size())}),
                                   {v.constData(), std::size_t(v.size())});
        ++m_count;
    }
    void write(const QString& folder, const QString& name) const
    {
        QFile file(QDir(folder).filePath(name + QStringLiteral(".box")));
        // Opening with WriteOnly drops the old contents, but does not create a missing folder;
        // that throws, as a short write does.
        if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes.data(), qint64(m_bytes.size())) != qint64(m_bytes.size()))
            throw std::runtime_error("cannot write the box fixture");
    }
    int count() const { return m_count; }

private:
    std::string m_bytes;
    int m_count = 0;
};

// Card c of a session comes from deck c % 5, so ten cards take two from each deck.
const char* const kDecks[] = {"see", "think", "imagine", "build", "prove"};

// In every ten sessions two are daily, two quick flips, one deep and five guided sprints.
SoloMode modeOf(int i)
{
    switch (i % 10) {
    case 0:
    case 1:
        return SoloMode::dailyThinking;
    case 2:
    case 3:
        return SoloMode::quickFlip;
    case 4:
        return SoloMode::deepSession;
    default:
        return SoloMode::guidedSprint;
    }
}

// Daily sessions bypass this, and they are the ones with i % 10 of 0 or 1. Of each ten sessions,
// 2, 3, 5, 6, 7 and 8 therefore end up decided: one build, one test, two park and two kill.
std::optional<Decision> decisionOf(int i)
{
    switch (i % 5) {
    case 0:
        return Decision::build;
    case 1:
        return Decision::test;
    case 2:
        return Decision::park;
    case 3:
        return Decision::kill;
    default:
        return std::nullopt;
    }
}

} // namespace

QString heavySessionId(int i)
{
    // The last group holds i in full and keeps the ids distinct; the remainder only varies the
    // first group. Session 100 gives 5f0c0003-7a2b-4c1d-9e3f-000000000100.
    return QStringLiteral("5f0c%1-7a2b-4c1d-9e3f-%2").arg(i % 97, 4, 10, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
}

// A store shaped like years of one person's play: most sessions finished,
// half of them decided with a plan, check-ins, recalls, bridges and prompts.
void writeHeavyStore(const QString& folder, int sessionCount, qm::Instant start)
{
    BoxWriter sessions, answers, insights, opportunities;
    for (int i = 0; i < sessionCount; ++i) {
        const QString sid = heavySessionId(i);
        const qm::Instant started = start + kSessionSpacing * i;
        const SoloMode mode = modeOf(i);
        // Sessions 0, 13, 26 and so on stay open, 77 of 1,000. They still get all their answers
        // and an opportunity, and may even carry a decision.
        const bool active = i % 13 == 0;
        QStringList cards;
        // For i = 23 and c = 7 this gives "imagine_11": deck 7 % 5, number 7 + 1 + 3. The two
        // cards from one deck are five numbers apart, so no card repeats within a session.
        for (int c = 0; c < kAnswersPerSession; ++c)
            cards.append(QStringLiteral("%1_%2").arg(QLatin1String(kDecks[c % 5])).arg(c + 1 + i % 20, 2, 10, QLatin1Char('0')));
        const SoloSession session({.id = sid,
                                   .mode = mode,
                                   .problem = i % 17 == 0 ? QString() : QStringLiteral("ทีมตอบอีเมลลูกค้าช้า วันละ %1 ฉบับ").arg(40 + i % 60),
                                   .status = active ? SessionStatus::active : SessionStatus::completed,
                                   .cardIds = cards,
                                   .currentIndex = active ? 3 : kAnswersPerSession - 1,
                                   .startedAt = started,
                                   .finishedAt = active ? std::nullopt : std::optional(started + 40min)});
        sessions.put(sid, session.toJson());

        // Answers are three minutes apart, the last at 27 minutes, before the finish at 40.
        for (int c = 0; c < kAnswersPerSession; ++c) {
            const Answer answer({.id = Answer::idFor(sid, cards[c]),
                                 .sessionId = sid,
                                 .cardId = cards[c],
                                 .content = c % 3 == 0 ? QStringLiteral("ลูกค้ารอเฉลี่ย %1 ชั่วโมงก่อนได้คำตอบแรก").arg(c + 2)
                                                       : QStringLiteral("คนตอบมีคนเดียว และต้องเปิดระบบสามหน้าจอ"),
                                 .createdAt = started + std::chrono::minutes(3 * c),
                                 .basis = c == 4 ? QStringLiteral("assumption") : QString()});
            answers.put(answer.id(), answer.toJson());
        }

        // A daily session leaves its opportunity undecided; its decision is stored among the
        // insights further down.
        const std::optional<Decision> decision = mode == SoloMode::dailyThinking ? std::nullopt : decisionOf(i);
        opportunities.put(QStringLiteral("opp-%1").arg(i),
                          Opportunity({.id = QStringLiteral("opp-%1").arg(i),
                                       .sessionId = sid,
                                       .problem = session.problem(),
                                       .currentWorkflow = i % 4 == 0 ? QString() : QStringLiteral("เปิดอ่านทีละฉบับ"),
                                       .solution = QStringLiteral("คัดอีเมลด่วนขึ้นก่อน"),
                                       .aiRole = QStringLiteral("อ่าน → จัดกลุ่ม → แจ้งเตือน"),
                                       .successMetric = QStringLiteral("ตอบฉบับแรกภายใน 2 ชั่วโมง"),
                                       .decision = decision,
                                       .createdAt = started,
                                       .updatedAt = started + 45min})
                              .toJson());

        // Counts the insights stored for this session and spaces their times. Each insert must
        // raise it, or the filling loop at the end would store too many.
        int slot = 0;
        const auto insight = [&](const QString& id, QLatin1String cardId, const QString& text, bool pinned = false) {
            insights.put(id, Insight({.id = id, .sessionId = sid, .cardId = cardId, .text = text, .pinned = pinned,
                                      .createdAt = started + std::chrono::minutes(50 + slot++)})
                                 .toJson());
        };
        // c indexes the session's cards, so it must stay below kAnswersPerSession.
        const auto note = [&](int c) {
            insights.put(Insight::noteIdFor(sid, cards[c]),
                         Insight({.id = Insight::noteIdFor(sid, cards[c]), .sessionId = sid, .cardId = cards[c],
                                  .text = QStringLiteral("จดไว้: ทดลองกับลูกค้า %1 ราย").arg(c + 3),
                                  .createdAt = started + std::chrono::minutes(30 + c)})
                             .toJson());
            ++slot;
        };
        // Built for every session but stored only for some. Comparing an empty decision with park
        // or kill is false, so an undecided session gets no reason.
        const NextAction action({.experiment = QStringLiteral("ส่งอีเมลตอบกลับอัตโนมัติ 20 ฉบับ"),
                                 .owner = QStringLiteral("คุณ"),
                                 .dueDate = started + 168h,
                                 .metric = QStringLiteral("ตอบภายใน 2 ชั่วโมง ไม่น้อยกว่า 80%"),
                                 .preMortem = QStringLiteral("ลูกค้าไม่เชื่อคำตอบอัตโนมัติ"),
                                 .confidence = 40 + i % 60,
                                 .basis = QStringLiteral("fact"),
                                 .reason = decision == Decision::park || decision == Decision::kill
                                     ? QStringLiteral("งบประมาณยังไม่พอ") : QString(),
                                 .aiRole = QStringLiteral("อ่าน → จัดกลุ่ม")});
        // The comma keeps ++slot under the if, so it counts only when the record is stored. This
        // condition and the next exclude each other: session 5 (build, 5 % 3 = 2) gets a next
        // action, session 6 (test, 6 % 3 = 0) a close draft, and an undecided one neither.
        if (decision && i % 3 != 0)
            insights.put(ReservedInsight::nextActionId(sid), nextActionInsight(sid, action, started + 50min).toJson()), ++slot;
        if (decision && i % 3 == 0)
            insights.put(ReservedInsight::closeDraftId(sid),
                         closeDraftInsight(sid, CloseDraft(NextAction({.experiment = action.experiment()}), QString(), i % 2 == 0),
                                           started + 50min).toJson()), ++slot;
        // The round is part of the id, so both check-ins are kept. They share one outcome: session
        // 5 has "unclear" and confidence 45 in both.
        if (decision == Decision::build || decision == Decision::test) {
            for (int round = 1; round <= 2; ++round)
                insight(ReservedInsight::outcomeId(sid, round), ReservedInsight::outcomeMarker,
                        QStringLiteral(R"({"confidence":%1,"outcome":"%2","round":%3})")
                            .arg(40 + i % 60)
                            .arg(QLatin1String(i % 3 == 0 ? "worked" : i % 3 == 1 ? "didNotWork" : "unclear"))
                            .arg(round));
        }
        if (mode == SoloMode::dailyThinking) {
            insight(ReservedInsight::dailyDraftId(sid), ReservedInsight::dailyDraftMarker,
                    QStringLiteral(R"({"decision":"park","closure":{},"bridge":""})"));
            // An active daily session has only the draft.
            if (!active)
                insight(ReservedInsight::dailyDecisionId(sid), ReservedInsight::dailyDecisionMarker,
                        QStringLiteral(R"({"card_id":"%1","decision":"park","why":"","reopen_reason":"ถ้าลูกค้าขอ",)"
                                       R"("park_counter":"ไม่มีใครขอเลย","reopen_date":"2025-01-01T00:00:00.000"})")
                            .arg(cards.first()));
        }
        insight(ReservedInsight::sessionBridgeId(sid), ReservedInsight::bridgeMarker,
                BridgeLine::encode(DeckId::think, deckPrinciple(DeckId::think), QStringLiteral("ใช้กับทีมขายที่ตอบแชต")), true);
        insight(ReservedInsight::promptId(sid), ReservedInsight::promptMarker,
                i % 2 ? QStringLiteral("คุณคือผู้ช่วย ส่ง [ข้อมูล] มา") : QStringLiteral("คุณคือผู้ช่วยคัดอีเมลด่วน"));
        // Recalls the first three answers at stages 0 to 2, the last one skipped. The dates in the
        // ids are fixed and do not move with start.
        for (int r = 0; r < 3 && slot < kInsightsPerSession; ++r)
            insight(ReservedInsight::recallId(Answer::idFor(sid, cards[r]), r, QStringLiteral("2024-02-0%1").arg(r + 1)),
                    ReservedInsight::recallMarker,
                    QStringLiteral(R"({"item_id":"%1","kind":"answer","verdict":"%2","stage":%3})")
                        .arg(Answer::idFor(sid, cards[r]), QLatin1String(r == 2 ? "skipped" : "held"))
                        .arg(r));
        // Fills up to exactly 15 insights with card notes. A build session has 1 plan or draft, 2
        // check-ins, a bridge, a prompt and 3 recalls, so 8, and gets 7 notes. An undecided
        // session that is not daily has only 5 and needs all ten cards; storing fewer before this
        // point, or raising kInsightsPerSession alone, would run past the end of cards.
        for (int c = 0; slot < kInsightsPerSession; ++c)
            note(c);
    }
    // The boxes are written one after another, so an exception leaves the earlier ones already
    // replaced. With no sessions, four empty files are written.
    sessions.write(folder, QStringLiteral("sessions"));
    answers.write(folder, QStringLiteral("answers"));
    insights.write(folder, QStringLiteral("insights"));
    opportunities.write(folder, QStringLiteral("opportunities"));
    std::printf("store in %s: %d sessions, %d answers, %d insights, %d opportunities\n", qPrintable(folder),
                sessions.count(), answers.count(), insights.count(), opportunities.count());
}

} // namespace qm::bench
