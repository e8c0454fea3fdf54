#include "features/solo/widgets/previous_answer_note.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quill {

namespace {

constexpr AppIcon kQuote{0xe244}; // format_quote

} // namespace

PreviousAnswerNote::PreviousAnswerNote(const QString& answer, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previous_answer_note"));
    if (answer.trimmed().isEmpty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    auto* icon = new QVBoxLayout();
    icon->setContentsMargins(0, 2, 0, 0);
    icon->addWidget(new KitIcon(kQuote, 11, ColorRoles::inkMuted(), this));
    icon->addStretch(1);
    row->addLayout(icon);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(new KitText(QStringLiteral("เมื่อกี้คุณตอบว่า"), TextRoles::labelSmall(), ColorRoles::inkMuted(), this));
    m_answer = new KitText(answer, TextRoles::bodySmall(), ColorRoles::ink(), this);
    m_answer->setStyleAdjust([](TextStyle s) { return s.withHeight(1.4); });
    m_answer->setMaxLines(2);
    column->addWidget(m_answer);
    row->addLayout(column, 1);
    Accessibility::makeSingleNode(this, QAccessible::StaticText, QStringLiteral("A moment ago you wrote: ") + answer);
}

void PreviousAnswerNote::paintEvent(QPaintEvent*)
{
    if (!m_answer)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, palette.background);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
}

} // namespace quill
