#include "features/multiplayer/widgets/submitted_progress.h"

#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr AppIcon kHowToReg{0xe174};
constexpr qreal kDot = 10;
constexpr qreal kDotGap = 8;

} // namespace

// --- SubmittedProgress -----------------------------------------------------------

SubmittedProgress::SubmittedProgress(int submitted, int total, bool compact, QWidget* parent)
    : QWidget(parent), m_submitted(submitted), m_total(total), m_compact(compact)
{
    setObjectName(QStringLiteral("submitted_progress"));
    if (compact) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new KitIcon(kHowToReg, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
        auto* line = new KitText(QStringLiteral("Players submitted: ") + label(), TextRoles::bodyMedium(),
                                 ColorRoles::inkMuted());
        line->setObjectName(QStringLiteral("submitted_progress_text"));
        line->setSingleLine(true);
        row->addWidget(line, 1, Qt::AlignVCenter);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* counts = new QHBoxLayout;
        counts->setSpacing(0);
        counts->addStretch(1);
        auto* count = new KitText(QString::number(submitted), TextRoles::headlineMedium(), ColorRoles::ink());
        count->setObjectName(QStringLiteral("submitted_progress_count"));
        count->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
        count->setSingleLine(true);
        counts->addWidget(count, 0, Qt::AlignBottom);
        auto* of = new KitText(QStringLiteral(" / ") + QString::number(total), TextRoles::titleMedium(),
                               ColorRoles::inkMuted());
        of->setObjectName(QStringLiteral("submitted_progress_total"));
        of->setSingleLine(true);
        // Down to the count's baseline: both texts sit on the row's bottom.
        counts->addWidget(of, 0, Qt::AlignBottom);
        counts->addStretch(1);
        column->addLayout(counts);
        auto* word = new KitText(QStringLiteral("submitted"), TextRoles::bodySmall(), ColorRoles::inkMuted());
        word->setAlignment(Qt::AlignHCenter);
        column->addWidget(word);
        column->addSpacing(8);
        m_bar = new LinearProgressBar(fraction(submitted, total), 8);
        m_bar->setObjectName(QStringLiteral("submitted_progress_bar"));
        m_bar->setColors(ColorRoles::border(), ColorRoles::ink());
        column->addWidget(m_bar);
    }
    Accessibility::makeSingleNode(this, QAccessible::StatusBar, spokenLabel());
    // Rebuilt on every change of the count: the new count is said as it shows.
    Accessibility::setLiveRegion(this);
}

qreal SubmittedProgress::fraction(int submitted, int total)
{
    if (total < 1)
        return 0;
    return std::clamp(qreal(submitted) / qreal(total), qreal(0), qreal(1));
}

QString SubmittedProgress::label() const
{
    return QString::number(m_submitted) + QStringLiteral(" / ") + QString::number(m_total);
}

QString SubmittedProgress::spokenLabel() const
{
    if (m_compact)
        return QStringLiteral("Players submitted: ") + QString::number(m_submitted) + QStringLiteral(" of ") +
               QString::number(m_total);
    return QString::number(m_submitted) + QStringLiteral(" of ") + QString::number(m_total) +
           QStringLiteral(" players have submitted.");
}

// --- SubmittedDots ----------------------------------------------------------------

SubmittedDots::SubmittedDots(int submitted, int total, QWidget* parent)
    : QWidget(parent), m_submitted(submitted), m_total(total)
{
    setObjectName(QStringLiteral("submitted_dots"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Accessibility::makeSingleNode(this, QAccessible::StatusBar,
                                  QString::number(submitted) + QStringLiteral(" of ") + QString::number(total) +
                                      QStringLiteral(" players have submitted."));
    Accessibility::setLiveRegion(this);
}

int SubmittedDots::dotCount() const
{
    return std::max(0, m_total);
}

int SubmittedDots::filledCount() const
{
    return std::clamp(m_submitted, 0, dotCount());
}

int SubmittedDots::perRun(int width) const
{
    return std::max(1, int((width + kDotGap) / (kDot + kDotGap)));
}

QSize SubmittedDots::sizeHint() const
{
    const int count = dotCount();
    const int width = count == 0 ? 0 : qCeil(count * kDot + (count - 1) * kDotGap) + 2;
    return QSize(width, count == 0 ? 0 : int(kDot) + 2);
}

int SubmittedDots::heightForWidth(int width) const
{
    const int count = dotCount();
    if (count == 0)
        return 0;
    const int runs = (count + perRun(width - 2) - 1) / perRun(width - 2);
    return qCeil(runs * kDot + (runs - 1) * kDotGap) + 2;
}

void SubmittedDots::paintEvent(QPaintEvent*)
{
    const int count = dotCount();
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // PaletteContext falls back to the light palette without a theme.
    const AppPalette& palette = PaletteContext::palette(this);
    const int inRun = perRun(width() - 2);
    const int filled = filledCount();
    for (int i = 0; i < count; ++i) {
        const int run = i / inRun;
        const int first = run * inRun;
        const int inThisRun = std::min(inRun, count - first);
        const qreal runWidth = inThisRun * kDot + (inThisRun - 1) * kDotGap;
        const qreal x = (width() - runWidth) / 2 + (i - first) * (kDot + kDotGap);
        const qreal y = 1 + run * (kDot + kDotGap);
        const bool on = i < filled;
        painter.setPen(QPen(on ? palette.ink : palette.border, 1.5));
        painter.setBrush(on ? QBrush(palette.ink) : QBrush(Qt::transparent));
        painter.drawEllipse(QRectF(x + 0.75, y + 0.75, kDot - 1.5, kDot - 1.5));
    }
}

} // namespace qm
