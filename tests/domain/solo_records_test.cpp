/*
 * Checks the records of a solo session: the session itself, its answers and insights, and the
 * opportunity canvas. Most tests decode JSON, look at the fields and encode again, comparing the
 * exact text so that key order and written defaults are fixed too. The others cover changed
 * copies, which must leave unnamed fields alone, the ids and markers built from session and card
 * ids, and the counting of filled canvas blocks. Failing input goes through the shared RejectCase
 * table, where the error message itself is compared.
 */
#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/solo_session.h"
#include "decoding.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

// Gives id, mode and start time only, so whatever else a decoded session holds comes from
// defaults. The tests add keys to a parsed copy of it.
constexpr const char* kMinimalSession = R"({"id": "s1", "mode": "guided_sprint", "started_at": "2025-03-07T09:05:00.000"})";
// The two times differ by a minute, so a decoder or encoder that swapped created_at and updated_at
// would show in the compared text.
constexpr const char* kMinimalOpportunity =
    R"({"id": "o1", "session_id": "s1", "created_at": "2025-03-07T09:05:00.000", "updated_at": "2025-03-07T09:06:00.000"})";

TEST(SoloSession, minimalObject_takesDefaultsAndWritesNullFinish)
{
    const SoloSession session = SoloSession::fromJson(parse(kMinimalSession));
    EXPECT_EQ(session.mode(), SoloMode::guidedSprint);
    EXPECT_EQ(session.status(), SessionStatus::idle);
    EXPECT_EQ(session.cardCount(), 0);
    EXPECT_EQ(session.currentIndex(), 0);
    EXPECT_EQ(session.problem(), "");
    EXPECT_EQ(session.finishedAt(), std::nullopt);
    // Comparing text rather than objects fixes the key order, and shows that defaults are written
    // out and that a missing finish time becomes null instead of dropping the key.
    EXPECT_EQ(qm::toJsonText(session.toJson()),
              R"({"id":"s1","mode":"guided_sprint","problem":"","status":"idle","card_ids":[],"current_index":0,)"
              R"("started_at":"2025-03-07T09:05:00.000","finished_at":null})");
    EXPECT_EQ(SoloSession::fromJson(session.toJson()), session);

    // An explicit null must read the same as an absent key; otherwise a session written by toJson
    // would not equal the one it came from.
    qm::Json withNull = parse(kMinimalSession);
    withNull["finished_at"] = nullptr;
    EXPECT_EQ(SoloSession::fromJson(withNull), session);
}

TEST(SoloSession, fullObject_roundTrips)
{
    // The keys are listed in the order toJson writes them, because the text comparison below
    // depends on that order.
    const qm::Json json = parse(R"({"id": "s1", "mode": "deep_session", "problem": "ลูกค้ารอนาน", "status": "completed",
        "card_ids": ["see_01", "think_02"], "current_index": 1, "started_at": "2025-03-07T09:05:00.000",
        "finished_at": "2025-03-07T10:00:00.000250Z"})");
    const SoloSession session = SoloSession::fromJson(json);
    EXPECT_EQ(session.cardIds(), QStringList({"see_01", "think_02"}));
    EXPECT_EQ(session.cardCount(), 2);
    // The fraction .000250 splits into 0 milliseconds and 250 microseconds, so time must be kept
    // finer than a millisecond to pass.
    EXPECT_EQ(session.finishedAt(), qm::Instant::utc(2025, 3, 7, 10, 0, 0, 0, 250));
    EXPECT_EQ(qm::toJsonText(session.toJson()), qm::toJsonText(json));
    EXPECT_EQ(SoloSession::fromJson(session.toJson()).hash(), session.hash());
}

TEST(SoloSession, copyWith_keepsOrClearsTheFinishTime)
{
    // The session starts out finished, so that keeping the finish time and clearing it give
    // different results below.
    const qm::Instant finished = qm::Instant::local(2025, 3, 7, 10);
    const SoloSession session({.id = "s1", .mode = SoloMode::quickFlip, .cardIds = {"a", "b"},
                               .startedAt = qm::Instant::local(2025, 3, 7, 9), .finishedAt = finished});

    // finishedAt is not named here and so must be carried over, although the status changes.
    const SoloSession abandoned = session.copyWith({.status = SessionStatus::abandoned});
    EXPECT_EQ(abandoned.status(), SessionStatus::abandoned);
    EXPECT_EQ(abandoned.finishedAt(), finished);
    EXPECT_EQ(abandoned.cardIds(), session.cardIds());

    // Naming the field with std::nullopt clears it. copyWith therefore has to tell "not named"
    // from "set to nothing"; treating both as empty would break either this case or the one above.
    const SoloSession reopened = session.copyWith({.finishedAt = std::nullopt});
    EXPECT_EQ(reopened.finishedAt(), std::nullopt);
    EXPECT_EQ(reopened.status(), session.status());

    // Several fields may change in one call, and those not named, here id and mode, keep their
    // values.
    const SoloSession moved = session.copyWith({.problem = "p", .currentIndex = 1, .finishedAt = finished + std::chrono::hours(1)});
    EXPECT_EQ(moved.problem(), "p");
    EXPECT_EQ(moved.currentIndex(), 1);
    EXPECT_EQ(moved.finishedAt(), finished + std::chrono::hours(1));
    EXPECT_EQ(moved.id(), "s1");
    EXPECT_EQ(moved.mode(), SoloMode::quickFlip);

    // Naming no field at all must give an equal session, finish time included.
    EXPECT_EQ(session.copyWith({}), session);
}

TEST(SoloSession, equality_followsCardOrderAndTimeView)
{
    // The lists hold the same cards in both orders, so equality has to compare the sequence and
    // not just the contents.
    const SoloSession a({.id = "s1", .cardIds = {"a", "b"}, .startedAt = qm::Instant::utc(2025, 3, 7)});
    EXPECT_NE(a, SoloSession({.id = "s1", .cardIds = {"b", "a"}, .startedAt = qm::Instant::utc(2025, 3, 7)}));
    // toLocal keeps the moment but changes the view from UTC to local, and that alone makes the
    // sessions unequal. Code comparing sessions must not convert their times on the way.
    EXPECT_NE(a, SoloSession({.id = "s1", .cardIds = {"a", "b"}, .startedAt = qm::Instant::utc(2025, 3, 7).toLocal()}));
    EXPECT_EQ(a, SoloSession({.id = "s1", .cardIds = {"a", "b"}, .startedAt = qm::Instant::utc(2025, 3, 7)}));
}

TEST(SoloSession, timesKeepTheirDesignator)
{
    // A time without a designator is read as local and written back without one; with Z it is read
    // as UTC and keeps the Z. Adding or dropping the letter would change which moment the text
    // means.
    qm::Json local = parse(kMinimalSession);
    EXPECT_EQ(SoloSession::fromJson(local).toJson()["started_at"], "2025-03-07T09:05:00.000");
    EXPECT_FALSE(SoloSession::fromJson(local).startedAt().isUtc());
    qm::Json utc = parse(kMinimalSession);
    utc["started_at"] = "2025-03-07T09:05:00.000Z";
    EXPECT_EQ(SoloSession::fromJson(utc).toJson()["started_at"], "2025-03-07T09:05:00.000Z");
    EXPECT_TRUE(SoloSession::fromJson(utc).startedAt().isUtc());
}

TEST(SoloRecords, malformedObjects_failNamingTheField)
{
    // Each decode is wrapped in a lambda so that it runs inside decodeMessage, where its error can
    // be caught. Two entries mark limits: "quickFlip" is refused, as the decoder takes wire names
    // only, unlike SoloModeX::tryParse; and a bare date is accepted as a start time, hence "no
    // error", while hour 25 is not. For a list, the message adds the index of the bad element.
    const std::vector<RejectCase> cases = {
        {[] { SoloSession::fromJson(parse(R"({"id": "s1", "mode": "quickFlip", "started_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "mode": unknown value "quickFlip")"},
        {[] { SoloSession::fromJson(parse(R"({"id": "s1", "started_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "mode": missing)"},
        {[] { SoloSession::fromJson(parse(R"({"id": "s1", "mode": "quick_flip", "status": "done", "started_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "status": unknown value "done")"},
        {[] { SoloSession::fromJson(parse(R"({"id": "s1", "mode": "quick_flip", "card_ids": [null], "started_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "card_ids": element 0: expected text, got null)"},
        {[] { SoloSession::fromJson(parse(R"({"id": "s1", "mode": "quick_flip", "started_at": "2025-03-07"})")); },
         "no error"},
        {[] { SoloSession::fromJson(parse(R"({"id": "s1", "mode": "quick_flip", "started_at": "2025-03-07T25:00"})")); },
         R"(field "started_at": not an ISO-8601 time "2025-03-07T25:00")"},
        {[] { Answer::fromJson(parse(R"({"id": "a", "session_id": "s1", "created_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "card_id": missing)"},
        {[] { Insight::fromJson(parse(R"({"id": "i", "session_id": "s1", "card_id": "c", "pinned": "yes", "created_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "pinned": expected true or false, got text)"},
        {[] { Opportunity::fromJson(parse(R"({"id": "o1", "session_id": "s1", "decision": "maybe", "created_at": "2025-03-07T09:05:00.000", "updated_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "decision": unknown value "maybe")"},
        {[] { Opportunity::fromJson(parse(R"({"id": "o1", "session_id": "s1", "created_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "updated_at": missing)"},
        {[] { Opportunity::fromJson(parse(R"({"id": "o1", "session_id": "s1", "risk": 3, "created_at": "2025-03-07T09:05:00.000", "updated_at": "2025-03-07T09:05:00.000"})")); },
         R"(field "risk": expected text, got number)"},
    };
    // decodeMessage turns only qm::Error into text; an exception of another type would leave the
    // loop and fail the test there.
    for (const auto& c : cases)
        EXPECT_EQ(decodeMessage(c.decode), c.message);
}

TEST(Answer, withoutBasis_hasEmptyBasis)
{
    const Answer answer = Answer::fromJson(parse(R"({"id": "a_s1_see_01", "session_id": "s1", "card_id": "see_01",
        "content": "ลูกค้ารอ 3 วัน", "created_at": "2025-03-07T09:05:00.000"})"));
    EXPECT_EQ(answer.basis(), "");
    EXPECT_EQ(answer.content(), QStringLiteral("ลูกค้ารอ 3 วัน"));
    // basis is absent from the input but is written as an empty text, after created_at, so the
    // output has one key more than was read.
    EXPECT_EQ(qm::toJsonText(answer.toJson()),
              QStringLiteral(R"({"id":"a_s1_see_01","session_id":"s1","card_id":"see_01","content":"ลูกค้ารอ 3 วัน",)"
                             R"("created_at":"2025-03-07T09:05:00.000","basis":""})"));
    EXPECT_EQ(Answer::fromJson(answer.toJson()), answer);
    // The id is "a", the session id and the card id joined by underscores, the same value as the
    // id in the JSON above. The same pair thus gives the same id again.
    EXPECT_EQ(Answer::idFor("s1", "see_01"), "a_s1_see_01");
}

TEST(Insight, defaultsAndReservedMarkers)
{
    // Neither text nor pinned is given: the note reads as empty and not pinned, and its ordinary
    // card id keeps it from counting as reserved.
    const Insight note = Insight::fromJson(parse(R"({"id": "i_s1_see_01", "session_id": "s1", "card_id": "see_01",
        "created_at": "2025-03-07T09:05:00.000"})"));
    EXPECT_FALSE(note.pinned());
    EXPECT_TRUE(note.isEmpty());
    EXPECT_FALSE(note.isReserved());
    EXPECT_EQ(Insight::fromJson(note.toJson()), note);
    EXPECT_EQ(Insight::noteIdFor("s1", "see_01"), "i_s1_see_01");
    EXPECT_FALSE(Insight({.text = " x "}).isEmpty());

    // A reserved insight carries a marker where a note has its card id; the text is free to hold a
    // real card id, as here.
    const Insight growth({.id = ReservedInsight::growthId("s1"), .sessionId = "s1",
                          .cardId = QString(ReservedInsight::growthMarker), .text = "see_01"});
    EXPECT_TRUE(growth.isReserved());
    // Two leading underscores are enough, whether or not the rest is a known marker; a single one
    // is not. Real card ids must therefore not begin with two.
    EXPECT_TRUE(ReservedInsight::isReservedCardId(u"__anything"));
    EXPECT_FALSE(ReservedInsight::isReservedCardId(u"_see_01"));
}

TEST(ReservedInsight, markersAndIds)
{
    // These texts are spelled out because they are the stored card ids: records saved under one
    // spelling would no longer be found under another.
    const std::vector<std::pair<QString, QString>> markers = {
        {ReservedInsight::nextActionMarker, "__next_action__"},
        {ReservedInsight::closeDraftMarker, "__close_draft__"},
        {ReservedInsight::promptMarker, "__prompt__"},
        {ReservedInsight::growthMarker, "__growth__"},
        {ReservedInsight::bridgeMarker, "__bridge__"},
        {ReservedInsight::outcomeMarker, "__outcome__"},
        {ReservedInsight::parkReviewMarker, "__park_review__"},
        {ReservedInsight::recallMarker, "__recall__"},
        {ReservedInsight::dailyDraftMarker, "__daily_draft__"},
        {ReservedInsight::dailyDecisionMarker, "__daily_decision__"},
        {ReservedInsight::anchorMarker, "__anchor__"},
        {ReservedInsight::connectMarker, "__connect__"},
        {ReservedInsight::reframeMarker, "__reframe__"},
    };
    for (const auto& [marker, text] : markers) {
        EXPECT_EQ(marker, text);
        EXPECT_TRUE(ReservedInsight::isReservedCardId(marker));
    }

    // The number in the park review id is the time in milliseconds since 1970: 09:05 UTC on
    // 2025-03-07 gives 1741338300000. It is passed in local view to show that the id depends on
    // the moment, not on the time zone. threadLineId adds its own underscore after the marker's
    // two, hence three in "__anchor___s1". A session bridge has "end" in the place where a card
    // bridge has the card id.
    const std::vector<std::pair<QString, QString>> ids = {
        {ReservedInsight::nextActionId("s1"), "next_action_s1"},
        {ReservedInsight::closeDraftId("s1"), "close_draft_s1"},
        {ReservedInsight::outcomeId("s1", 2), "outcome_s1_2"},
        {ReservedInsight::parkReviewId("s1", qm::Instant::utc(2025, 3, 7, 9, 5).toLocal()), "park_review_s1_1741338300000"},
        {ReservedInsight::growthId("s1"), "growth_s1"},
        {ReservedInsight::sessionBridgeId("s1"), "bridge_s1_end"},
        {ReservedInsight::cardBridgeId("s1", "see_01"), "bridge_s1_see_01"},
        {ReservedInsight::recallId("a_s1_see_01", 3, "2025-03-07"), "recall_a_s1_see_01_3_2025-03-07"},
        {ReservedInsight::dailyDraftId("s1"), "daily_draft_s1"},
        {ReservedInsight::dailyDecisionId("s1"), "daily_decision_s1"},
        {ReservedInsight::promptId("s1"), "prompt_s1"},
        {ReservedInsight::threadLineId(ReservedInsight::anchorMarker, "s1"), "__anchor___s1"},
    };
    for (const auto& [id, text] : ids)
        EXPECT_EQ(id, text);
}

TEST(Opportunity, minimalObject_hasNoDecisionAndEmptyBlocks)
{
    const Opportunity opportunity = Opportunity::fromJson(parse(kMinimalOpportunity));
    EXPECT_EQ(opportunity.decision(), std::nullopt);
    EXPECT_EQ(opportunity.filledCount(), 0);
    EXPECT_EQ(opportunity.completeness(), 0.0);
    // An undecided opportunity writes decision as null, whereas empty blocks are written as empty
    // texts.
    EXPECT_EQ(qm::toJsonText(opportunity.toJson()),
              R"({"id":"o1","session_id":"s1","problem":"","user":"","current_workflow":"","ai_opportunity":"",)"
              R"("solution":"","ai_role":"","human_role":"","data":"","mvp":"","value":"","success_metric":"",)"
              R"("risk":"","decision":null,"created_at":"2025-03-07T09:05:00.000","updated_at":"2025-03-07T09:06:00.000"})");
    EXPECT_EQ(Opportunity::fromJson(opportunity.toJson()), opportunity);

    // The same JSON object is reused, first with null and then with a value, so only the decision
    // can explain the different results.
    qm::Json nullDecision = parse(kMinimalOpportunity);
    nullDecision["decision"] = nullptr;
    EXPECT_EQ(Opportunity::fromJson(nullDecision).decision(), std::nullopt);
    nullDecision["decision"] = "park";
    EXPECT_EQ(Opportunity::fromJson(nullDecision).decision(), Decision::park);
    EXPECT_EQ(Opportunity::fromJson(nullDecision).toJson()["decision"], "park");
}

TEST(Opportunity, canvasFields_inFixedOrderWithLabels)
{
    const Opportunity opportunity({.problem = "p", .mvp = "m", .successMetric = "s"});
    const QList<CanvasField> fields = opportunity.canvasFields();
    // The keys are the names that withField takes, such as currentWorkflow, and not the JSON names
    // such as current_workflow. The labels are not all derived from the keys: mvp shows as "7-DAY
    // MVP".
    const std::vector<std::pair<QString, QString>> expected = {
        {"problem", "PROBLEM"}, {"user", "USER"}, {"currentWorkflow", "CURRENT WORKFLOW"},
        {"aiOpportunity", "AI OPPORTUNITY"}, {"solution", "SOLUTION"}, {"aiRole", "AI ROLE"},
        {"humanRole", "HUMAN ROLE"}, {"data", "DATA"}, {"mvp", "7-DAY MVP"}, {"value", "VALUE"},
        {"successMetric", "SUCCESS METRIC"}, {"risk", "RISK"},
    };
    // Must stop the test on a mismatch, since the loop and the fixed positions below index both
    // lists.
    ASSERT_EQ(fields.size(), 12);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].key, expected[i].first);
        EXPECT_EQ(fields[i].label, expected[i].second);
    }
    // Positions 0, 8 and 10 are problem, mvp and successMetric, the three blocks set above;
    // position 1 was left unset and must be empty.
    EXPECT_EQ(fields[0].value, "p");
    EXPECT_EQ(fields[8].value, "m");
    EXPECT_EQ(fields[10].value, "s");
    EXPECT_EQ(fields[1].value, "");
}

TEST(Opportunity, filledCount_ignoresBlankBlocks)
{
    EXPECT_EQ(Opportunity({.problem = " ", .user = "\n\t", .risk = ""}).filledCount(), 0);
    // Problem, data and risk count, the last despite its outer spaces, while the lone space in
    // user does not. That makes 3 of 12 blocks, a completeness of 0.25.
    const Opportunity three({.problem = "a", .user = " ", .data = "b", .risk = " c "});
    EXPECT_EQ(three.filledCount(), 3);
    EXPECT_DOUBLE_EQ(three.completeness(), 0.25);
}

TEST(Opportunity, withField_setsTheNamedBlockOnly)
{
    const qm::Instant updated = qm::Instant::local(2025, 3, 7, 9, 6);
    const Opportunity opportunity({.id = "o1", .risk = "r", .updatedAt = updated});
    // The value is stored with its outer spaces, and updatedAt stays as it was: a caller that
    // wants a new change time has to set it itself.
    const Opportunity changed = opportunity.withField(u"successMetric", "  10 sign-ups ");
    EXPECT_EQ(changed.successMetric(), "  10 sign-ups ");
    EXPECT_EQ(changed.risk(), "r");
    EXPECT_EQ(changed.updatedAt(), updated);
    // An unknown key gives back an equal object instead of an error. The JSON name and a wrong
    // first letter both count as unknown, so a misspelled key goes unnoticed by the caller.
    EXPECT_EQ(opportunity.withField(u"success_metric", "x"), opportunity);
    EXPECT_EQ(opportunity.withField(u"SuccessMetric", "x"), opportunity);
    EXPECT_EQ(opportunity.withField(u"risk", "r"), opportunity);
    // Checks that withField knows each key canvasFields offers. Risk is already filled, so setting
    // it leaves the count at 1; another block raises it to 2, and an unrecognised key would leave
    // it at 1.
    for (const CanvasField& field : opportunity.canvasFields())
        EXPECT_EQ(opportunity.withField(field.key, "v").filledCount(), field.key == u"risk" ? 1 : 2) << field.key.toStdString();
}

TEST(Opportunity, copyWith_keepsOrClearsTheDecision)
{
    const Opportunity parked({.id = "o1", .decision = Decision::park});
    EXPECT_EQ(parked.copyWith({.solution = "s"}).decision(), Decision::park);
    EXPECT_EQ(parked.copyWith({.solution = "s"}).solution(), "s");
    // As with the session's finish time, naming decision with std::nullopt clears it, while the
    // calls above that leave it out keep Decision::park.
    EXPECT_EQ(parked.copyWith({.decision = std::nullopt}).decision(), std::nullopt);
    EXPECT_EQ(parked.copyWith({.decision = Decision::kill}).decision(), Decision::kill);
    const qm::Instant later = qm::Instant::local(2025, 3, 8);
    EXPECT_EQ(parked.copyWith({.updatedAt = later}).updatedAt(), later);
    EXPECT_EQ(parked.copyWith({}), parked);
}

} // namespace
} // namespace qm
