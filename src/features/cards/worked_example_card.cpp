/*
 * Builds a quiet card that stacks a headed example answer, in Thai and English, above a line on
 * why it works; its widget tree is made before the base card exists.
 */
#include "features/cards/worked_example_card.h"

#include "core/theme/app_icons.h"
#include "core/widgets/app_card.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {


namespace {

// Shared by the card's label and whyLine(), so the text on screen and the text returned can't
// drift apart.
QString whyLineOf(const WorkedExample& example)
{
    return QStringLiteral("ทำไมใช้ได้: ") + example.whyTh + QStringLiteral(" — เทียบกับของคุณ อย่าลอก");
}

} // namespace

// Static because it runs while the base constructor's arguments are evaluated, before m_example is
// set; it must therefore read its argument, not the member.
QWidget* WorkedExampleCard::content(const WorkedExample& example)
{
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    heading->addWidget(new KitIcon(AppIcons::lightbulbOutlined, 18, ColorRoles::inkMuted(), inner), 0, Qt::AlignVCenter);
    // The text's stretch of 1 against the icon's 0 gives it the rest of the row.
    heading->addWidget(new KitText(QStringLiteral("ตัวอย่างคำตอบที่ดี \u00B7 A good answer"), TextRoles::sectionLabel(),
                                   ColorRoles::inkMuted(), inner),
                       1, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addWidget(new KitText(example.answerTh, TextRoles::bodyMedium(), ColorRoles::ink(), inner));
    column->addWidget(new KitText(example.answerEn, TextRoles::bodySmall(), ColorRoles::inkMuted(), inner));
    column->addWidget(new KitText(whyLineOf(example), TextRoles::labelSmall(), ColorRoles::inkMuted(), inner));
    return inner;
}

WorkedExampleCard::WorkedExampleCard(const WorkedExample& example, QWidget* parent)
    : AppCard(content(example), AppCard::insetsAll(16), false, {}, ColorRoles::surfaceAlt(),
              parent)
    , m_example(example)
{
    setObjectName(QStringLiteral("deck_worked_example"));
}

QString WorkedExampleCard::whyLine() const
{
    return whyLineOf(m_example);
}

} // namespace qm
