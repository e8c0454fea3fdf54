/*
 * Keeps one session's growth plan in notifier state and turns each user action into a state change
 * followed by a save. build seeds the state from the stored plan; afterwards the actions work out
 * a new plan, publish it through change and await store. submitLine runs on into fetchPaths, so
 * one accepted line leads to two saves: first the line, then the plan with its paths. Code that
 * touches the state after a co_await checks mounted() first, since the notifier may be gone by
 * then.
 */
#include "features/summary/growth_plan_editor.h"

#include "data/providers/local_data_providers.h"
#include "features/summary/summary_providers.h"
#include "features/summary/summary_store.h"

#include <memory>

namespace qm {

GrowthPlanEditor::GrowthPlanEditor(QString sessionId) : m_sessionId(std::move(sessionId)) {}

GrowthPlanEditState GrowthPlanEditor::build(qm::Ref& ref)
{
    // The first build starts from an empty state; a rebuild carries over the plan, the error and
    // the fetching flag.
    GrowthPlanEditState s = m_built ? state() : GrowthPlanEditState();
    m_built = true;
    // Taken once: later values of the stored plan are not watched, so an
    // edit here is never replaced by a read of the store.
    if (!s.plan) {
        const auto stored = ref.watch(growthPlanProvider(m_sessionId));
        if (const GrowthPlan* value = stored.valueOrNull())
            s.plan = *value;
    }
    return s;
}

void GrowthPlanEditor::change(const std::function<void(GrowthPlanEditState&)>& edit)
{
    GrowthPlanEditState s = state();
    edit(s);
    setState(std::move(s));
}

QCoro::Task<> GrowthPlanEditor::store(GrowthPlan plan)
{
    // The shared pointers stay in the coroutine frame, so the objects passed by reference below
    // outlive the await. The callers hold keepAlive for this editor meanwhile.
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    const std::shared_ptr<const qm::Clock> clock = ref().read(clockProvider);
    co_await saveGrowthPlan(*repository, m_sessionId, std::move(plan), *clock);
}

void GrowthPlanEditor::editLine()
{
    change([](GrowthPlanEditState& s) { s.lineError.reset(); });
}

QCoro::Task<> GrowthPlanEditor::submitLine(QString typed, GrowthPathLoader loadPaths)
{
    auto self = keepAlive(this);
    if (std::optional<QString> message = growthLineBlocker(typed)) {
        change([&message](GrowthPlanEditState& s) { s.lineError = std::move(message); });
        co_return;
    }
    // Kept as an optional, so a failed save can also go back to holding no plan at all.
    const std::optional<GrowthPlan> before = state().plan;
    const GrowthPlan next = state().shown().copyWith(typed.trimmed());
    change([&next](GrowthPlanEditState& s) {
        s.plan = next;
        s.lineError.reset();
        // Set before the save, so loading shows without a gap until fetchPaths takes over.
        s.fetching = true;
    });
    try {
        co_await store(next);
    } catch (...) {
        if (mounted()) {
            change([&before](GrowthPlanEditState& s) {
                s.plan = before;
                s.fetching = false;
            });
        }
        throw;
    }
    if (!mounted())
        co_return;
    co_await fetchPaths(std::move(loadPaths));
}

QCoro::Task<> GrowthPlanEditor::fetchPaths(GrowthPathLoader loadPaths)
{
    auto self = keepAlive(this);
    const GrowthPlan asked = state().shown();
    change([](GrowthPlanEditState& s) { s.fetching = true; });
    const QString line = asked.line();
    QList<GrowthSuggestion> paths;
    try {
        paths = co_await loadPaths(line);
    } catch (...) {
        if (mounted())
            change([](GrowthPlanEditState& s) { s.fetching = false; });
        throw;
    }
    if (!mounted())
        co_return;
    // Built on the plan held now rather than on asked, so a pin toggled during the load survives.
    // The nullopt leaves the line unchanged.
    const GrowthPlan listed = state().plan.value_or(asked).copyWith(std::nullopt, paths);
    change([&listed](GrowthPlanEditState& s) {
        s.plan = listed;
        s.fetching = false;
    });
    // The paths are already shown and fetching is off, so a failed save reaches the caller without
    // undoing either.
    co_await store(listed);
}

QCoro::Task<> GrowthPlanEditor::togglePin(GrowthSuggestion suggestion)
{
    auto self = keepAlive(this);
    const std::optional<GrowthPlan> held = state().plan;
    if (!held)
        co_return;
    const GrowthPlan toggled = held->togglePin(suggestion);
    change([&toggled](GrowthPlanEditState& s) { s.plan = toggled; });
    co_await store(toggled);
}

const qm::NotifierProviderFamily<GrowthPlanEditor, QString> growthPlanEditorProvider(
    {.name = "growthPlanEditorProvider", .autoDispose = true});

} // namespace qm
