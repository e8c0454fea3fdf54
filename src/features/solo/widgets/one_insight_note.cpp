/*
 * Shows one rule of the answer guide as a centred note, taking its words from the shared guide
 * list so that both places read the same.
 */
#include "features/solo/widgets/one_insight_note.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "features/solo/widgets/answer_guidance_sheet.h"

#include <QVBoxLayout>

namespace qm {

namespace {

const GuideRule& oneInsightRule()
{
    // Picks the fourth rule by position, so reordering or shortening the list changes or breaks
    // this note.
    return guideRules()[3];
}

} // namespace

OneInsightNote::OneInsightNote(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new KitText(oneInsightRule().body, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(line);
    Accessibility::makeSingleNode(this, QAccessible::StaticText,
                                  oneInsightRule().title + QStringLiteral(". ") + oneInsightRule().body);
}

QString OneInsightNote::text() const
{
    return oneInsightRule().body;
}

} // namespace qm
