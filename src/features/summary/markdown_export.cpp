/*
 * Builds the Markdown exports purely from the values passed in. Both canvas builders collect their
 * text in a MarkdownLines, append the block from growthMarkdown and finish with closing. Player
 * texts go through markdownLine where a single line is wanted, otherwise through markdownLines,
 * with 2 inside list items and 0 for body text. Each section ends with a blank line, which the
 * following heading or closing rule relies on.
 */
#include "features/summary/markdown_export.h"

#include "features/closeout/action_field.h"
#include "features/summary/canvas_block.h"
#include "features/summary/experiment_strip.h"
#include "features/summary/growth_plan_record.h"
#include "qm/date_utils.h"
#include "qm/markdown_text.h"

#include <QStringList>

namespace qm {

namespace {

// Every line ends with a line feed.
class MarkdownLines {
public:
    MarkdownLines& line(const QString& text = {})
    {
        m_text += text;
        m_text += QLatin1Char('\n');
        return *this;
    }
    // Adds no line feed: the block must already end its own lines, as the result of growthMarkdown
    // does.
    MarkdownLines& append(const QString& block)
    {
        m_text += block;
        return *this;
    }
    QString done() const { return m_text; }

private:
    QString m_text;
};

// Tests for an empty string only, not for a blank one, so the player's texts are converted before
// they get here.
QString orDash(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// The rule needs a blank line above it: placed directly under text, "---" would make that text a
// heading in Markdown.
void closing(MarkdownLines& md)
{
    md.line(QStringLiteral("---")).line(QStringLiteral("_Made with QUILLMERE_"));
}

} // namespace

QString growthMarkdown(const GrowthPlan& plan)
{
    // Without content there is no heading either, so the builders can append the result
    // unconditionally.
    if (plan.isEmpty())
        return {};
    MarkdownLines md;
    md.line(QStringLiteral("## ต่อยอดได้อะไรบ้าง")).line();
    if (plan.hasLine())
        md.line(QStringLiteral("- **ของฉัน:** ") + markdownLines(plan.line(), 2));
    for (const GrowthSuggestion& suggestion : plan.pinned()) {
        QString item = QStringLiteral("- **") + growthHorizonLabel(suggestion.horizon()) + QStringLiteral(":** ")
            + markdownLines(suggestion.text(), 2);
        // The mark is added after the text has been converted, so its underscores still work as
        // italics.
        if (suggestion.ai())
            item += QStringLiteral(" _(ข้อเสนอจาก AI)_");
        md.line(item);
    }
    md.line();
    return md.done();
}

QString buildCanvasMarkdown(const NextAction& action, const GrowthPlan& plan, const Opportunity& canvas,
                            const qm::Instant& now)
{
    MarkdownLines md;
    const QString problem = markdownLine(canvas.problem());
    // The dash belongs to the problem, so a canvas without one gets the bare title.
    md.line(problem.isEmpty() ? QStringLiteral("# AI Opportunity Canvas")
                              : QStringLiteral("# AI Opportunity Canvas — ") + problem)
        .line();
    for (const CanvasBlockContent& block : canvasBlocks(canvas, action)) {
        md.line(QStringLiteral("## ") + canvasBlockLabel(block.block())).line();
        // An empty block keeps its heading and shows its hint in italics, unlike the opportunity
        // export, which leaves empty fields out.
        if (block.isEmpty()) {
            md.line(QStringLiteral("_(ยังว่าง) ") + canvasBlockHint(block.block()) + QStringLiteral("_"));
        } else {
            // Each on one line, whatever breaks the text holds. The extra
            // lines are a list of their own: readers that let no list
            // interrupt a paragraph need the blank line before it.
            if (const QString text = markdownLine(block.text()); !text.isEmpty()) {
                md.line(text);
                if (!block.extraLines().isEmpty())
                    md.line();
            }
            // When the block has no text of its own, the list follows the heading, whose blank
            // line already separates it.
            for (const QString& extra : block.extraLines())
                md.line(QStringLiteral("- ") + markdownLine(extra));
        }
        md.line();
    }
    const ExperimentStrip strip = experimentStrip(action, now);
    // These four items are written whatever the action holds; a dash stands in for each empty
    // value.
    md.line(QStringLiteral("## ทดลองต่อไป"))
        .line()
        .line(QStringLiteral("- **การทดลอง:** ") + orDash(markdownLine(strip.experiment)))
        .line(QStringLiteral("- **คนรับผิดชอบ:** ") + orDash(markdownLine(strip.owner)))
        .line(QStringLiteral("- **ครบกำหนด:** ") + orDash(strip.due))
        .line(QStringLiteral("- **ความมั่นใจ:** ") + orDash(strip.confidence))
        .line();
    md.append(growthMarkdown(plan));
    closing(md);
    return md.done();
}

QString buildOpportunityMarkdown(const NextAction& action, const Opportunity& canvas, const qm::Instant& now,
                                 const OpportunityMarkdownOptions& options)
{
    MarkdownLines md;
    const QString problem = markdownLine(canvas.problem());
    md.line(QStringLiteral("# ")
            + (problem.isEmpty() ? QStringLiteral("AI OPPORTUNITY") : QStringLiteral("AI OPPORTUNITY — ") + problem))
        .line();
    if (options.session) {
        // "cards" for any count, one included.
        md.line(QStringLiteral("_") + formatDateTime(options.session->startedAt()) + QStringLiteral(" · ")
                + QString::number(options.session->cardIds().size()) + QStringLiteral(" cards_"))
            .line();
    }
    for (const CanvasField& field : canvas.canvasFields()) {
        const QString value = markdownLines(field.value, 0);
        // Tested after the conversion, so a field that comes out empty takes its heading with it.
        if (value.isEmpty())
            continue;
        md.line(QStringLiteral("## ") + field.label).line().line(value).line();
    }
    if (canvas.decision()) {
        md.line(QStringLiteral("## DECISION"))
            .line()
            .line(QStringLiteral("**") + valueName(*canvas.decision()).toUpper() + QStringLiteral("**"))
            .line();
    }
    if (!action.isEmpty()) {
        md.line(QStringLiteral("## NEXT ACTION")).line();
        for (const ActionFieldSpec& spec : actionFieldSpecs()) {
            // An empty label keeps a field out of this export.
            if (spec.markdownLabel.isEmpty())
                continue;
            // The due date is formatted from the date itself, because its form depends on now; the
            // other fields supply their own text. With no date the value is empty and the item is
            // dropped below.
            const QString value = spec.field == ActionField::dueDate
                                      ? (action.dueDate() ? formatDate(*action.dueDate(), now) : QString())
                                      : actionFieldText(spec.field, action.fields());
            const QString text = markdownLines(value, 2);
            if (!text.isEmpty())
                md.line(QStringLiteral("- **") + spec.markdownLabel + QStringLiteral(":** ") + text);
        }
        md.line();
    }
    // Collected before anything is written, so the heading appears only when at least one note
    // remains.
    QStringList notes;
    for (const Insight& insight : options.insights) {
        // A card id starting with two underscores marks a reserved record, such as "__growth__",
        // whose text is stored data and not a note on a card.
        if (insight.cardId().startsWith(QStringLiteral("__")))
            continue;
        const QString text = markdownLines(insight.text(), 2);
        if (!text.isEmpty())
            notes.append(text);
    }
    if (!notes.isEmpty()) {
        md.line(QStringLiteral("## WHAT I NOTICED")).line();
        for (const QString& note : notes)
            md.line(QStringLiteral("- ") + note);
        md.line();
    }
    // The same insights are read again, this time for the growth record skipped above. If there is
    // none, the plan is empty and nothing is appended.
    md.append(growthMarkdown(growthPlanFrom(options.insights)));
    closing(md);
    return md.done();
}

} // namespace qm
