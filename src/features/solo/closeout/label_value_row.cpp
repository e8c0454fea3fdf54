/*
 * Lays out one label and value line; the label's fixed width makes the values of stacked rows
 * start at the same x, 96 + 8 = 104 from the left edge.
 */
#include "features/solo/closeout/label_value_row.h"

#include "core/widgets/kit_text.h"

#include <QHBoxLayout>

namespace qm {

LabelValueRow::LabelValueRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* name = new KitText(label, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
    name->setFixedWidth(96);
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(new KitText(value, TextRoles::bodyMedium(), ColorRoles::ink(), this), 1, Qt::AlignTop);
}

} // namespace qm
