/*
 * Draws a one-line pill button by hand and reports its clicks through a callback. The stored
 * problem text is the only content state: the shown text, spoken label, font and colour are
 * derived from it whenever they are needed. Measuring and painting share textFont() and
 * textRect(), and both flatten line breaks, so isElided() and the size hint agree with what
 * paintEvent() draws.
 */
#include "features/solo/widgets/problem_spine.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qm {

namespace {

constexpr qreal kInset = 8;
constexpr qreal kIcon = 14;
constexpr qreal kGap = 6;

} // namespace

ProblemSpine::ProblemSpine(const QString& problem, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("problem_spine"));
    setFixedHeight(int(kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // An empty callback is allowed; a press then does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setProblem(problem);
}

void ProblemSpine::setProblem(const QString& problem)
{
    m_problem = problem;
    // The accessible label is built from the text at this moment, so it has to be set again after
    // m_problem changes and not before.
    Accessibility::makeSingleNode(this, QAccessible::Button, spokenLabel());
    update();
}

bool ProblemSpine::isEmpty() const
{
    return m_problem.trimmed().isEmpty();
}

QString ProblemSpine::shownText() const
{
    return isEmpty() ? kEmptyText : m_problem;
}

QString ProblemSpine::spokenLabel() const
{
    if (isEmpty())
        return QStringLiteral("No problem set for this session. Double tap to name what this is about.");
    return QStringLiteral("This session is about: ") + m_problem + QStringLiteral(". Double tap to edit.");
}

QFont ProblemSpine::textFont() const
{
    const TextStyle style = PaletteContext::theme(this).textTheme.labelSmall;
    // The cap works in one direction only: a text scale of 1.3 is drawn at 1.0, while 0.85 stays
    // 0.85.
    QFont font = style.font(std::min<qreal>(1.0, currentTextScale()));
    font.setItalic(isEmpty());
    return font;
}

QRectF ProblemSpine::textRect() const
{
    // The text starts at 8 + 14 + 6 = 28. A pill 200 wide leaves 200 - 28 - 8 = 164 for it, and
    // one narrower than 36 gets a width of zero, not a negative one.
    const qreal left = kInset + kIcon + kGap;
    return QRectF(left, 0, std::max<qreal>(0, width() - left - kInset), height());
}

bool ProblemSpine::isElided() const
{
    // One line: line breaks in the problem read as spaces.
    const QString flat = shownText().simplified();
    // Half a pixel of tolerance keeps a rounding difference from counting as a cut.
    return QFontMetricsF(textFont()).horizontalAdvance(flat) > textRect().width() + 0.5;
}

QSize ProblemSpine::sizeHint() const
{
    const qreal text = QFontMetricsF(textFont()).horizontalAdvance(shownText().simplified());
    // Rounding up keeps a fractional text width from losing its last pixel and being elided at the
    // hinted size.
    return QSize(int(std::ceil(kInset + kIcon + kGap + text + kInset)), int(kHeight));
}

QSize ProblemSpine::minimumSizeHint() const
{
    // Leaves no room for text: the pill may shrink to 36 wide, with just the icon and its margins.
    return QSize(int(kInset + kIcon + kGap + kInset), int(kHeight));
}

void ProblemSpine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), kHeight / 2, kHeight / 2);
    painter.fillPath(pill, palette.surfaceAlt);
    // Hover and focus share the faint tint; being pressed wins over both and doubles it to 0.10.
    if (isDown() || underMouse() || hasFocus()) {
        const QColor ink = AppColors::withOpacity(palette.ink, isDown() ? 0.10 : 0.05);
        painter.fillPath(pill, ink);
    }
    paintIcon(painter, QRectF(kInset, (height() - kIcon) / 2, kIcon, kIcon), KitIcons::editOutlined, palette.inkMuted);
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(isEmpty() ? palette.inkMuted : palette.ink);
    const QRectF box = textRect();
    const QString line = QFontMetricsF(font).elidedText(shownText().simplified(), Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line);
}

} // namespace qm
