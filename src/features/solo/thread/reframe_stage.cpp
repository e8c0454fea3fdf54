/*
 * Builds the scrolling stage that sets the problem as first written above a field for writing it
 * anew, then a line of counts and the closing button. The constructor fills one column from top to
 * bottom, so the order of the addWidget() calls is the order on screen. Text changes go straight
 * to onChanged and the button calls onDone; the stage keeps only the field pointer, for field().
 */
#include "features/solo/thread/reframe_stage.h"
#include "core/widgets/layouts.h"

#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/solo/play/stage_column.h"
#include "features/solo/thread/thread_field.h"

#include <QVBoxLayout>

namespace qm {

namespace {

// Marks the step from the old wording above it to the field below it.
constexpr AppIcon kArrowDownward{0xe5db};

} // namespace

// The parts are joined in a fixed order and none is left out at zero, so three zeros still give a
// line with three parts. Only the middle count has a total, the 12 canvas blocks.
QString ReframeStage::statsLine(int answeredCount, int filledCount, int connectCount)
{
    return QString::number(answeredCount) + QStringLiteral(" การ์ด · ") + QString::number(filledCount) +
           QStringLiteral(" / 12 canvas · ") + QString::number(connectCount) + QStringLiteral(" จุดเชื่อม");
}

ReframeStage::ReframeStage(const QString& problem, int answeredCount, int filledCount, int connectCount,
                           const QString& text, std::function<void(const QString&)> onChanged,
                           std::function<void()> onDone, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("reframe_stage"));
    QVBoxLayout* column = stageColumn(this, QMargins(16, 8, 16, 24), 12);
    column->addWidget(new KitText(QStringLiteral("ความคิดของคุณเดินทางมาไกลแค่ไหน"), TextRoles::sectionLabel(),
                                  ColorRoles::inkMuted()));
    // The opening text gets a container of its own because AppCard takes a single content widget.
    // The inner texts are children of that container, not of the stage.
    auto* start = new QWidget;
    auto* startColumn = columnOf(start, 6);
    startColumn->addWidget(new KitText(QStringLiteral("ตอนเริ่ม"), TextRoles::sectionLabel(), ColorRoles::inkMuted(), start));
    // The problem is quoted even when it is empty, which leaves just the pair of quote marks.
    auto* startText = new KitText(threadQuote(problem), TextRoles::bodyMedium(), ColorRoles::ink(), start);
    startText->setObjectName(QStringLiteral("reframe_start"));
    startColumn->addWidget(startText);
    column->addWidget(new AppCard(start, AppCard::insetsAll(16), false, {},
                                  ColorRoles::surfaceAlt()));
    column->addWidget(new KitIcon(kArrowDownward, 24, ColorRoles::inkMuted()), 0, Qt::AlignHCenter);
    column->addWidget(new KitText(QStringLiteral("ตอนนี้ — เขียนปัญหาเดิมใหม่ ด้วยสิ่งที่รู้แล้ว"), TextRoles::titleSmall(),
                                  ColorRoles::ink()));
    // The field starts with the text passed in, so a rewrite begun earlier can be shown again when
    // the stage is rebuilt.
    m_field = threadField(QStringLiteral("reframe_field"), QStringLiteral("ใบเสนอราคาที่… ให้ระบบ… แล้ว…"), text,
                          std::move(onChanged));
    column->addWidget(m_field);
    auto* stats = new KitText(statsLine(answeredCount, filledCount, connectCount), TextRoles::labelSmall(),
                              ColorRoles::inkMuted());
    stats->setObjectName(QStringLiteral("reframe_stats"));
    column->addWidget(stats);
    auto* done = filledButton(QStringLiteral("ไปตัดสินใจ"), std::move(onDone));
    done->setObjectName(QStringLiteral("reframe_done"));
    column->addWidget(done);
    // Takes the height left over in a tall window, which keeps the button directly under the
    // counts.
    column->addStretch(1);
}

} // namespace qm
