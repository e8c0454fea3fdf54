/*
 * Builds a question's input field and the example beneath it. ExampleReveal takes its form once,
 * in the constructor, from spec.revealed, so showing the example after onReveal takes a new widget
 * built with revealed set.
 */
#include "core/widgets/example_reveal.h"

#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

QWidget* questionField(const QString& hint, const QString& text, int minLines, int maxLines,
                       std::function<void(const QString&)> onChanged, QWidget* parent)
{
    if (maxLines <= 1) {
        auto* line = new LineField(hint, parent);
        line->setText(text);
        // Set after the text, so the callback is not yet in place when the starting text goes in.
        line->setOnChanged(std::move(onChanged));
        return line;
    }
    auto* area = new GrowingTextField(minLines, maxLines, parent);
    area->setPlaceholderText(hint);
    area->setText(text);
    area->setOnChanged(std::move(onChanged));
    return area;
}

ExampleReveal::ExampleReveal(Spec spec, QWidget* parent) : QWidget(parent)
{
    if (spec.revealed) {
        auto* example = new KitText(QStringLiteral("ตัวอย่าง: ") + spec.example, TextRoles::bodySmall(),
                                    ColorRoles::inkMuted());
        auto* card = new AppCard(example, AppCard::insetsAll(12), false, {}, ColorRoles::surfaceAlt(), this);
        card->setObjectName(spec.cardKey);
        columnOf(this)->addWidget(card);
        // m_show and m_writeFirst stay null in this form, which setAnswerBlank relies on.
        return;
    }
    auto* row = rowOf(this, 8);
    m_show = textButton(QStringLiteral("ดูตัวอย่าง"), std::move(spec.onReveal), this);
    m_show->setObjectName(spec.buttonKey);
    m_show->setIcon(toQIcon(AppIcons::lightbulbOutlined, PaletteContext::palette(this).ink, 16));
    m_show->setIconSize(QSize(16, 16));
    row->addWidget(m_show);
    m_writeFirst = new KitText(spec.writeFirst, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
    m_writeFirst->setObjectName(spec.writeFirstKey);
    row->addWidget(m_writeFirst, 1, Qt::AlignVCenter);
}

// The constructor never looks at the answer, so the owner has to call this once after building as
// well as whenever the answer turns blank or filled.
void ExampleReveal::setAnswerBlank(bool blank)
{
    if (!m_show)
        return;
    m_show->setEnabled(!blank);
    m_writeFirst->setVisible(blank);
}

} // namespace qm
