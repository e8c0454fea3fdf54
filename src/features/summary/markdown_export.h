#pragma once
// Markdown exports of a decided session, its opportunity canvas and its growth
// plan, for the clipboard and the share sheet. Every export is total: missing
// values have their empty form and nothing touches the store. The player's
// texts go in through markdownLine and markdownLines, so that pasted into
// another tool they stay inside the places the export gives them.

#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/closeout/next_action.h"
#include "features/summary/growth_plan.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The pinned suggestions and the player's own line; "" for an empty plan.
QString growthMarkdown(const GrowthPlan& plan);

// The nine canvas blocks, the experiment strip and the growth plan. now
// decides whether the due date carries its year.
QString buildCanvasMarkdown(const NextAction& action, const GrowthPlan& plan, const Opportunity& canvas,
                            const qm::Instant& now);

struct OpportunityMarkdownOptions {
    // The session's insights: its card notes and its growth plan come from them.
    QList<Insight> insights;
    // Adds the line with the start time and the number of cards.
    std::optional<SoloSession> session;
};

// The twelve canvas fields, the decision, the next action, the notes and the
// growth plan of a session. now decides whether the due date carries its year.
QString buildOpportunityMarkdown(const NextAction& action, const Opportunity& canvas, const qm::Instant& now,
                                 const OpportunityMarkdownOptions& options = {});

} // namespace qm
