/*
 * Supplies sample answers for each deck and keeps the streak that decides how long they are shown.
 * workedExampleFor picks one by deck and card id, without regard to the streak.
 * PrefsWorkedExampleFade counts the answers recorded since the last reset, in the preferences and
 * in a copy in memory: record writes both, and reading prefers the stored number.
 * workedExampleFadeProvider joins the fade to the preferences provider.
 */
#include "features/coach/worked_examples.h"

#include "data/providers/preferences_provider.h"
#include "qm/errors.h"

#include <QDebug>

namespace qm {
namespace {

// Two per deck; the pick rule depends on their order.
QList<WorkedExample> examplesOf(DeckId deck)
{
    // Entries are filled by position: the Thai answer, the same in English, then a Thai note on
    // what makes it good. Swapped strings would still compile, so keep this order.
    switch (deck) {
    case DeckId::see:
        return {
            {QStringLiteral("ใบเบิกค่าเดินทางรออนุมัติเฉลี่ย 4 วัน เดือนที่แล้วค้าง 37 ใบ เพราะต้องผ่านหัวหน้า 2 คนที่ไม่ค่อยอยู่ออฟฟิศ"),
             QStringLiteral("Travel claims wait 4 days on average — 37 were stuck last month — because two managers who are rarely in must both sign."),
             QStringLiteral("มีตัวเลขและความถี่ที่เพื่อนร่วมงานไปตรวจได้")},
            {QStringLiteral("ทุกวันจันทร์ แอดมินใช้ 3 ชั่วโมงก๊อปยอดขายจาก 5 สาขามารวมในไฟล์เดียว สัปดาห์ที่แล้วพิมพ์ผิด 2 จุด"),
             QStringLiteral("Every Monday the admin spends 3 hours copying sales from 5 branches into one file; last week two figures were mistyped."),
             QStringLiteral("บอกว่าเกิดเมื่อไหร่ กี่ครั้ง เสียเท่าไหร่")},
        };
    // Both samples are chains of verbs joined by arrows and name no tool, which is the very point
    // their notes make.
    case DeckId::think:
        return {
            {QStringLiteral("อ่านอีเมลลูกค้าใหม่ → ดึงชื่อบริษัทและงบ → จัดอันดับความเร่ง → แจ้งเซลส์ที่ดูแลเขตนั้น"),
             QStringLiteral("read new customer emails → pull company and budget → rank by urgency → notify the rep for that region"),
             QStringLiteral("ลำดับกริยา ไม่มีชื่อเครื่องมือ — tool ไหนก็ทำตามได้")},
            {QStringLiteral("เทียบใบแจ้งหนี้กับใบสั่งซื้อ → ทำเครื่องหมายบรรทัดที่ยอดไม่ตรง → ส่งเฉพาะบรรทัดนั้นให้ฝ่ายบัญชี"),
             QStringLiteral("match invoice to purchase order → mark the lines that differ → send only those lines to accounts"),
             QStringLiteral("แต่ละขั้นเป็นกริยาที่ตรวจได้ว่าทำแล้วหรือยัง")},
        };
    // Each sample names an old step that goes away and what takes its place.
    case DeckId::imagine:
        return {
            {QStringLiteral("ขั้นที่หายไป: เซลส์ไม่ต้องพิมพ์ใบเสนอราคาใหม่ทุกครั้ง — แค่แก้ร่างที่ทำจากบันทึกการคุยกับลูกค้า"),
             QStringLiteral("The step that disappears: reps no longer retype each quote — they edit a draft built from the call notes."),
             QStringLiteral("ระบุขั้นตอนเดิมหนึ่งขั้นที่หายไปหรือเปลี่ยนไป")},
            {QStringLiteral("ไม่ต้องรอประชุมเช้าวันจันทร์เพื่อรู้ยอดอีกแล้ว — ตัวเลขของเมื่อวานอยู่ในแชททีมตอน 8 โมงทุกเช้า"),
             QStringLiteral("No more waiting for Monday’s meeting to learn the numbers — yesterday’s figures are in the team chat at 8am every day."),
             QStringLiteral("บอกว่าอะไรเลิกทำ และอะไรมาแทน")},
        };
    // Each sample keeps a named person in charge before anything reaches a customer.
    case DeckId::build:
        return {
            {QStringLiteral("ระบบร่างคำตอบลูกค้า แต่หัวหน้าทีมซัพพอร์ตตรวจและกดส่งเองทุกฉบับในสัปดาห์แรก ถ้าต้องแก้เกิน 3 ใน 10 ฉบับ กลับไปเขียนเอง"),
             QStringLiteral("It drafts the reply; the support lead reviews and sends every one in week one — if she edits more than 3 in 10, we go back to writing by hand."),
             QStringLiteral("ระบุว่าใครตรวจ ตรวจตอนไหน และถ้าไม่ผ่านจะทำอะไร")},
            {QStringLiteral("คะแนนลีดขึ้นในหน้า CRM แต่ผู้จัดการฝ่ายขายเป็นคนเลือกว่าจะโทรหาใคร ไม่มีอะไรส่งถึงลูกค้าอัตโนมัติ"),
             QStringLiteral("Lead scores show in the CRM, but the sales manager decides who gets called; nothing reaches a customer automatically."),
             QStringLiteral("มีคนอนุมัติก่อนที่ผลจะไปถึงลูกค้า")},
        };
    // Each sample states a result that would prove the idea wrong, with its numbers and the place
    // to look it up.
    case DeckId::prove:
        return {
            {QStringLiteral("ผิดถ้า: ให้ระบบจัดอันดับลีด 50 รายของเดือนที่แล้ว แล้ว 10 อันดับแรกปิดการขายได้ไม่มากกว่า 10 รายที่สุ่มมา — ดูได้จาก CRM ภายในวันศุกร์"),
             QStringLiteral("Wrong if: ranking last month’s 50 leads, its top 10 closed no more often than a random 10 — checkable in the CRM by Friday."),
             QStringLiteral("บอกว่าผลแบบไหนแปลว่าคิดผิด และไปดูได้ที่ไหน เมื่อไหร่")},
            {QStringLiteral("ถ้าหลังสัปดาห์แรก เซลส์ 3 ใน 5 คนยังไม่เปิดดูคะแนนเลย สมมติฐานว่า \"ทีมจะใช้\" ผิด — ดูจาก log การเปิดหน้า"),
             QStringLiteral("If after week one 3 of 5 reps have never opened the score, “the team will use it” is wrong — the page-view log will show it."),
             QStringLiteral("มีเกณฑ์ตัดสินที่ทำให้สมมติฐานตายได้")},
        };
    }
    return {};
}

} // namespace

std::optional<WorkedExample> workedExampleFor(DeckId deck, const QString& cardId)
{
    const QList<WorkedExample> examples = examplesOf(deck);
    // An empty list has to leave here, because the pick below takes a remainder by the list's
    // size.
    if (examples.isEmpty())
        return std::nullopt;
    // The pick adds up the id's UTF-16 units, so a card gets the same example each time. With two
    // examples, "a1" gives 97 + 49 = 146 and the first one, "a2" gives 147 and the second. Adding
    // or reordering examples changes which card gets which.
    qint64 sum = 0;
    for (const QChar unit : cardId)
        sum += unit.unicode();
    const qint64 count = examples.size();
    return examples[static_cast<qsizetype>(((sum % count) + count) % count)];
}

// The getter is only stored here; the preferences are first asked for when a streak is read or
// recorded.
PrefsWorkedExampleFade::PrefsWorkedExampleFade(PrefsGetter prefs) : m_prefs(std::move(prefs)) {}

QString PrefsWorkedExampleFade::keyFor(DeckId deck)
{
    // The key ends in the deck's value name, so renaming a deck would leave its stored streak
    // unread under the old key.
    return QStringLiteral("worked_example_streak_") + valueName(deck);
}

std::shared_ptr<qm::Prefs> PrefsWorkedExampleFade::prefs() const
{
    // A store that cannot be had becomes a null pointer, so callers have a single case to test and
    // go on with the number in memory.
    try {
        return m_prefs();
    } catch (...) {
        qDebug().noquote() << "worked example streak: no preferences store:" << qm::errorText(std::current_exception());
        return nullptr;
    }
}

int PrefsWorkedExampleFade::currentStreak(DeckId deck) const
{
    if (const auto store = prefs()) {
        // The stored number wins; memory answers only when there is no store or it holds nothing
        // for this deck. This read is not guarded, so an exception from it reaches whoever awaits
        // the streak.
        if (const auto stored = store->getInt(keyFor(deck)))
            return static_cast<int>(*stored);
    }
    // Looked up with find because the method is const and operator[] would insert an entry; a deck
    // not recorded yet counts as 0.
    const auto remembered = m_memory.find(deck);
    return remembered == m_memory.end() ? 0 : remembered->second;
}

QCoro::Task<int> PrefsWorkedExampleFade::streak(DeckId deck)
{
    co_return currentStreak(deck);
}

QCoro::Task<int> PrefsWorkedExampleFade::record(DeckId deck, bool reset)
{
    // Worked out before memory is overwritten, since currentStreak may read that same entry. From
    // a streak of 2, a reset gives 0 and a plain record gives 3.
    const int next = reset ? 0 : currentStreak(deck) + 1;
    // Memory is set whatever happens to the store, so without one the count still goes on for as
    // long as this object lives.
    m_memory[deck] = next;
    if (const auto store = prefs()) {
        try {
            // A failed write is logged and goes no further: the new streak is still returned, so
            // the caller chooses the example by the answer just recorded.
            store->setInt(keyFor(deck), next);
        } catch (...) {
            qDebug().noquote() << "worked example streak not saved:" << qm::errorText(std::current_exception());
        }
    }
    co_return next;
}

// The getter captures ref by value, because it is called long after this factory function has
// returned.
const qm::Provider<std::shared_ptr<WorkedExampleFade>> workedExampleFadeProvider(
    [](qm::Ref& ref) -> std::shared_ptr<WorkedExampleFade> {
        // Asked on every use: a store that failed to open may open later.
        return std::make_shared<PrefsWorkedExampleFade>([ref] { return ref.read(preferencesProvider); });
    },
    {.name = "workedExampleFadeProvider"});

} // namespace qm
