/*
 * Derives what the close-out shows from the watched records and the player's working copy. Nothing
 * is cached: each call works from the state as it stands, so a replaced state needs no refresh.
 * Records without a value read as empty lists, and a canvas without one reads as no decision.
 */
#include "features/solo/controller/close_out_state.h"

#include "features/closeout/check_in.h"
#include "features/closeout/next_action_rules.h"

namespace qm {

QString valueName(CloseOutStep step)
{
    switch (step) {
    case CloseOutStep::decision: return QStringLiteral("decision");
    case CloseOutStep::nextAction: return QStringLiteral("nextAction");
    case CloseOutStep::plan: return QStringLiteral("plan");
    case CloseOutStep::bridge: return QStringLiteral("bridge");
    case CloseOutStep::summary: return QStringLiteral("summary");
    }
    return {};
}

namespace {

template <typename T>
const QList<T>& listOf(const qm::AsyncValue<QList<T>>& read)
{
    // Shared by the reads without a value, so that a reference can be returned; otherwise the
    // reference points into the state and lives no longer than it.
    static const QList<T> none;
    const QList<T>* value = read.valueOrNull();
    return value ? *value : none;
}

} // namespace

const QList<Answer>& CloseOutState::answers() const
{
    return listOf(answerRecords);
}

const QList<Insight>& CloseOutState::insights() const
{
    return listOf(insightRecords);
}

QString CloseOutState::text(ActionField field) const
{
    return texts.value(field);
}

NextAction CloseOutState::currentAction() const
{
    NextAction::Fields f;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        // Just the text pages are copied through their member pointer; the date, confidence, basis
        // and killedBy are set by hand below.
        if (spec.kind == ActionPageKind::text)
            f.*spec.text = text(spec.field);
    }
    f.dueDate = dueDate;
    f.confidence = confidence;
    f.basis = basis;
    f.killedBy = killedBy;
    return NextAction(std::move(f));
}

std::optional<Opportunity> CloseOutState::opportunity() const
{
    if (const Opportunity* value = canvas.valueOrNull())
        return *value;
    return std::nullopt;
}

std::optional<Decision> CloseOutState::decision() const
{
    const Opportunity* value = canvas.valueOrNull();
    return value ? value->decision() : std::nullopt;
}

QList<Answer> CloseOutState::assumptions() const
{
    return taggedAssumptions(answers());
}

QList<ActionField> CloseOutState::fields(std::optional<Decision> decided) const
{
    return actionFieldsFor(decided, !assumptions().isEmpty());
}

QList<ActionField> CloseOutState::pages() const
{
    const std::optional<Decision> decided = decision();
    // BUILD and TEST take the list kept in the state; other decisions compute theirs on each call,
    // so tagging an assumption can change it.
    return isBuildOrTest(decided) ? buildPages : fields(decided);
}

QList<PromptInput> CloseOutState::missingInputs() const
{
    const Opportunity* value = canvas.valueOrNull();
    if (!value || !isBuildOrTest(value->decision()))
        return {};
    return missingPromptInputs(*value);
}

QList<PromptInputSeed> CloseOutState::promptSeeds(const Opportunity& opportunity) const
{
    const QString problem = session ? session->problem() : QString();
    QList<PromptInputSeed> kept;
    for (const PromptInputSeed& seed : promptInputSeeds(opportunity, currentAction(), answers(), problem)) {
        // A blocker message means the proposal would fail the input's own check, so it is left
        // out.
        if (!promptInputBlocker(seed.input, seed.value))
            kept.push_back(seed);
    }
    return kept;
}

} // namespace qm
