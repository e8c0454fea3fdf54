/*
 * Builds the gallery pages for the solo play views: cards, timers, answer aids, deck views, the
 * problem spine, answer inputs and the facilitator panel. soloViewPages() pairs a page name with a
 * build function and, where the picture needs more than the resting view, a ready function that
 * runs once the window is shown. Small factories near the top and beside the later pages make
 * sample cards and states, so a page lists only what differs between its examples. Ready functions
 * look up widgets in, or open overlays on, the page their partner built, so each pair has to be
 * changed together.
 */
#include "solo_view_pages.h"

#include "core/motion/motion.h"
#include "core/theme/deck_style.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "domain/models/thinking_card.h"
#include "features/cards/advisory_timer.h"
#include "features/cards/answer_input.h"
#include "features/cards/basis_tag.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"
#include "features/cards/deck_interstitial.h"
#include "features/cards/evidence_nudge.h"
#include "features/cards/flip_card.h"
#include "features/cards/wild_entrance.h"
#include "features/cards/worked_example_card.h"
#include "features/closeout/answer_evidence.h"
#include "features/coach/worked_examples.h"
#include "features/solo/widgets/answer_guidance.h"
#include "features/solo/widgets/basis_tag_summary.h"
#include "features/solo/widgets/deck_arc.h"
#include "features/solo/widgets/deck_handoff.h"
#include "features/solo/widgets/facilitator_panel.h"
#include "features/solo/widgets/one_insight_note.h"
#include "features/solo/widgets/previous_answer_note.h"
#include "features/solo/widgets/problem_spine.h"
#include "features/solo/widgets/problem_spine_editor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm::gallery {

namespace {

// Fills in the fields the sample cards share. The id joins the deck's wire name and the number
// without padding, so number 7 ends in "_7". Passing std::nullopt for the English text makes a
// card with the Thai question only.
ThinkingCard card(DeckId deck, int number, CardType type, const QString& title, const QString& th,
                  std::optional<QString> en, CardLevel level = CardLevel::explore)
{
    ThinkingCard::Fields f;
    f.id = QStringLiteral("%1_%2").arg(wireName(deck)).arg(number);
    f.deck = deck;
    f.number = number;
    f.title = title;
    f.questionTh = th;
    f.questionEn = std::move(en);
    f.type = type;
    f.level = level;
    return ThinkingCard(f);
}

// The ordinary case: a title, both languages and the default level.
ThinkingCard plainCard()
{
    return card(DeckId::think, 7, CardType::question, QStringLiteral("Capability first"),
                QStringLiteral("ถ้ายังไม่เลือกเครื่องมือ งานนี้ต้องการความสามารถอะไรบ้าง?"),
                QStringLiteral("Before any tool: which capability does this work need?"));
}

// Used by both the face-up page and the turning page, which wrap it in a WildEntrance as they do
// no other card.
ThinkingCard wildCard()
{
    return card(DeckId::imagine, 12, CardType::wild, QStringLiteral("No screens"),
                QStringLiteral("ถ้าห้ามใช้หน้าจอเลย งานนี้จะเสร็จได้อย่างไร?"),
                QStringLiteral("If no screen were allowed, how would this work get done?"), CardLevel::design);
}

// The stress case for the layout: a question of several lines, no title and no English text. It
// has to fit the same fixed height as its neighbours in the row.
ThinkingCard longCard()
{
    return card(DeckId::see, 3, CardType::question, QString(),
                QStringLiteral("เล่าเหตุการณ์ล่าสุดที่งานนี้ติดขัดให้ละเอียดที่สุด ใครรอใคร รอนานเท่าไหร่ "
                               "เอกสารผ่านมือกี่คน แต่ละคนทำอะไรกับมัน และถ้าวันนั้นไม่มีใครตามงานเลย "
                               "งานจะค้างอยู่ที่ไหนนานที่สุด เพราะอะไร และใครเป็นคนรู้ตัวก่อนว่ามันค้าง "
                               "แล้วเขารู้ได้อย่างไร ต้องถามใครบ้าง ใช้เวลากี่ชั่วโมงกว่าจะกลับมาเดินต่อได้"),
                std::nullopt, CardLevel::discover);
}

// Boxes of the card's height side by side; one column on compact windows.
// Each card sits in a holder with room for its shadow and its turn.
QWidget* cardRow(std::vector<QWidget*> cards, int height = 400)
{
    // The height is fixed on the card, not on the holder, so the margins come on top: a card of
    // 400 makes a holder of 64 + 400 + 64 = 528, and one of 300 makes 428. Smaller margins would
    // leave less room for what is drawn outside the card's edges.
    std::vector<QWidget*> holders;
    for (QWidget* c : cards) {
        c->setFixedHeight(height);
        auto* holder = new QWidget();
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(16, 64, 16, 64);
        layout->addWidget(c);
        holders.push_back(holder);
    }
    return new EqualHeightGrid(std::move(holders), 3, 280, 0);
}

// Shared by the pages that show cards and timers; the pages further down use a StepColumn with its
// defaults.
StepColumn* pageColumn()
{
    // Room at the sides for the cards' shadows.
    return new StepColumn(1200, QMarginsF(16, 16, 16, 48), 0);
}

QWidget* soloCardsPage(qm::ProviderContainer&)
{
    StepColumn* column = pageColumn();
    column->addWidget(new SectionLabel(QStringLiteral("Face down")));
    column->addWidget(cardRow({new CardBack(DeckId::see), new CardBack(DeckId::build),
                               new CardBack(DeckId::prove, QStringLiteral("TEAM"))},
                              300));
    column->addSpacing(24);
    column->addWidget(new SectionLabel(QStringLiteral("Face up")));
    // Three faces at the default height of 400: a plain card, the wild one and the long text
    // without a timer. They are created with true, so they are face up from the start and need no
    // ready function. The timers take their colour from the same deck as the card back.
    column->addWidget(cardRow({
        new FlipCard(true, new CardBack(DeckId::think),
                     new CardFace(plainCard(), true, new AdvisoryTimer(60, false, DeckStyle::of(DeckId::think).color))),
        new WildEntrance(new FlipCard(true, new CardBack(DeckId::imagine),
                                      new CardFace(wildCard(), true,
                                                   new AdvisoryTimer(42, false, DeckStyle::of(DeckId::imagine).color))),
                         true),
        new FlipCard(true, new CardBack(DeckId::see), new CardFace(longCard(), false)),
    }));
    column->addStretch(1);
    return column;
}

// Cards held mid-turn: the back a third of the way, the face just past the
// half-way point, the face nearly down.
QWidget* flipPage(qm::ProviderContainer&)
{
    StepColumn* column = pageColumn();
    column->addWidget(new SectionLabel(QStringLiteral("Turning")));
    std::vector<QWidget*> cards;
    for (DeckId deck : {DeckId::build, DeckId::prove, DeckId::imagine}) {
        // The wild card replaces the common sample for the imagine deck only; build and prove
        // share one text, so that they differ just in deck and in how far they have turned.
        ThinkingCard c = deck == DeckId::imagine ? wildCard()
                                                 : card(deck, 4, CardType::question, QStringLiteral("Smallest test"),
                                                        QStringLiteral("ทดลองกับผู้ใช้จริงได้ภายใน 7 วันด้วยอะไร?"),
                                                        QStringLiteral("What could real users try within 7 days?"));
        // Created face down, unlike on the page above, because holdFlips() needs a turn still to
        // be made.
        auto* flip = new FlipCard(false, new CardBack(deck), new CardFace(c, true));
        // The wild card turns inside its entrance, which draws it past its edges.
        cards.push_back(deck == DeckId::imagine ? static_cast<QWidget*>(new WildEntrance(flip, true)) : flip);
    }
    column->addWidget(cardRow(cards));
    column->addStretch(1);
    return column;
}

// Partner of flipPage(). It leaves Motion::reducedOverride alone, so the cards turn with the full
// motion that render() has set, unlike with the ready functions that open overlays.
void holdFlips(QWidget* page)
{
    const qreal at[] = {0.3, 0.55, 0.8};
    int i = 0;
    // Positions are dealt out in the order findChildren returns the cards. If that is the order in
    // which they were built, build gets 0.3, prove 0.55 and imagine 0.8. The remainder keeps the
    // index in range: a fourth card would start again at 0.3.
    for (FlipCard* flip : page->findChildren<FlipCard*>()) {
        // The turn has to be started towards the face before it can be held part of the way. The
        // hold must also outlast the scheduler steps that render() makes before it takes the
        // picture.
        flip->setFlipped(true);
        flip->holdTurnAt(at[i++ % 3]);
    }
}

QWidget* timerPage(qm::ProviderContainer&)
{
    StepColumn* column = pageColumn();
    column->addWidget(new SectionLabel(QStringLiteral("Advisory timer")));
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The four values cover a round 60, a two-digit 42, a four-digit 3725 and the limit 0, so the
    // row shows how the timer's width and text cope with each.
    layout->addWidget(new AdvisoryTimer(60, false, DeckStyle::of(DeckId::see).color));
    layout->addWidget(new AdvisoryTimer(42, true, DeckStyle::of(DeckId::think).color));
    layout->addWidget(new AdvisoryTimer(3725, false, DeckStyle::of(DeckId::build).color));
    layout->addWidget(new AdvisoryTimer(0, true, DeckStyle::of(DeckId::prove).color));
    layout->addStretch(1);
    column->addWidget(row);
    column->addStretch(1);
    return column;
}

// Also the page under the guidance sheet, whose ready function relies on the AnswerGuidance added
// here.
QWidget* answerAidsPage(qm::ProviderContainer&)
{
    StepColumn* column = new StepColumn();
    column->addWidget(new SectionLabel(QStringLiteral("Answer guidance")));
    column->addWidget(new AnswerGuidance(DeckId::think));
    column->addSpacing(16);
    column->addWidget(new OneInsightNote());
    column->addSpacing(24);
    column->addWidget(new SectionLabel(QStringLiteral("Basis")));
    column->addWidget(new BasisTag(QString(), [](const QString&) {}));
    column->addSpacing(12);
    column->addWidget(new BasisTag(BasisTag::kAssumption, [](const QString&) {}));
    column->addSpacing(12);
    column->addWidget(new BasisTagSummary(BasisTag::kFact));
    column->addSpacing(8);
    column->addWidget(new BasisTagSummary(BasisTag::kAssumption));
    column->addSpacing(24);
    column->addWidget(new SectionLabel(QStringLiteral("Evidence nudge")));
    // evidenceGap() may find nothing and return an empty optional. The fixed gap then stands in,
    // so the nudge below is on the page whatever the check decides about the sample answer.
    const EvidenceGap gap = evidenceGap(QStringLiteral("ลูกค้าหลายคนรอนานมาก"), DeckId::see,
                                        QStringLiteral("งานนี้ติดขัดตรงไหน?\nWhere does it get stuck?"))
                                .value_or(EvidenceGap{QStringLiteral("ใส่ตัวเลขหนึ่งตัว"), QStringLiteral("กี่คน?"), {}});
    // The principle is looked up for the same gap and deck as the nudge itself, so the two texts
    // belong together.
    column->addWidget(new EvidenceNudge(gap, EvidenceNudge::principleFor(gap, DeckId::see), [] {}, [] {}));
    column->addSpacing(24);
    // The lookup can come back empty. The page then simply ends without a worked example, with the
    // spacing above left in place.
    if (const auto example = workedExampleFor(DeckId::see, QStringLiteral("see_03")))
        column->addWidget(new WorkedExampleCard(*example));
    column->addStretch(1);
    return column;
}

void openGuidanceSheet(QWidget* page)
{
    Motion::reducedOverride = true;
    // findChild returns null when there is no match, and the result is used directly, so this may
    // only run on a page that contains an AnswerGuidance, as answerAidsPage() does.
    page->findChild<AnswerGuidance*>()->openSheet();
}

QWidget* deckViewsPage(qm::ProviderContainer&)
{
    StepColumn* column = new StepColumn();
    // Six steps with the build deck twice in a row, so the arc has to deal with a repeated deck.
    // The arcs below use positions 2 and 5, the latter being the last when counted from zero; the
    // third arc has one deck throughout.
    const std::vector<DeckId> quickFlip{DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::build,
                                        DeckId::prove};
    column->addWidget(new SectionLabel(QStringLiteral("Deck arc")));
    column->addWidget(new DeckArc(quickFlip, 2));
    column->addSpacing(12);
    column->addWidget(new DeckArc(quickFlip, 5));
    column->addSpacing(12);
    column->addWidget(new DeckArc({DeckId::think, DeckId::think, DeckId::think}, 0));
    column->addSpacing(24);
    column->addWidget(new SectionLabel(QStringLiteral("Interstitials")));
    column->addWidget(new DeckInterstitial(DeckId::imagine));
    column->addWidget(new DeckInterstitial(DeckId::see)); // takes no space
    column->addWidget(new DeckInterstitial(DeckId::prove, true));
    column->addSpacing(24);
    column->addWidget(new SectionLabel(QStringLiteral("Hand-off")));
    // One short answer and one that runs over several lines, with opposite flags, so that both
    // forms can be compared in one hand-off.
    column->addWidget(new DeckHandoff(
        DeckId::see, DeckId::think,
        {CarriedAnswer{QStringLiteral("ทีมขายตาม Lead ไม่ทันเพราะต้องรวมข้อมูลจากสามระบบทุกเช้า"), true},
         CarriedAnswer{QStringLiteral("สัปดาห์ละ 40 Lead ถูกปล่อยทิ้งเกินสองวัน ทั้งที่ลูกค้าสนใจจริง และผู้จัดการรู้ตัวเมื่อสิ้นเดือน "
                                      "ตอนที่ยอดไม่ถึงเป้าแล้ว ซึ่งสายเกินไปที่จะตามกลับมา"),
                       false}}));
    column->addSpacing(24);
    column->addWidget(new SectionLabel(QStringLiteral("Previous answer")));
    column->addWidget(new PreviousAnswerNote(
        QStringLiteral("ลูกค้าอนุมัติเอกสารเฉลี่ย 2 วัน เพราะต้องส่งให้ 3 คนตรวจ และแต่ละคนเปิดอีเมลแค่วันละครั้ง "
                       "ช่วงบ่ายหลังประชุม ทำให้บางฉบับค้างถึงสี่วันเมื่อมีคนลา")));
    column->addWidget(new PreviousAnswerNote(QStringLiteral("   "))); // takes no space
    column->addStretch(1);
    return column;
}

// Three lengths of problem text: a short one, one that needs to wrap or be cut, and one of spaces
// only. It also serves as the page under the problem editor.
QWidget* problemSpinePage(qm::ProviderContainer&)
{
    StepColumn* column = new StepColumn();
    column->addWidget(new SectionLabel(QStringLiteral("Problem spine")));
    column->addWidget(new ProblemSpine(QStringLiteral("Sales ตาม Lead ไม่ทัน"), [] {}));
    column->addSpacing(12);
    column->addWidget(new ProblemSpine(QStringLiteral("ทีมบัญชีต้องรวมรายงานค่าใช้จ่ายจากห้าแผนกทุกสิ้นเดือน ใช้เวลาสามวัน "
                                                      "และตัวเลขไม่ตรงกันทุกครั้ง"),
                                       [] {}));
    column->addSpacing(12);
    column->addWidget(new ProblemSpine(QStringLiteral("   "), [] {}));
    column->addStretch(1);
    return column;
}

void openProblemEditor(QWidget* page)
{
    Motion::reducedOverride = true;
    // Opens with the same text as the first spine on the page, so the editor matches what is seen
    // behind it.
    ProblemSpineEditor::edit(page, QStringLiteral("Sales ตาม Lead ไม่ทัน"));
}

// Makes one fixed card whose type and interaction config vary, so the differences between the
// inputs come from the config, the type and the saved answer. The config is JSON text, written by
// the callers as raw strings: R"({})" holds just {}, as the outer parentheses are delimiters.
ThinkingCard inputCard(const char* config, CardType type = CardType::question)
{
    ThinkingCard::Fields f;
    f.id = QStringLiteral("build_05");
    f.deck = DeckId::build;
    f.number = 5;
    f.title = QStringLiteral("Who does what");
    f.questionTh = QStringLiteral("งานไหนคนทำ งานไหน AI ทำ?");
    f.type = type;
    f.interactionConfig = qm::Json::parse(config);
    return ThinkingCard(f);
}

QWidget* answerInputsPage(qm::ProviderContainer&)
{
    StepColumn* column = new StepColumn();
    // Captures the column pointer by value and adds a label, the input and a gap of 20, so the
    // examples stay evenly spaced.
    const auto add = [column](const QString& label, AnswerInput* input) {
        column->addWidget(new SectionLabel(label));
        column->addWidget(input);
        column->addSpacing(20);
    };
    add(QStringLiteral("Free text"), new AnswerInput(inputCard(R"({})", CardType::challenge), QString(), {}));
    // The saved answer repeats the second option character for character, which lets it be matched
    // to that option.
    add(QStringLiteral("Choice"),
        new AnswerInput(inputCard(R"({"input":"choice","options":["ลูกค้ารอเอกสาร","ทีมขายตามไม่ทัน","ข้อมูลอยู่คนละระบบ"]})"),
                        QStringLiteral("ทีมขายตามไม่ทัน"), {}));
    // Saved sort answers are lines of the form "bucket: item". This one places two of the four
    // items, one under HUMAN and one under AI, and leaves the other two unmentioned.
    add(QStringLiteral("Sort"),
        new AnswerInput(inputCard(R"({"input":"drag","items":["รวมข้อมูลจากสามระบบ","โทรหาลูกค้า","สรุปยอดรายวัน","ตัดสินใจราคา"]})"),
                        QStringLiteral("HUMAN: โทรหาลูกค้า\nAI: รวมข้อมูลจากสามระบบ"), {}));
    // Names its own buckets and starts without an answer. The second item contains a comma, so a
    // comma cannot serve to separate items.
    add(QStringLiteral("Sort, new"),
        new AnswerInput(inputCard(R"({"input":"drag","buckets":["Now","Later"],"items":["draft the mail","call, then mail"]})"),
                        QString(), {}));
    // There are three options but only two Thai labels, so "check" has none. The answer contains
    // the Thai label for "ask" and the English word "draft", but neither form of "check", which
    // mixes both languages and a missing step in one example.
    add(QStringLiteral("Write-check"),
        new AnswerInput(inputCard(R"({"input":"write_check","options":["ask","draft","check"],"options_th":["ถาม","ร่าง"]})",
                                  CardType::action),
                        QStringLiteral("ถามลูกค้าสามคน แล้ว draft สรุป"), {}));
    add(QStringLiteral("Voice"), new AnswerInput(inputCard(R"({"input":"voice"})"), QString(), {}));
    // The saved answer names an item that is not in the card's list, whose only entry is "X". The
    // final false turns the input off.
    add(QStringLiteral("Disabled sort"),
        new AnswerInput(inputCard(R"({"input":"drag","items":["X"]})"), QStringLiteral("AI: สรุปยอดรายวัน"), {}, false));
    column->addStretch(1);
    return column;
}

// Options left out, or given as {}, mean no value at all, which is different from an empty list.
FacilitatorState facilitatorState(FacilitatorPhase phase, QString question, std::optional<QStringList> options = {},
                                  QString answer = {})
{
    FacilitatorState::Fields f;
    f.phase = phase;
    f.cardId = QStringLiteral("see_03");
    f.question = std::move(question);
    f.options = std::move(options);
    f.answer = std::move(answer);
    return FacilitatorState(f);
}

QWidget* facilitatorPage(qm::ProviderContainer&)
{
    StepColumn* column = new StepColumn();
    const QString question = QStringLiteral("ลองยกตัวอย่างจริง หนึ่งครั้ง ที่มีตัวเลข — เกิดขึ้นเมื่อไร กี่ครั้ง?");
    const auto add = [column](const QString& label, const FacilitatorState& state) {
        column->addWidget(new SectionLabel(label));
        column->addWidget(new FacilitatorPanel(state, {}, {}));
        column->addSpacing(16);
    };
    add(QStringLiteral("Thinking"), facilitatorState(FacilitatorPhase::thinking, QString()));
    // Streaming has no phase of its own here: it is the thinking phase with part of the question
    // already present. The text is the opening of the full question above, as if the rest had yet
    // to arrive.
    add(QStringLiteral("Streaming"), facilitatorState(FacilitatorPhase::thinking, QStringLiteral("ลองยกตัวอย่างจริง หนึ่งครั้ง")));
    add(QStringLiteral("Asking, options"),
        facilitatorState(FacilitatorPhase::asking, question,
                         QStringList{QStringLiteral("ยกตัวอย่างจากสัปดาห์นี้"), QStringLiteral("ยังไม่มีตัวเลข — จะไปนับก่อน")}));
    add(QStringLiteral("Asking, reply"), facilitatorState(FacilitatorPhase::asking, question));
    // The empty braces skip the options so that the answer can be given as the last argument.
    add(QStringLiteral("Answered"),
        facilitatorState(FacilitatorPhase::answered, question, {}, QStringLiteral("อังคารที่แล้ว 14 ใบ รอเกินสองวัน")));
    column->addStretch(1);
    return column;
}

} // namespace

// Returned by value, so the caller may move the pages out. Two build functions appear twice, once
// at rest and once with a ready function that opens an overlay; the names differ, so their images
// are kept apart.
std::vector<KitPage> soloViewPages()
{
    return {
        KitPage{QStringLiteral("solo-cards"), soloCardsPage, {}},
        KitPage{QStringLiteral("solo-flip"), flipPage, holdFlips},
        KitPage{QStringLiteral("solo-timer"), timerPage, {}},
        KitPage{QStringLiteral("solo-answer-aids"), answerAidsPage, {}},
        KitPage{QStringLiteral("solo-guidance-sheet"), answerAidsPage, openGuidanceSheet},
        KitPage{QStringLiteral("solo-deck-views"), deckViewsPage, {}},
        KitPage{QStringLiteral("solo-problem-spine"), problemSpinePage, {}},
        KitPage{QStringLiteral("solo-problem-editor"), problemSpinePage, openProblemEditor},
        KitPage{QStringLiteral("solo-answer-inputs"), answerInputsPage, {}},
        KitPage{QStringLiteral("solo-facilitator"), facilitatorPage, {}},
    };
}

} // namespace qm::gallery
