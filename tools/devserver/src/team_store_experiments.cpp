// TeamStore: team experiments on a session's canvas, their outcomes and the
// check-ins that fall due.

#include "team_store.h"

#include "team_store_rules.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace devserver {

using namespace detail;

namespace {

// Saves a team's plan as an experiment on a session's opportunity, lets its owner record how it
// went, and lists the ones whose day has come. Saving also marks the team close as closed and
// completes a session that has not finished. Recording an outcome stamps outcomeAt, and that stamp
// is what takes an experiment off the list of due check-ins. The experiments of every session
// share one vector in the order saved, and input is checked before any of it changes.
void checkDay(const std::optional<QString>& day, const char* field)
{
    if (day && !isDay(*day))
        throw ApiFailure(422, QStringLiteral("%1 must be a day written YYYY-MM-DD").arg(QLatin1String(field)));
}

// An absent value passes, but a value that is present is looked up even when it is empty. The
// refusal lists the accepted names from the same array, so the message follows the array when it
// changes.
template <std::size_t N>
void checkOneOf(const std::optional<QString>& value, const std::array<QString, N>& names, const char* field)
{
    if (value && !contains(names, *value)) {
        QStringList list(names.begin(), names.end());
        throw ApiFailure(422, QStringLiteral("%1 must be one of %2").arg(QLatin1String(field), list.join(QStringLiteral(", "))));
    }
}

// The experiment's owner: the member named as owner, else whoever saved it.
const QString& ownerIdOf(const ExperimentInput& input, const QString& createdBy)
{
    // The result refers to one of the two arguments, so both must outlive it.
    return input.ownerId ? *input.ownerId : createdBy;
}

} // namespace

// The reference points into m_experiments. The push_back in saveExperiment can move the elements,
// so don't hold the result across a save.
const TeamStore::Experiment& TeamStore::experimentOf(const QString& experimentId) const
{
    const auto found = std::find_if(m_experiments.begin(), m_experiments.end(),
                                    [&](const Experiment& e) { return e.id == experimentId; });
    if (found == m_experiments.end())
        throw ApiFailure(404, QStringLiteral("experiment not found"));
    return *found;
}

// Each call appends a new experiment with its own id; saving again for the same opportunity
// replaces nothing.
Json TeamStore::saveExperiment(const Account& caller, const QString& opportunityId, const ExperimentInput& input)
{
    const auto found = m_sessionIdsByOpportunity.find(opportunityId);
    if (found == m_sessionIdsByOpportunity.end())
        throw ApiFailure(404, QStringLiteral("opportunity not found"));
    Session& session = sessionOf(found->second);
    requireSessionMember(session, caller);
    if (!contains(kDecisions, input.decision))
        throw ApiFailure(422, QStringLiteral("decision must be one of build, test, park, kill"));
    checkDay(input.dueDate, "due_date");
    checkDay(input.reopenOn, "reopen_on");
    // Both ends are allowed: 0 and 100 pass, -1 and 101 are refused, and an absent confidence is
    // left absent.
    if (input.confidence && (*input.confidence < 0 || *input.confidence > 100))
        throw ApiFailure(422, QStringLiteral("confidence must be between 0 and 100"));
    // The basis is a plain string, so empty stands for not given and has to skip the lookup.
    if (!input.basis.isEmpty())
        checkOneOf(std::optional<QString>(input.basis), kBases, "basis");
    // Membership is checked only here. postOutcome later compares ids alone, so a named owner who
    // has since left the room can still record the outcome.
    if (input.ownerId && !memberOf(roomOf(session.roomId), *input.ownerId))
        throw ApiFailure(422, QStringLiteral("owner_id must name a member of this session"));
    using Field = std::pair<const QString*, const char*>;
    for (const auto& [text, field] : std::initializer_list<Field>{{&input.title, "title"}, {&input.ownerName, "owner_name"},
                                      {&input.metric, "metric"}, {&input.notes, "notes"}, {&input.reason, "reason"},
                                      {&input.preMortem, "pre_mortem"}, {&input.aiRole, "ai_role"},
                                      {&input.exampleIo, "example_io"}, {&input.counterArgument, "counter_argument"}})
        checkLength(*text, kMaxTextLength, field);
    // Comes after the field checks, so a member who may not write the close still gets a 422 first
    // when a field is bad.
    requireCloseWriter(session, caller, QStringLiteral("save the team's experiment"));

    Experiment experiment;
    experiment.id = newId();
    experiment.opportunityId = opportunityId;
    experiment.sessionId = session.id;
    experiment.createdBy = caller.id;
    experiment.input = input;
    experiment.createdAt = now();
    m_experiments.push_back(experiment);
    // Saving the plan ends the team close, and with it the session.
    Close& close = session.close ? *session.close : session.close.emplace(Close{});
    // The first save fixes the closing time; later saves neither move it nor announce the close
    // again.
    if (!close.closedAt) {
        close.closedAt = now();
        publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "close"}});
    }
    if (!session.finishedAt)
        complete(session);
    publishSession(session, "experiments", "insert",
                   Json{{"id", s(experiment.id)}, {"opportunity_id", s(opportunityId)}});
    return experimentJson(experiment);
}

Json TeamStore::experiments(const Account& caller, const QString& opportunityId) const
{
    const auto found = m_sessionIdsByOpportunity.find(opportunityId);
    if (found == m_sessionIdsByOpportunity.end())
        throw ApiFailure(404, QStringLiteral("opportunity not found"));
    requireSessionMember(sessionOf(found->second), caller);
    Json list = Json::array();
    for (const Experiment& experiment : m_experiments) {
        if (experiment.opportunityId == opportunityId)
            list.push_back(experimentJson(experiment));
    }
    return list;
}

Json TeamStore::postOutcome(const Account& caller, const QString& experimentId, const OutcomeInput& input)
{
    // experimentOf only hands out a const reference. The cast is valid because the element lives
    // in this object's own non-const vector and this method is non-const.
    Experiment& experiment = const_cast<Experiment&>(experimentOf(experimentId));
    if (ownerIdOf(experiment.input, experiment.createdBy) != caller.id)
        throw ApiFailure(403, QStringLiteral("only the experiment's owner can record its outcome"));
    checkOneOf(input.outcome, kOutcomes, "outcome");
    checkOneOf(input.preMortemVerdict, kPreMortemVerdicts, "pre_mortem_verdict");
    checkOneOf(input.counterVerdict, kCounterVerdicts, "counter_verdict");
    // Only a parked idea is looked at again without an outcome.
    const bool parked = experiment.input.decision == QLatin1String("park");
    if (!input.outcome && !parked)
        throw ApiFailure(422, QStringLiteral("missing field \"outcome\" (worked, didnt or unclear)"));
    if (input.counterVerdict && !parked)
        throw ApiFailure(422, QStringLiteral("counter_verdict is only for a parked idea"));
    const QString note = input.note.trimmed();
    checkLength(note, kMaxTextLength, "note");

    // The outcome and the verdicts keep their earlier values when not sent, but the note is always
    // replaced. A parked idea with outcome "worked" that is looked at again with neither outcome
    // nor note stays "worked" and loses its old note.
    if (input.outcome)
        experiment.outcome = input.outcome;
    experiment.outcomeNote = note;
    if (input.preMortemVerdict)
        experiment.preMortemVerdict = input.preMortemVerdict;
    if (input.counterVerdict)
        experiment.counterVerdict = input.counterVerdict;
    // Stamped even when no outcome was sent, so one look at a parked idea is enough to end its
    // reminder.
    experiment.outcomeAt = now();
    publishSession(sessionOf(experiment.sessionId), "experiments", "update",
                   Json{{"id", s(experiment.id)}, {"opportunity_id", s(experiment.opportunityId)}});
    return experimentJson(experiment);
}

Json TeamStore::dueCheckIns(const Account& caller) const
{
    // Due: the caller's own, not yet checked in, on or after its day (the
    // look-again day of a parked idea, else the due date) by the server's
    // UTC calendar. An experiment without that day never falls due.
    const QString today = dayOf(now());
    std::vector<std::pair<QString, const Experiment*>> due;
    for (const Experiment& experiment : m_experiments) {
        if (ownerIdOf(experiment.input, experiment.createdBy) != caller.id || experiment.outcomeAt)
            continue;
        // A parked idea without a look-again day does not fall back to its due date.
        const auto& day = experiment.input.decision == QLatin1String("park") ? experiment.input.reopenOn
                                                                              : experiment.input.dueDate;
        // Comparing text gives calendar order because the days are zero-padded with the year
        // first: "2025-03-09" sorts before "2025-03-10", and a day equal to today counts as due.
        if (day && *day <= today)
            due.emplace_back(*day, &experiment);
    }
    // Earliest day first; the stable sort keeps experiments of the same day in the order they were
    // saved.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json list = Json::array();
    for (const auto& [day, experiment] : due)
        list.push_back(experimentJson(*experiment));
    return Json{{"check_ins", list}};
}

} // namespace devserver
