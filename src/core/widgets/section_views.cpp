/*
 * Assembles three small text blocks from kit widgets: a note with an icon, a section header with
 * an optional action, and a plain section label. Each constructor builds its whole layout and sets
 * an accessible name, and the text getters read back from the inner text widget. The header and
 * the label store their text in upper case, so their getters return it that way.
 */
#include "core/widgets/section_views.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

PrincipleNote::PrincipleNote(const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("principle_note"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* iconColumn = new QVBoxLayout();
    // The 2 px top margin lowers the icon a little against the first text line.
    iconColumn->setContentsMargins(0, 2, 0, 0);
    iconColumn->addWidget(new KitIcon(KitIcons::psychologyOutlined, 14, ColorRoles::inkMuted(), this));
    // The stretch takes the spare height below the icon, so it stays at the top when the note
    // wraps onto several lines.
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    m_text = new KitText(text, TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    m_text->setStyleAdjust([](TextStyle s) { return s.withHeight(1.4); });
    row->addWidget(m_text, 1, Qt::AlignTop);
    setAccessibleName(text);
}

QString PrincipleNote::text() const
{
    return m_text->text();
}

SectionHeader::SectionHeader(const QString& title, std::optional<QString> actionLabel, std::function<void()> onAction,
                             QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // The space below the header is part of the widget, so a surrounding layout need not add it.
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_title = new KitText(title.toUpper(), TextRoles::sectionLabel(), ColorRoles::inkMuted(), this);
    m_title->setSingleLine(true);
    // Gives the title the heading role, so assistive technology can present it as a heading and
    // not as plain text.
    Accessibility::setRole(m_title, QAccessible::Heading);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Pushes the action to the right edge; without an action the title simply stays on the left.
    row->addStretch(1);
    // Without a label no button is created and onAction is not used.
    if (actionLabel) {
        // The arrow is added here, so callers pass only the words: "See all" is shown as "See all
        // ›".
        m_action = textButton(*actionLabel + QStringLiteral(" \u203A"), std::move(onAction), this);
        m_action->setObjectName(QStringLiteral("section_header_action"));
        row->addWidget(m_action, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    setAccessibleName(title.toUpper());
}

QString SectionHeader::shownTitle() const
{
    return m_title->text();
}

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    // Converted before it is stored, so shownText() returns "DETAILS" for "Details".
    m_text = new KitText(text.toUpper(), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    column->addWidget(m_text);
    setAccessibleName(text.toUpper());
}

QString SectionLabel::shownText() const
{
    return m_text->text();
}

} // namespace qm
