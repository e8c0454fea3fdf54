/*
 * Turns a game view into a list of Markdown sections, appending line by line to one string. A
 * section is written only when the view holds something for it, so a view with nothing recorded
 * comes out as an empty string. Text written by members goes through the two escaping lambdas
 * before it reaches the output, while headings and fixed labels are added as they are.
 */
#include "features/multiplayer/flows/team_record_markdown.h"

#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/model/group_norms_order.h"

#include "qm/markdown_text.h"

namespace qm {

QString teamRecordMarkdown(const TeamGameView& view)
{
    QString out;
    const auto line = [&out](const QString& text) { out += text + u'\n'; };
    // Names and bodies are the members' own words: each stays inside its item.
    // A name and a note on one line are escaped as one text, so that markup
    // cannot open in the name and close in the note.
    const auto name = [&view](const QString& userId) { return markdownLine(view.nameFor(userId)); };
    const auto noted = [&view](const TeamNote& note, const QString& between) {
        return markdownLines(plainLine(view.nameFor(note.userId())) + between + note.body().trimmed(), 2);
    };
    if (!view.roles.isEmpty()) {
        line(QStringLiteral("## Roles"));
        for (TeamRole role : norms::kRoleOrder) {
            // A role nobody holds is left out, unlike a decision without votes, which is still
            // listed below.
            if (const std::optional<QString> holder = view.roles.holder(role))
                line(QStringLiteral("- ") + TeamRoleX::label(role) + QStringLiteral(": ") + name(*holder));
        }
        line({});
    }
    if (!view.finalCounts.empty()) {
        line(QStringLiteral("## Final vote"));
        for (Decision decision : norms::kDecisionOrder) {
            const auto found = view.finalCounts.find(wireName(decision));
            // The counts are keyed by wire name and may lack a decision: with votes for two of the
            // four, the list still has four lines, two of them ending in 0.
            const int count = found == view.finalCounts.end() ? 0 : found->second;
            line(QStringLiteral("- ") + wireName(decision).toUpper() + QStringLiteral(": ") + QString::number(count));
        }
        if (view.isFinalTie())
            line(QStringLiteral("- (tie — the team did not settle it)"));
        line({});
    }
    if (!view.minority.isEmpty()) {
        line(QStringLiteral("## Dissent recorded"));
        for (const TeamNote& note : view.minority)
            line(QStringLiteral("- ") + noted(note, QStringLiteral(": ")));
        line({});
    }
    if (!view.objections.isEmpty()) {
        line(QStringLiteral("## Objections to the close"));
        for (const TeamNote& note : view.objections)
            line(QStringLiteral("- ")
                 + noted(note, QStringLiteral(" (") + plainLine(note.targetId().value_or(QStringLiteral("close")))
                                   + QStringLiteral("): ")));
        line({});
    }
    if (!view.dissents.isEmpty()) {
        line(QStringLiteral("## Devil's advocate"));
        for (const TeamNote& note : view.dissents)
            line(QStringLiteral("- ") + noted(note, QStringLiteral(": ")));
        line({});
    }
    // Removes the empty line that closed the last section. The end > 0 test comes first because
    // at(-1) would be out of range when no section was written.
    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1).isSpace())
        --end;
    out.truncate(end);
    return out;
}

} // namespace qm
