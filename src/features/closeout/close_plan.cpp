/*
 * Works out how much of a close-out remains and fills in what it can from earlier writing. A blank
 * action field goes through pick, which tries the current value and then the answers to that
 * field's seed cards, judging both with the same fieldBlocker that decides which pages are shown.
 * Prompt inputs take a parallel path: promptInputSeeds proposes values, seedCanvasForPrompt
 * applies those that pass, and closeStepsLeft counts what is still missing afterwards. Results are
 * returned as new values; the action, canvas and answers passed in are not changed.
 */
#include "features/closeout/close_plan.h"

#include "features/closeout/next_action_record.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/text_measures.h"
#include "qm/date_utils.h"

#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <functional>

namespace qm {

namespace {

using Accept = std::function<bool(const QString&)>;

// List order is priority: seedFrom walks the cards in this order, so an answer to an earlier card
// beats one to a later card. Fields without a list get an empty one, which makes seedFrom return
// "". The lists are static, so the returned references stay valid.
const QStringList& seedCards(ActionField field)
{
    static const QStringList experiment{QStringLiteral("build_30"), QStringLiteral("build_12"), QStringLiteral("prove_03")};
    static const QStringList metric{QStringLiteral("build_13"), QStringLiteral("build_27"), QStringLiteral("think_15")};
    static const QStringList preMortem{QStringLiteral("prove_13"), QStringLiteral("prove_09"), QStringLiteral("prove_04")};
    static const QStringList aiRole{QStringLiteral("think_12"), QStringLiteral("think_13"), QStringLiteral("think_23"),
                                    QStringLiteral("build_05")};
    static const QStringList none;
    switch (field) {
    case ActionField::experiment: return experiment;
    case ActionField::metric: return metric;
    case ActionField::preMortem: return preMortem;
    case ActionField::aiRole: return aiRole;
    default: return none;
    }
}

const QStringList& dataSeedCards()
{
    static const QStringList cards{QStringLiteral("think_13"), QStringLiteral("build_11")};
    return cards;
}

// The prefill judges every value with the BUILD rules, which equal the TEST rules.
bool passes(ActionField field, const QString& value)
{
    // The probe holds only the value under test. That is enough because the rules for these four
    // fields each look at their own field alone; a rule that also read a second field would see it
    // empty here.
    NextAction::Fields probe;
    switch (field) {
    case ActionField::experiment: probe.experiment = value; break;
    case ActionField::metric: probe.metric = value; break;
    case ActionField::preMortem: probe.preMortem = value; break;
    default: probe.aiRole = value; field = ActionField::aiRole; break;
    }
    return !fieldBlocker(Decision::build, field, NextAction(probe));
}

// The first answer to the cards (in card order, then answer order) that the
// test accepts; else the first non-empty one; else "".
QString seedFrom(const QList<Answer>& answers, const QStringList& cardIds, const Accept& accept)
{
    // All candidates are gathered before any is tested, so that the first one is at hand as a
    // fallback. With cards build_30, build_12 and answers given to build_12 and then build_30, the
    // build_30 answer still comes first.
    QStringList candidates;
    for (const QString& cardId : cardIds) {
        for (const Answer& answer : answers) {
            if (answer.cardId() != cardId)
                continue;
            const QString content = answer.content().trimmed();
            if (!content.isEmpty())
                candidates.append(content);
        }
    }
    for (const QString& candidate : candidates) {
        if (accept(candidate))
            return candidate;
    }
    // The fallback has failed the test, so a caller that needs a passing value must check the
    // result again.
    return candidates.isEmpty() ? QString() : candidates.first();
}

// A current value that passes is kept, trimmed. One that fails gives way to any non-empty seed,
// even a seed that fails too, and is returned only when the seed cards have no answer.
QString pick(ActionField field, const QString& current, const QList<Answer>& answers)
{
    const QString trimmed = current.trimmed();
    if (!trimmed.isEmpty() && passes(field, trimmed))
        return trimmed;
    const QString seed =
        seedFrom(answers, seedCards(field), [field](const QString& value) { return passes(field, value); });
    return seed.isEmpty() ? trimmed : seed;
}

// A one-arrow example written on a build card; never the AI-role card.
QString exampleFromCards(const QList<Answer>& answers)
{
    static const QRegularExpression arrow(QStringLiteral("→|->|=>"));
    const QStringList& aiRoleCards = seedCards(ActionField::aiRole);
    for (const Answer& answer : answers) {
        // The AI-role list includes build_05, whose answer may be a verb chain; a two-step chain
        // has one arrow and could otherwise be taken for an input and output pair.
        if (!answer.cardId().startsWith(QStringLiteral("build_")) || aiRoleCards.contains(answer.cardId()))
            continue;
        const QString content = answer.content().trimmed();
        // Two pieces mean exactly one arrow: "a → b → c" splits into three and is passed over. The
        // length of 12 is tested here because exampleIoBlocker does not test it, while the
        // exampleIo rule for BUILD and TEST does.
        if (content.split(arrow).size() == 2 && visibleLength(content) >= 12 && !exampleIoBlocker(content))
            return content;
    }
    return {};
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QList<ActionField> closePages(std::optional<Decision> decision, const NextAction& action)
{
    const QList<ActionField> fields = actionFieldsFor(decision, false);
    if (!isBuildOrTest(decision))
        return fields;
    QList<ActionField> pages;
    for (ActionField field : fields) {
        if (field != ActionField::notes && fieldBlocker(decision, field, action))
            pages.append(field);
    }
    return pages;
}

// Only blank fields get an entry in changes, and copyWith carries over the rest. A field of spaces
// with nothing to fill it becomes empty, since pick and exampleFromCards then give "". A filled
// value may still fail its rule, in which case closePages keeps its page for BUILD and TEST.
NextAction prefillCloseAction(const NextAction& action, const QList<Answer>& answers,
                              const std::optional<Opportunity>& canvas, std::optional<Decision> decision,
                              const QString& proposedOwner, const qm::Instant& now)
{
    NextAction::Changes changes;
    if (blank(action.experiment()))
        changes.experiment = pick(ActionField::experiment, QString(), answers);
    if (blank(action.metric()))
        changes.metric = pick(ActionField::metric, canvas ? canvas->successMetric() : QString(), answers);
    if (blank(action.preMortem()))
        changes.preMortem = pick(ActionField::preMortem, QString(), answers);
    if (blank(action.aiRole()))
        changes.aiRole = pick(ActionField::aiRole, canvas ? canvas->aiRole() : QString(), answers);
    if (blank(action.exampleIo()))
        changes.exampleIo = exampleFromCards(answers);
    if (blank(action.owner())) {
        const QString owner = proposedOwner.trimmed();
        changes.owner = owner.isEmpty() ? defaultOwner : owner;
    }
    // For PARK, KILL or no decision the default is none, which copyWith takes as no change, so the
    // date stays unset.
    if (!action.dueDate())
        changes.dueDate = defaultDueDate(decision, now);
    return action.copyWith(changes);
}

// An empty optional equals neither decision, so no separate check is needed. The days are added
// before the time of day is dropped: a TEST closed on 3 March at 15:40 is due on 10 March at
// 00:00.
std::optional<qm::Instant> defaultDueDate(std::optional<Decision> decision, const qm::Instant& now)
{
    if (decision == Decision::test)
        return dateOnly(now + std::chrono::days(7));
    if (decision == Decision::build)
        return dateOnly(now + std::chrono::days(14));
    return std::nullopt;
}

QString lastCommittedOwner(const QList<Insight>& insights, const QString& sessionId)
{
    const Insight* newest = nullptr;
    QString owner;
    for (const Insight& insight : insights) {
        if (insight.cardId() != NextActionCodec::marker || insight.sessionId() == sessionId)
            continue;
        // NextActionCodec::decode has no path that returns an empty optional, which the
        // dereference relies on.
        const QString candidate = NextActionCodec::decode(insight)->owner().trimmed();
        // Skipped before the dates are compared, so a newer action without an owner does not hide
        // an older one that names somebody.
        if (candidate.isEmpty())
            continue;
        // The comparison is strict: of two records with the same time, the one earlier in the list
        // wins.
        if (!newest || newest->createdAt() < insight.createdAt()) {
            newest = &insight;
            owner = candidate;
        }
    }
    return owner;
}

QList<PromptInputSeed> promptInputSeeds(const Opportunity& canvas, const NextAction& action,
                                        const QList<Answer>& answers, const QString& problem)
{
    QList<PromptInputSeed> seeds;
    for (PromptInput input : allValues<PromptInput>()) {
        // An input that already passes gets no proposal, so applying the seeds cannot replace a
        // value that is good enough.
        if (!promptInputBlocker(input, promptInputValue(canvas, input)))
            continue;
        QString proposal;
        switch (input) {
        case PromptInput::problem:
            proposal = problem.trimmed();
            break;
        case PromptInput::aiRole:
            proposal = action.aiRole().trimmed();
            break;
        case PromptInput::data:
            proposal = seedFrom(answers, dataSeedCards(),
                                [](const QString& value) { return !promptInputBlocker(PromptInput::data, value); });
            break;
        // The pre-mortem test matters because the fixed prefix alone would count as a non-empty
        // proposal.
        case PromptInput::risk:
            // A risk the player wrote, however short, is never overwritten by a proposal.
            if (blank(canvas.risk()) && !blank(action.preMortem()))
                proposal = QStringLiteral("ห้ามปล่อยให้เกิดโดยไม่มีคนเห็น: ") + action.preMortem().trimmed();
            break;
        case PromptInput::successMetric:
            proposal = action.metric().trimmed();
            break;
        }
        if (!proposal.isEmpty())
            seeds.append({input, proposal});
    }
    return seeds;
}

Opportunity seedCanvasForPrompt(const Opportunity& canvas, const NextAction& action, const QList<Answer>& answers,
                                const QString& problem)
{
    Opportunity seeded = canvas;
    // The proposals are worked out once from the original canvas, then laid one by one over the
    // copy. The check is needed because a proposal may fail, for example the fallback of seedFrom
    // for the data input.
    for (const PromptInputSeed& seed : promptInputSeeds(canvas, action, answers, problem)) {
        if (!promptInputBlocker(seed.input, seed.value))
            seeded = seeded.withField(valueName(seed.input), seed.value);
    }
    return seeded;
}

// A TEST with two blocked fields, no bridge line and one prompt input missing after seeding gives
// 2 + 1 + 1 = 4. Without a decision only the bridge line can count, because notes never block.
int closeStepsLeft(const NextAction& action, const QList<Answer>& answers, const std::optional<Opportunity>& canvas,
                   std::optional<Decision> decision, bool hasAssumptions, bool hasBridgeLine,
                   const QString& problem)
{
    int steps = 0;
    for (ActionField field : actionFieldsFor(decision, hasAssumptions)) {
        if (fieldBlocker(decision, field, action))
            ++steps;
    }
    if (!hasBridgeLine)
        ++steps;
    // Counted on the seeded canvas, so an input that can be filled from existing writing costs no
    // step.
    if (isBuildOrTest(decision) && canvas)
        steps += int(missingPromptInputs(seedCanvasForPrompt(*canvas, action, answers, problem)).size());
    return steps;
}

} // namespace qm
