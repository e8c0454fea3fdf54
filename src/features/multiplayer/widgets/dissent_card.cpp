/*
 * Draws a posted counter-argument as a red-tinted box: who objects, the idea objected to if there
 * is one, and the text itself. Everything is laid out once in the constructor and there is no
 * setter, so changed content needs a new card, which DissentSection makes. At the end the same
 * texts are gathered into a single spoken name.
 */
#include "features/multiplayer/widgets/dissent_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "features/multiplayer/widgets/group_norms_common.h"

#include <QHBoxLayout>

namespace qm {

DissentCard::DissentCard(const QString& dissenterName, const QString& body, std::optional<QString> attackedIdea,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dissent_card"));
    const ColorRole red = ColorRoles::fixed(AppColors::error());
    auto* box = new RoundedBox(ColorRoles::withOpacity(red, 0.08), ColorRoles::withOpacity(red, 0.4), 16);
    columnOf(this)->addWidget(box);
    auto* column = columnOf(box, 8, QMargins(16, 14, 16, 14));
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new KitIcon(AppIcons::gavel, 18, red), 0, Qt::AlignVCenter);
    auto* who = new KitText(norms::devilsAdvocateCaption() + QStringLiteral(" · ") + dissenterName, TextRoles::labelLarge(),
                            ColorRoles::accentText(AppColors::error(), 0.08));
    who->setObjectName(QStringLiteral("dissent_card_author"));
    head->addWidget(who, 1, Qt::AlignVCenter);
    column->addLayout(head);
    // A blank idea counts as none: for one of only spaces the line is left out, here and so in the
    // spoken name too.
    if (attackedIdea && !attackedIdea->trimmed().isEmpty()) {
        auto* idea = new KitText(QStringLiteral("ค้านไอเดีย: ") + norms::quoted(snippet(*attackedIdea)), TextRoles::bodySmall(),
                                 ColorRoles::inkMuted());
        idea->setObjectName(QStringLiteral("dissent_card_target"));
        idea->setStyleAdjust([](TextStyle style) {
            style.italic = true;
            return style;
        });
        column->addWidget(idea);
    }
    auto* text = new KitText(body, TextRoles::titleMedium(), ColorRoles::ink());
    text->setObjectName(QStringLiteral("dissent_card_body"));
    column->addWidget(text);
    // Nothing to press: one Tab stop that reads who objects, to what, and how.
    QStringList spoken{who->text()};
    // Found by its object name, since the pointer above ended with its block. The layouts have
    // already made the line a descendant of this card, so the lookup has to come after them.
    // Without an idea just two parts are spoken, the author and the body.
    if (auto* idea = findChild<KitText*>(QStringLiteral("dissent_card_target")))
        spoken << idea->text();
    spoken << body.trimmed();
    Accessibility::setRole(this, QAccessible::Grouping);
    setAccessibleName(spoken.join(QStringLiteral(". ")));
    setFocusPolicy(Qt::TabFocus);
}

} // namespace qm
