/*
 * Turns an opportunity canvas and a next action into the list of blocks to display, and supplies
 * the key, label and hint for each block kind. canvasBlocks() does the merging: canvas text comes
 * first, the action fills in for the AI role and the metric, and the solution and pre-mortem
 * become extra lines. A new block kind needs a case in the label, hint and merge switches.
 */
#include "features/summary/canvas_block.h"

namespace qm {

namespace {

// Blankness is judged after trimming, but the chosen string is returned as it came: "  " and
// "Summarise" give "Summarise". If both are blank the second is returned.
QString orWhenBlank(const QString& first, const QString& second)
{
    return first.trimmed().isEmpty() ? second : first;
}

} // namespace

// Other blocks use the enumerator's own name as their key, so renaming an enumerator changes the
// key too; the metric block is the exception.
QString canvasBlockFieldKey(CanvasBlock block)
{
    switch (block) {
    case CanvasBlock::metric: return QStringLiteral("successMetric");
    default: return valueName(block);
    }
}

QString canvasBlockLabel(CanvasBlock block)
{
    switch (block) {
    case CanvasBlock::problem: return QStringLiteral("โจทย์");
    case CanvasBlock::user: return QStringLiteral("ผู้ใช้");
    case CanvasBlock::currentWorkflow: return QStringLiteral("ขั้นตอนเดิม / ต้นทุน");
    case CanvasBlock::aiRole: return QStringLiteral("AI ทำอะไร");
    case CanvasBlock::humanRole: return QStringLiteral("คนทำอะไร");
    case CanvasBlock::data: return QStringLiteral("ข้อมูล");
    case CanvasBlock::value: return QStringLiteral("คุณค่า");
    case CanvasBlock::metric: return QStringLiteral("ตัวชี้วัด");
    case CanvasBlock::risk: return QStringLiteral("ความเสี่ยง");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new one is not handled.
    return {};
}

QString canvasBlockHint(CanvasBlock block)
{
    switch (block) {
    case CanvasBlock::problem: return QStringLiteral("ปัญหาที่อยากแก้คืออะไร ในหนึ่งประโยค?");
    case CanvasBlock::user: return QStringLiteral("ใครเจอปัญหานี้บ่อยที่สุด?");
    case CanvasBlock::currentWorkflow: return QStringLiteral("ตอนนี้งานนี้ทำกันยังไง และเสียเวลาหรือเงินไปเท่าไหร่?");
    case CanvasBlock::aiRole: return QStringLiteral("AI ทำอะไร — เขียนเป็นคำกริยา เช่น อ่าน → สรุป → เตือน");
    case CanvasBlock::humanRole: return QStringLiteral("คนยังต้องตรวจ ตัดสินใจ หรือแก้ตรงไหน?");
    case CanvasBlock::data: return QStringLiteral("AI ต้องเห็นข้อมูลอะไรถึงจะทำงานได้?");
    case CanvasBlock::value: return QStringLiteral("ถ้าได้ผล ใครได้อะไร และคุ้มแค่ไหน?");
    case CanvasBlock::metric: return QStringLiteral("ตัวเลขไหนบอกว่ามันได้ผล?");
    case CanvasBlock::risk: return QStringLiteral("ถ้าพลาด อะไรจะพัง และใครเจ็บ?");
    }
    return {};
}

CanvasBlockContent::CanvasBlockContent(CanvasBlock block, const QString& text, QStringList extraLines)
    : m_block(block)
    , m_text(text.trimmed())
    , m_extraLines(std::move(extraLines))
{
}

QList<CanvasBlockContent> canvasBlocks(const Opportunity& canvas, const NextAction& action)
{
    QList<CanvasBlockContent> blocks;
    // The enumeration's order decides the order of the blocks, not the order of the cases below. A
    // block with blank text is still added, so its place is kept.
    for (CanvasBlock block : allValues<CanvasBlock>()) {
        switch (block) {
        case CanvasBlock::problem: blocks.append({block, canvas.problem(), {}}); break;
        case CanvasBlock::user: blocks.append({block, canvas.user(), {}}); break;
        case CanvasBlock::currentWorkflow: blocks.append({block, canvas.currentWorkflow(), {}}); break;
        case CanvasBlock::humanRole: blocks.append({block, canvas.humanRole(), {}}); break;
        case CanvasBlock::data: blocks.append({block, canvas.data(), {}}); break;
        case CanvasBlock::value: blocks.append({block, canvas.value(), {}}); break;
        case CanvasBlock::aiRole: {
            QStringList extra;
            const QString solution = canvas.solution().trimmed();
            if (!solution.isEmpty())
                extra.append(QStringLiteral("ทางแก้: ") + solution);
            // The solution line does not depend on the role: it is added even when the role text
            // comes from the action.
            blocks.append({block, orWhenBlank(canvas.aiRole(), action.aiRole()), extra});
            break;
        }
        case CanvasBlock::metric:
            blocks.append({block, orWhenBlank(canvas.successMetric(), action.metric()), {}});
            break;
        case CanvasBlock::risk: {
            QStringList extra;
            const QString preMortem = action.preMortem().trimmed();
            // The risk may already quote the pre-mortem; the check is on the untrimmed, case-sensitive text.
            if (!preMortem.isEmpty() && !canvas.risk().contains(preMortem))
                extra.append(QStringLiteral("Pre-mortem: ") + preMortem);
            // The risk text itself has no fallback: a blank risk with a pre-mortem gives a block
            // with empty text and one extra line.
            blocks.append({block, canvas.risk(), extra});
            break;
        }
        }
    }
    return blocks;
}

} // namespace qm
