/*
 * Lays out the submitted count in one of two forms, chosen once in the constructor: a single line
 * with an icon, or a large count over a progress bar. The widget has no setters for its numbers,
 * so a changed count needs a new widget. Visible texts use the raw numbers and only the bar's
 * fraction is limited, while assistive technology gets one sentence from spokenLabel() in place of
 * the separate parts.
 */
#include "features/multiplayer/widgets/submitted_progress.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr AppIcon kHowToReg{0xe174};

} // namespace

SubmittedProgress::SubmittedProgress(int submitted, int total, bool compact, QWidget* parent)
    : QWidget(parent), m_submitted(submitted), m_total(total), m_compact(compact)
{
    setObjectName(QStringLiteral("submitted_progress"));
    if (compact) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new KitIcon(kHowToReg, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
        // label() reads m_submitted and m_total, which the initializer list has already set by
        // this point.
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
        // This stretch and the one after the total centre the pair; the spacing of 0 leaves the
        // gap to the blanks in " / ".
        counts->addStretch(1);
        auto* count = new KitText(QString::number(submitted), TextRoles::headlineMedium(), ColorRoles::ink());
        count->setObjectName(QStringLiteral("submitted_progress_count"));
        // Adjusts the weight alone and keeps the rest of the headline style.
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
    // The count and the total are separate texts in the full form, so the whole widget is exposed
    // as one node with a complete sentence.
    Accessibility::makeSingleNode(this, QAccessible::StatusBar, spokenLabel());
    // Rebuilt on every change of the count: the new count is said as it shows.
    Accessibility::setLiveRegion(this);
}

qreal SubmittedProgress::fraction(int submitted, int total)
{
    // Guards the division below: with nobody expected the bar stays empty.
    if (total < 1)
        return 0;
    // Converted to qreal first, since integer division would give 0 for 3 of 4 instead of 0.75.
    // The clamp holds 5 of 4 at a full bar and a negative count at an empty one.
    return std::clamp(qreal(submitted) / qreal(total), qreal(0), qreal(1));
}

QString SubmittedProgress::label() const
{
    // Not limited as the bar is: 5 of 4 reads "5 / 4".
    return QString::number(m_submitted) + QStringLiteral(" / ") + QString::number(m_total);
}

QString SubmittedProgress::spokenLabel() const
{
    // The compact form keeps its visible wording but says "of" where the line shows a slash; the
    // full form, whose parts are scattered, gets a sentence of its own.
    if (m_compact)
        return QStringLiteral("Players submitted: ") + QString::number(m_submitted) + QStringLiteral(" of ") +
               QString::number(m_total);
    return QString::number(m_submitted) + QStringLiteral(" of ") + QString::number(m_total) +
           QStringLiteral(" players have submitted.");
}

} // namespace qm
