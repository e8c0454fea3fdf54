/*
 * Builds the team's record once, in the constructor, as a column of captioned blocks read from the
 * game view. A block whose list is empty is skipped together with its caption, and the vote block
 * is skipped when no votes were counted. Nothing here listens for changes, so a changed view needs
 * a new widget.
 */
#include "features/multiplayer/widgets/team_record_section.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/multiplayer/widgets/dissent_card.h"
#include "features/multiplayer/widgets/group_norms_common.h"
#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/widgets/team_roles_strip.h"

namespace qm {

TeamRecordSection::TeamRecordSection(const TeamGameView& view, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("team_record"));
    auto* column = columnOf(this, 8);
    // The extra gap is added along with the caption, so a skipped block leaves no empty space
    // behind.
    const auto caption = [column](const QString& text) {
        column->addSpacing(8);
        column->addWidget(new KitText(text, TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    };
    const auto nameFor = [&view](const QString& userId) { return view.nameFor(userId); };

    if (!view.roles.isEmpty()) {
        caption(QStringLiteral("บทบาท (ROLES)"));
        column->addWidget(new TeamRolesStrip(view.roles, nameFor));
    }
    // The sum decides, not whether the map has entries: counts of 2, 0 and 1 give 3 and show the
    // tally, while entries that are all 0 hide it.
    int votes = 0;
    for (const auto& [decision, count] : view.finalCounts)
        votes += count;
    if (votes > 0) {
        caption(QStringLiteral("ผลโหวตสุดท้าย (FINAL VOTE)"));
        auto* tally = new QWidget;
        tally->setObjectName(QStringLiteral("team_record_tally"));
        auto* flow = new FlowLayout(tally, 16, 6);
        const QList<Decision> winners = view.winningDecisions();
        // Walking the fixed order instead of the map keeps the items in the same sequence each
        // time and shows a decision without an entry as 0. The map is keyed by wire name, hence
        // the conversion before the lookup.
        for (Decision decision : norms::kDecisionOrder) {
            const auto found = view.finalCounts.find(wireName(decision));
            const int count = found == view.finalCounts.end() ? 0 : found->second;
            auto* item = new KitText(wireName(decision).toUpper() + u' ' + QString::number(count), TextRoles::bodyMedium(),
                                     ColorRoles::ink());
            item->setObjectName(QStringLiteral("team_record_tally_") + wireName(decision));
            item->setSingleLine(true);
            // The winners come as a list, so more than one decision can be set in bold.
            if (winners.contains(decision))
                item->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
            flow->addWidget(item);
        }
        column->addWidget(tally);
    }
    if (!view.minority.isEmpty()) {
        caption(QStringLiteral("เสียงที่ไม่เห็นด้วย (DISSENT RECORDED)"));
        for (const TeamNote& note : view.minority)
            column->addWidget(new KitText(view.nameFor(note.userId()) + QStringLiteral(": ") + norms::quoted(note.body()),
                                          TextRoles::bodyMedium(), ColorRoles::ink()));
    }
    if (!view.objections.isEmpty()) {
        caption(QStringLiteral("ข้อแย้งตอนปิด (CLOSE OBJECTIONS)"));
        for (const TeamNote& note : view.objections) {
            // The brackets hold what the objection is aimed at. Without a target they read
            // "(close)".
            auto* line = new KitText(view.nameFor(note.userId()) + QStringLiteral(" (") +
                                         note.targetId().value_or(QStringLiteral("close")) + QStringLiteral("): ") +
                                         norms::quoted(note.body()),
                                     TextRoles::bodyMedium(), ColorRoles::ink());
            line->setObjectName(QStringLiteral("team_record_objection_") + note.id());
            column->addWidget(line);
        }
    }
    // The card is given the note's body as it is, whereas the minority and objection lines above
    // put it in quotes themselves.
    if (!view.dissents.isEmpty()) {
        caption(norms::devilsAdvocateCaption().toUpper());
        for (const TeamNote& note : view.dissents)
            column->addWidget(new DissentCard(view.nameFor(note.userId()), note.body(), std::nullopt));
    }
}

} // namespace qm
