#pragma once
// The nine blocks of the opportunity canvas of a decided session. Blank canvas
// fields fall back to what the next action already says.

#include "domain/models/enum_names.h"
#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

// Declared order is the order on the canvas. The canvas has no block for the
// AI opportunity, the solution or the MVP; the solution is an extra line of
// the AI block.
enum class CanvasBlock { problem, user, currentWorkflow, aiRole, humanRole, data, value, metric, risk };

template <>
struct EnumNames<CanvasBlock> {
    static constexpr std::string_view typeName = "CanvasBlock";
    static constexpr std::array<EnumEntry<CanvasBlock>, 9> entries{{
        {CanvasBlock::problem, "problem"},
        {CanvasBlock::user, "user"},
        {CanvasBlock::currentWorkflow, "currentWorkflow"},
        {CanvasBlock::aiRole, "aiRole"},
        {CanvasBlock::humanRole, "humanRole"},
        {CanvasBlock::data, "data"},
        {CanvasBlock::value, "value"},
        {CanvasBlock::metric, "metric"},
        {CanvasBlock::risk, "risk"},
    }};
};

// The Opportunity field key the block shows, such as "successMetric".
QString canvasBlockFieldKey(CanvasBlock block);
// The block's heading, such as "โจทย์".
QString canvasBlockLabel(CanvasBlock block);
// What the block shows while it is empty.
QString canvasBlockHint(CanvasBlock block);

class CanvasBlockContent {
public:
    CanvasBlockContent(CanvasBlock block, const QString& text, QStringList extraLines);

    CanvasBlock block() const { return m_block; }
    // Trimmed; "" when empty.
    const QString& text() const { return m_text; }
    // At most one line.
    const QStringList& extraLines() const { return m_extraLines; }
    bool isEmpty() const { return m_text.trimmed().isEmpty() && m_extraLines.isEmpty(); }

    bool operator==(const CanvasBlockContent&) const = default;

private:
    CanvasBlock m_block;
    QString m_text;
    QStringList m_extraLines;
};

// The nine blocks in CanvasBlock order.
QList<CanvasBlockContent> canvasBlocks(const Opportunity& canvas, const NextAction& action);

} // namespace qm
