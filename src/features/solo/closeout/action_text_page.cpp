#include "features/solo/closeout/action_text_page.h"

#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "features/solo/controller/close_out_flow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

ActionTextPage::ActionTextPage(CloseOutFlow& flow, ActionField field, ActionTextCopy copy, QWidget* parent)
    : StepperPage(parent), m_flow(flow), m_fieldName(field)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = new KitText(copy.label.toUpper(), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    label->setObjectName(copy.key + QStringLiteral("_label"));
    column->addWidget(label);
    column->addSpacing(8);

    CloseOutFlow* owner = &flow;
    const auto onChanged = [owner, field](const QString& text) { owner->setText(field, text); };
    if (copy.lines <= 1) {
        auto* line = new LineField(copy.hint, this);
        line->setText(flow.text(field));
        line->setOnChanged(onChanged);
        m_field = line;
    } else {
        auto* area = new GrowingTextField(2, copy.lines, this);
        area->setPlaceholderText(copy.hint);
        area->setText(flow.text(field));
        area->setOnChanged(onChanged);
        m_field = area;
    }
    m_field->setObjectName(copy.key);
    column->addWidget(m_field);

    if (copy.example) {
        column->addSpacing(4);
        if (flow.isRevealed(field)) {
            auto* example = new KitText(QStringLiteral("ตัวอย่าง: ") + *copy.example, TextRoles::bodySmall(),
                                        ColorRoles::inkMuted());
            auto* card = new AppCard(example, AppCard::insetsAll(12), false, {},
                                     ColorRoles::surfaceAlt(), this);
            card->setObjectName(QStringLiteral("worked_example"));
            column->addWidget(card);
        } else {
            auto* row = new QHBoxLayout();
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            m_show = textButton(QStringLiteral("ดูตัวอย่าง"), [owner, field] { owner->reveal(field); }, this);
            m_show->setObjectName(QStringLiteral("show_example"));
            m_show->setIcon(toQIcon(AppIcons::lightbulbOutlined, PaletteContext::palette(this).ink, 16));
            m_show->setIconSize(QSize(16, 16));
            row->addWidget(m_show);
            m_writeFirst = new KitText(QStringLiteral("เขียนของคุณก่อน แล้วค่อยเทียบ"), TextRoles::bodySmall(),
                                       ColorRoles::inkMuted(), this);
            m_writeFirst->setObjectName(QStringLiteral("show_example_hint"));
            row->addWidget(m_writeFirst, 1, Qt::AlignVCenter);
            column->addLayout(row);
        }
    }
    sync();
}

void ActionTextPage::sync()
{
    if (!m_show)
        return;
    const bool blank = m_flow.text(m_fieldName).trimmed().isEmpty();
    m_show->setEnabled(!blank);
    m_writeFirst->setVisible(blank);
}

} // namespace qm
