/*
 * Builds a small quote box around an earlier answer, all in the constructor; there is no setter,
 * so another answer needs another note. A blank answer ends construction early and leaves the
 * answer pointer null, which is what isShown() reports.
 */
#include "features/solo/widgets/previous_answer_note.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

PreviousAnswerNote::PreviousAnswerNote(const QString& answer, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previous_answer_note"));
    if (answer.trimmed().isEmpty()) {
        // The fixed zero height keeps the note from taking space even if something later makes it
        // visible again.
        setFixedHeight(0);
        hide();
        return;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new RoundedBox(ColorRoles::background(), ColorRoles::border(), 12, 1, this);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    auto* icon = new QVBoxLayout();
    icon->setContentsMargins(0, 2, 0, 0);
    icon->addWidget(new KitIcon(KitIcons::formatQuote, 11, ColorRoles::inkMuted(), box));
    // The stretch takes the spare height, so the icon stays at the top beside the caption when the
    // answer wraps to two lines.
    icon->addStretch(1);
    row->addLayout(icon);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(new KitText(QStringLiteral("เมื่อกี้คุณตอบว่า"), TextRoles::labelSmall(), ColorRoles::inkMuted(), box));
    m_answer = new KitText(answer, TextRoles::bodySmall(), ColorRoles::ink(), box);
    m_answer->setStyleAdjust([](TextStyle s) { return s.withHeight(1.4); });
    m_answer->setMaxLines(2);
    column->addWidget(m_answer);
    row->addLayout(column, 1);
    // The spoken text carries the whole answer, including what the two-line limit cuts from view.
    Accessibility::makeSingleNode(this, QAccessible::StaticText, QStringLiteral("A moment ago you wrote: ") + answer);
}


} // namespace qm
