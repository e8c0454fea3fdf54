/*
 * Shows one optional error message in a box that starts hidden; whether the box is hidden is the
 * only record of whether there is a message, so reading and clearing go by that flag, not by the
 * label's text.
 */
#include "features/multiplayer/widgets/error_note.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"

#include "core/widgets/accessibility.h"

#include <QAccessible>
#include <QHBoxLayout>

namespace qm {

ErrorNote::ErrorNote(QWidget* parent)
    : RoundedBox(ColorRoles::fixed(AppColors::withOpacity(AppColors::error(), 0.08)), ColorRoles::fixed(ValidationLine::color()), 12, 1,
                 parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new KitIcon(AppIcons::errorOutline, 18, ColorRoles::fixed(ValidationLine::color()), this), 0,
                   Qt::AlignTop);
    m_text = new KitText(QString(), TextRoles::bodySmall(), ColorRoles::fixed(ValidationLine::color()), this);
    m_text->setObjectName(QStringLiteral("error_note_text"));
    row->addWidget(m_text, 1);
    setAccessibleName(QString());
    hide();
}

std::optional<QString> ErrorNote::message() const
{
    // isHidden() is the box's own flag, so a message set before the parent window is shown still
    // counts.
    if (isHidden())
        return std::nullopt;
    return m_text->text();
}

void ErrorNote::setMessage(std::optional<QString> message)
{
    if (!message) {
        hide();
        return;
    }
    // Compared before the text and visibility change below; the same text is announced again only
    // after a clear.
    const bool changed = isHidden() || m_text->text() != *message;
    m_text->setText(*message);
    setAccessibleName(*message);
    show();
    // A live region: the text is read out when it appears or changes.
    if (changed)
        Accessibility::announce(this, *message);
}

} // namespace qm
