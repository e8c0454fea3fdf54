/*
 * Turns the stored counters into display text and detects bracketed gaps in prompts.
 */
#include "features/home/data/thinking_stats.h"

#include <QRegularExpression>

namespace qm {

QString ThinkingStats::percent(int a, int b)
{
    if (b == 0)
        return QStringLiteral("—");
    // Adding b before dividing by 2b rounds halves up: 1 of 8 gives 208 / 16 = 13.
    const long long rounded = (200LL * a + b) / (2LL * b);
    return QString::number(rounded) + u'%';
}

QString ThinkingStats::promptsReadyLabel() const
{
    return QStringLiteral("%1 / %2").arg(promptsReady).arg(promptInsights);
}

bool promptHasPlaceholder(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\[[^\\]\\n]+\\]"));
    return placeholder.match(text).hasMatch();
}

} // namespace qm
