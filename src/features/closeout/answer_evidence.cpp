/*
 * Checks a card answer, in Thai or English, for the kind of evidence its deck asks for and returns
 * at most one gap to prompt the writer with. evidenceGap() drives it: it trims the answer, looks
 * for a concrete number, then runs the vague-word, number and deck checks in a fixed order and
 * stops at the first that fails. The checks rest on fixed term lists and regular expressions,
 * built on first use and kept. matchesTerm() decides how a listed term is matched, and a small
 * builder function supplies the wording of each gap.
 */
#include "features/closeout/answer_evidence.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace qm {
namespace {

// Vague quantifiers, in the order in which one is reported.
const QStringList& vagueTerms()
{
    // Position matters here, as vagueQuantifierIn() returns the first entry found and vagueGap()
    // quotes it. Thai entries come first, so a mixed answer is asked about its Thai word.
    static const QStringList terms{
        QStringLiteral("บางครั้ง"),
        QStringLiteral("บางที"),
        QStringLiteral("บ่อย"),
        QStringLiteral("หลาย"),
        QStringLiteral("ประจำ"),
        QStringLiteral("เยอะ"),
        QStringLiteral("นิดหน่อย"),
        QStringLiteral("มากมาย"),
        QStringLiteral("ตลอด"),
        QStringLiteral("เสมอ"),
        QStringLiteral("sometimes"),
        QStringLiteral("often"),
        QStringLiteral("a lot"),
        QStringLiteral("lots"),
        QStringLiteral("many"),
        QStringLiteral("usually"),
        QStringLiteral("frequently"),
        QStringLiteral("always"),
        QStringLiteral("constantly"),
        QStringLiteral("several"),
        QStringLiteral("a few"),
        QStringLiteral("forever"),
        QStringLiteral("regularly"),
    };
    return terms;
}

// Frequency and time terms that count as concrete.
const QStringList& frequencyTerms()
{
    // One of these is enough for hasConcreteNumber(), so "every week" counts as much as a digit
    // does.
    static const QStringList terms{
        QStringLiteral("ทุกวัน"),
        QStringLiteral("ทุกสัปดาห์"),
        QStringLiteral("ทุกเดือน"),
        QStringLiteral("ทุกครั้ง"),
        QStringLiteral("ทุกเช้า"),
        QStringLiteral("ทุกเย็น"),
        QStringLiteral("ทุกอาทิตย์"),
        QStringLiteral("ทุกปี"),
        QStringLiteral("รายวัน"),
        QStringLiteral("รายสัปดาห์"),
        QStringLiteral("รายเดือน"),
        QStringLiteral("เมื่อวาน"),
        QStringLiteral("วันนี้"),
        QStringLiteral("เช้านี้"),
        QStringLiteral("เมื่อวันที่"),
        QStringLiteral("สัปดาห์ที่แล้ว"),
        QStringLiteral("อาทิตย์ที่แล้ว"),
        QStringLiteral("เดือนที่แล้ว"),
        QStringLiteral("เดือนก่อน"),
        QStringLiteral("ปีที่แล้ว"),
        QStringLiteral("วันจันทร์"),
        QStringLiteral("วันอังคาร"),
        QStringLiteral("วันพุธ"),
        QStringLiteral("วันพฤหัส"),
        QStringLiteral("วันศุกร์"),
        QStringLiteral("วันเสาร์"),
        QStringLiteral("วันอาทิตย์"),
        QStringLiteral("สิ้นเดือน"),
        QStringLiteral("ต้นเดือน"),
        QStringLiteral("every day"),
        QStringLiteral("every week"),
        QStringLiteral("every month"),
        QStringLiteral("every morning"),
        QStringLiteral("daily"),
        QStringLiteral("weekly"),
        QStringLiteral("monthly"),
        QStringLiteral("each week"),
        QStringLiteral("each day"),
        QStringLiteral("yesterday"),
        QStringLiteral("today"),
        QStringLiteral("this morning"),
        QStringLiteral("last week"),
        QStringLiteral("last month"),
        QStringLiteral("last year"),
        QStringLiteral("monday"),
        QStringLiteral("tuesday"),
        QStringLiteral("wednesday"),
        QStringLiteral("thursday"),
        QStringLiteral("friday"),
        QStringLiteral("saturday"),
        QStringLiteral("sunday"),
        QStringLiteral("month-end"),
        QStringLiteral("month end"),
        QStringLiteral("%"),
    };
    return terms;
}

// Words that name a step going away or changing (imagine).
const QStringList& removalTerms()
{
    // Order has no effect here, since matchesAny() reports just whether something matched.
    // Shortened stems cover more endings: "replac" finds both "replaced" and "replacing". Thai
    // entries are also found inside longer words, so a very short one widens the check.
    static const QStringList terms{
        QStringLiteral("หาย"),
        QStringLiteral("ตัด"),
        QStringLiteral("ไม่ต้อง"),
        QStringLiteral("ยกเลิก"),
        QStringLiteral("เลิก"),
        QStringLiteral("แทน"),
        QStringLiteral("เปลี่ยน"),
        QStringLiteral("ข้าม"),
        QStringLiteral("รวม"),
        QStringLiteral("ย้าย"),
        QStringLiteral("เหลือ"),
        QStringLiteral("ลด"),
        QStringLiteral("กลายเป็น"),
        QStringLiteral("ไม่มี"),
        QStringLiteral("ทิ้ง"),
        QStringLiteral("ไม่ใช้"),
        QStringLiteral("ออกไป"),
        QStringLiteral("จากเดิม"),
        QStringLiteral("remove"),
        QStringLiteral("drop"),
        QStringLiteral("skip"),
        QStringLiteral("disappear"),
        QStringLiteral("eliminat"),
        QStringLiteral("replac"),
        QStringLiteral("instead"),
        QStringLiteral("no longer"),
        QStringLiteral("merge"),
        QStringLiteral("cut"),
        QStringLiteral("gone"),
        QStringLiteral("without"),
        QStringLiteral("change"),
        QStringLiteral("becomes"),
        QStringLiteral("stop"),
        QStringLiteral("no more"),
        QStringLiteral("delete"),
        QStringLiteral("bypass"),
        QStringLiteral("move"),
    };
    return terms;
}

// Words that name a person who checks the result (build).
const QStringList& humanCheckTerms()
{
    // Naming a role is enough, with or without a verb of checking: "the manager" passes, and so
    // does "approved". "team" has to begin a word, so "steam" doesn't count.
    static const QStringList terms{
        QStringLiteral("ตรวจ"),
        QStringLiteral("อนุมัติ"),
        QStringLiteral("คนดู"),
        QStringLiteral("คนเช็ค"),
        QStringLiteral("เช็ค"),
        QStringLiteral("ทีม"),
        QStringLiteral("หัวหน้า"),
        QStringLiteral("ผู้จัดการ"),
        QStringLiteral("พนักงาน"),
        QStringLiteral("เจ้าหน้าที่"),
        QStringLiteral("ดูก่อน"),
        QStringLiteral("ยืนยัน"),
        QStringLiteral("เซ็น"),
        QStringLiteral("ผู้รับผิดชอบ"),
        QStringLiteral("คนรับผิดชอบ"),
        QStringLiteral("ผู้ดูแล"),
        QStringLiteral("เจ้าของงาน"),
        QStringLiteral("แอดมิน"),
        QStringLiteral("check"),
        QStringLiteral("review"),
        QStringLiteral("approv"),
        QStringLiteral("human"),
        QStringLiteral("person"),
        QStringLiteral("manager"),
        QStringLiteral("owner"),
        QStringLiteral("sign off"),
        QStringLiteral("sign-off"),
        QStringLiteral("verify"),
        QStringLiteral("confirm"),
        QStringLiteral("someone"),
        QStringLiteral("staff"),
        QStringLiteral("team"),
        QStringLiteral("admin"),
    };
    return terms;
}

// Words that say what would show the idea wrong (prove).
const QStringList& falsificationTerms()
{
    // The blank after "under" is part of the term: "under 5" matches and "understand" doesn't.
    // "test" isn't found in "latest", since an ASCII term must begin a word.
    static const QStringList terms{
        QStringLiteral("ผิด"),
        QStringLiteral("พัง"),
        QStringLiteral("ทดสอบ"),
        QStringLiteral("ทดลอง"),
        QStringLiteral("หลักฐาน"),
        QStringLiteral("ถ้าไม่"),
        QStringLiteral("ล้มเหลว"),
        QStringLiteral("ไม่จริง"),
        QStringLiteral("วัด"),
        QStringLiteral("เทียบ"),
        QStringLiteral("ลอง"),
        QStringLiteral("เกณฑ์"),
        QStringLiteral("ต่ำกว่า"),
        QStringLiteral("เลิก"),
        QStringLiteral("wrong"),
        QStringLiteral("fail"),
        QStringLiteral("test"),
        QStringLiteral("evidence"),
        QStringLiteral("disprove"),
        QStringLiteral("measure"),
        QStringLiteral("compare"),
        QStringLiteral("experiment"),
        QStringLiteral("if not"),
        QStringLiteral("falsif"),
        QStringLiteral("refute"),
        QStringLiteral("kill"),
        QStringLiteral("threshold"),
        QStringLiteral("under "),
        QStringLiteral("below"),
        QStringLiteral("match"),
        QStringLiteral("try"),
        QStringLiteral("pilot"),
    };
    return terms;
}

// Thai names of AI tools, matched in the lower-cased text.
const QStringList& thaiToolWords()
{
    // Entries must be in lower case: namesTool() lowers the answer and searches it for them as
    // they stand, so one with Latin capitals would never match.
    static const QStringList terms{
        QStringLiteral("ai ตัว"),
        QStringLiteral("เอไอตัว"),
        QStringLiteral("แชทบอท"),
        QStringLiteral("แชตบอต"),
        QStringLiteral("บอท"),
        QStringLiteral("บอต"),
        QStringLiteral("เอเจนต์"),
        QStringLiteral("เอเจนท์"),
        QStringLiteral("เอเจ้นท์"),
    };
    return terms;
}

// Thai words of a question that asks for a number.
const QStringList& thaiMetricWords()
{
    // Searched for as plain substrings, so "กี่" alone covers "กี่คน" and "กี่ครั้ง".
    static const QStringList terms{
        QStringLiteral("ตัวเลข"),
        QStringLiteral("กี่"),
        QStringLiteral("วัดผล"),
    };
    return terms;
}

// Without UseUnicodePropertiesOption, \b, \s, \d and \w keep their ASCII
// meaning, which the patterns rely on.
QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression(pattern, options);
    // Compiles the pattern now and not at its first match, so the cost falls once, when the static
    // or cached expression is made.
    expression.optimize();
    return expression;
}

const QRegularExpression& digitsPattern()
{
    // Thai digits are listed by hand because \d would cover ASCII digits alone. One digit anywhere
    // is enough, as in "Q3".
    static const QRegularExpression pattern = compiled(QStringLiteral("[0-9๐-๙]"));
    return pattern;
}

// The lookbehind keeps "เรียบร้อย" (done) from counting as "ร้อย" (hundred); the
// lookahead wants a number word to end the text or to be followed by a blank
// or punctuation, another number word, or a unit or counter word.
const QRegularExpression& thaiNumberWordsPattern()
{
    // "สามคน" matches, since "สาม" is followed by the counter word "คน". "สัมพันธ์" doesn't: it
    // contains "พัน" (thousand), but the next letter, "ธ", starts none of the allowed followers.
    static const QRegularExpression pattern = compiled(
        QStringLiteral("(?<!เรียบ)(?:หนึ่ง|สอง|สาม|สี่|ห้า|หก|เจ็ด|แปด|เก้า|สิบ|ยี่สิบ|ร้อย|พัน|หมื่น|แสน|ล้าน|ครึ่ง)(?=$|[\\s,.;:!?)\\-]|หนึ่ง|สอง|สาม|สี่|ห้า|หก|เจ็ด|แปด|เก้า|สิบ|ยี่สิบ|ร้อย|พัน|หมื่น|แสน|ล้าน|คน|ครั้ง|วัน|ชั่วโมง|ชม|นาที|วินาที|สัปดาห์|อาทิตย์|เดือน|ปี|ใบ|ฉบับ|รอบ|บาท|ขั้น|ทอด|เท่า|ตัว|อัน|ราย|เรื่อง|หน้า|แห่ง|ชิ้น|งาน|เคส|ไฟล์|ข้อ|ทีม|แผนก|ที่|โมง|เปอร์เซ็นต์)"));
    return pattern;
}

const QRegularExpression& englishNumberWordsPattern()
{
    // Boundaries on both sides keep "ten" out of "often" and "one" out of "someone". Thai letters
    // aren't word characters under the ASCII rules, so an English word set directly against Thai
    // text still has its boundary.
    static const QRegularExpression pattern = compiled(
        QStringLiteral("\\b(one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|fifteen|twenty|thirty|forty|fifty|hundred|thousand|million|dozen|half|twice|once|percent)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& englishToolNamesPattern()
{
    // Plurals are spelled out because the closing \b rules out longer words: "agents" matches and
    // "agency" doesn't. The opening \b keeps "robot" from being taken for "bot".
    static const QRegularExpression pattern = compiled(
        QStringLiteral("\\b(chat\\s?gpt|gpt(-?\\d[\\w.]*)?|copilot|gemini|claude|bard|perplexity|midjourney|llama|grok|deepseek|openai|llm|ai agents?|agents?|chatbots?|bots?|n8n|zapier|power automate|rpa)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& englishMetricQuestionPattern()
{
    // Meant for the card's question, not the answer. "How many people wait?" matches through "how
    // many", while "measurement" doesn't match "measure".
    static const QRegularExpression pattern = compiled(
        QStringLiteral("\\b(how many|how much|how long|how often|how accurate|single number|that number|measure|metric|baseline|threshold|share of|monthly cost)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& latinTermPattern()
{
    // Needs a letter first and ASCII to the end, so "a lot" and "sign-off" pass. "%" fails on its
    // first character, as Thai terms do.
    static const QRegularExpression pattern = compiled(QStringLiteral("^[A-Za-z][\\x00-\\x7F]*$"));
    return pattern;
}

// An ASCII term matches at the start of a word, ignoring case, so that
// "eliminat" finds "eliminated" and "approv" finds "Approval"; any other term
// (Thai, "%") wherever it stands. The word patterns are made once per term and
// kept for the rest of the run.
bool matchesTerm(const QString& text, const QString& term)
{
    // Thai has no letter case and runs words together without blanks, which leaves no word start
    // to anchor on.
    if (!latinTermPattern().match(term).hasMatch())
        return text.contains(term);
    // Shared by all calls and changed without a lock, so matching must stay on one thread at a
    // time. The terms come from the fixed lists, so it stops growing once each ASCII entry has
    // been tried.
    static QHash<QString, QRegularExpression> cache;
    auto found = cache.find(term);
    // Escaping keeps a hyphen or blank in the term literal. No boundary is added at the end, so
    // "try" also finds "trying".
    if (found == cache.end())
        found = cache.insert(term, compiled(QStringLiteral("\\b") + QRegularExpression::escape(term),
                                            QRegularExpression::CaseInsensitiveOption));
    return found->match(text).hasMatch();
}

bool matchesAny(const QString& text, const QStringList& terms)
{
    for (const QString& term : terms) {
        if (matchesTerm(text, term))
            return true;
    }
    return false;
}

QString seePrinciple()
{
    // Shared by the no-number and vague-word gaps. The metric and exampleIo rows of the close-out
    // table hold the same sentence as their own literal, so an edit here doesn't reach them.
    return QStringLiteral("ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
}

QString quoted(const QString& term)
{
    return u'"' + term + u'"';
}

EvidenceGap noNumberGap()
{
    return {QStringLiteral("ยังไม่มีตัวเลขในคำตอบ"),
            QStringLiteral("เกิดบ่อยแค่ไหน? กี่คน? กี่ชั่วโมง? ครั้งล่าสุดคือเมื่อไหร่? ตัวเลขเดียวก็เปลี่ยนคำตอบสวย ๆ ให้เป็นหลักฐานได้"),
            seePrinciple()};
}

EvidenceGap toolNamedGap()
{
    return {QStringLiteral("คุณเขียนชื่อเครื่องมือ ไม่ใช่สิ่งที่มันทำ"),
            QStringLiteral("มันต้องทำอะไรให้ใคร? เขียนเป็นกริยา (อ่าน → จัดอันดับ → แจ้ง)"),
            QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — พูดความสามารถก่อน ค่อยเลือกเครื่องมือ")};
}

EvidenceGap noStepRemovedGap()
{
    return {QStringLiteral("ยังไม่มีขั้นตอนไหนหายไป"),
            QStringLiteral("ขั้นตอนไหนที่วันนี้ต้องทำ แต่ในโลกนี้หายไปหรือเปลี่ยนไป? ระบุหนึ่งขั้น"),
            QStringLiteral("เรามองสิ่งของและขั้นตอนตามที่มันถูกใช้อยู่ (functional fixedness) — ข้อจำกัดสุดโต่งบนการ์ดมีไว้ให้หลุดจากภาพเดิม")};
}

EvidenceGap noReviewerGap()
{
    // This gap and noFalsifierGap() carry no principle, so code that shows a gap must cope with
    // its absence.
    return {QStringLiteral("ยังไม่มีคนตรวจในคำตอบ"),
            QStringLiteral("ใครดูผลก่อนที่อะไรจะเกิดขึ้นจริง? ระบุคนและจุดอนุมัติ ไม่งั้นไอเดียยังไม่มี Failure Path"),
            std::nullopt};
}

EvidenceGap noFalsifierGap()
{
    return {QStringLiteral("ยังไม่มีสิ่งที่จะพิสูจน์ว่าคิดผิด"),
            QStringLiteral("อะไรจะบอกว่าสมมติฐานนี้ผิด และไปดูหลักฐานนั้นได้ที่ไหน ภายในสัปดาห์นี้?"),
            std::nullopt};
}

} // namespace

bool hasConcreteNumber(const QString& text)
{
    // The single-pattern tests run before the term list, which may try dozens of entries. "40
    // calls" is settled by the digits, "twice a week" by the English words and "yesterday" by the
    // list.
    return digitsPattern().match(text).hasMatch() || thaiNumberWordsPattern().match(text).hasMatch()
        || englishNumberWordsPattern().match(text).hasMatch() || matchesAny(text, frequencyTerms());
}

// Returns the list's spelling, not the writer's. For "Many calls, often late" the result is
// "often", because it precedes "many" in vagueTerms(), whatever their order in the answer.
std::optional<QString> vagueQuantifierIn(const QString& text)
{
    for (const QString& term : vagueTerms()) {
        if (matchesTerm(text, term))
            return term;
    }
    return std::nullopt;
}

EvidenceGap vagueGap(const QString& term)
{
    return {quoted(term) + QStringLiteral(" คือเท่าไหร่?"),
            quoted(term) + QStringLiteral(" คือเท่าไหร่? ยกตัวอย่างหนึ่งครั้งที่เกิดจริง — ครั้งล่าสุดคือเมื่อไหร่ และสัปดาห์ที่แล้วกี่ครั้ง?"),
            seePrinciple()};
}

bool asksForNumber(const QString& question)
{
    if (englishMetricQuestionPattern().match(question).hasMatch())
        return true;
    for (const QString& word : thaiMetricWords()) {
        if (question.contains(word))
            return true;
    }
    return false;
}

bool namesTool(const QString& text)
{
    if (englishToolNamesPattern().match(text).hasMatch())
        return true;
    // The Latin letters in some Thai terms need this: "AI ตัวนี้" becomes "ai ตัวนี้" and then
    // matches "ai ตัว".
    const QString lower = text.toLower();
    for (const QString& word : thaiToolWords()) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

// The order of the checks decides which gap the writer sees when several apply. On think, "The
// agents often reply" has both a vague word and a tool name, and the vague word is reported; the
// tool name comes up once "often" is gone or a number is added.
std::optional<EvidenceGap> evidenceGap(const QString& answer, DeckId deck, const QString& question)
{
    const QString text = answer.trimmed();
    // A blank answer gives no gap, so a caller can't take an empty result to mean that the card
    // was answered.
    if (text.isEmpty())
        return std::nullopt;
    // On build and prove the number check applies only when the card asks for one.
    const bool asks = (deck == DeckId::build || deck == DeckId::prove) && asksForNumber(question);
    const bool concrete = hasConcreteNumber(text);
    // Applies on all decks. A concrete number anywhere excuses a vague word, so "many people, 5
    // hours each" gets past this point.
    if (!concrete) {
        if (const auto term = vagueQuantifierIn(text))
            return vagueGap(*term);
    }
    // Catches answers with neither a number nor a vague word. On build, when the question says
    // "how many", "The manager looks at it" stops here although it names a reviewer; without such
    // a question it goes on and passes.
    if ((deck == DeckId::see || asks) && !concrete)
        return noNumberGap();
    // From here each check belongs to one deck. think fails on a match, while imagine, build and
    // prove fail on the lack of one.
    if (deck == DeckId::think && namesTool(text))
        return toolNamedGap();
    if (deck == DeckId::imagine && !matchesAny(text, removalTerms()))
        return noStepRemovedGap();
    if (deck == DeckId::build && !matchesAny(text, humanCheckTerms()))
        return noReviewerGap();
    if (deck == DeckId::prove && !matchesAny(text, falsificationTerms()))
        return noFalsifierGap();
    // A see answer with a number ends here, as that deck has no further check.
    return std::nullopt;
}

} // namespace qm
