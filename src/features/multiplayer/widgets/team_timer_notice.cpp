/*
 * Builds one of three states in the constructor and offers no way to change it later, so a new
 * time or a pause needs a new widget. Expiry is tested first and returns early, then a missing
 * time hides the widget, and what is left gets the one-line timer. Both visible forms become a
 * single accessible node, whose spoken text is put together next to the labels.
 */
#include "features/multiplayer/widgets/team_timer_notice.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "features/multiplayer/widgets/group_norms_common.h"

#include "qm/duration_utils.h"

#include <QAccessible>
#include <QHBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kPause{0xe034};

} // namespace

TeamTimerNotice::TeamTimerNotice(std::optional<std::chrono::milliseconds> remaining, bool expired, bool viewerIsHost,
                                 bool paused, std::optional<QString> timekeeperName, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = columnOf(this);
    if (expired) {
        auto* box = new RoundedBox(ColorRoles::withOpacity(ColorRoles::fixed(AppColors::warning()), 0.14),
                                   ColorRoles::border(), 16);
        box->setObjectName(QStringLiteral("team_timer_expired"));
        auto* column = columnOf(box, 6, QMargins(16, 12, 16, 12));
        auto* heading = new KitText(QStringLiteral("หมดเวลาแนะนำแล้ว"), TextRoles::titleSmall(), ColorRoles::ink());
        heading->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
        column->addWidget(heading);
        // Gathers the same strings that go on screen, in the same order. A line added to the box
        // must be appended here too, or it is seen but not spoken.
        QStringList spoken{heading->text()};
        // The host is told that adding time or opening the answers is their choice; the others are
        // told to finish writing and that the host opens the answers.
        const QString line =
            viewerIsHost
                ? QStringLiteral("ไม่มีอะไรถูกล็อก คนที่ยังเขียนอยู่ส่งต่อได้ — คุณเลือกเองว่าจะเพิ่มเวลาหรือเปิดคำตอบ")
                : QStringLiteral("ไม่มีอะไรถูกล็อก เขียนต่อให้จบแล้วส่งได้ — โฮสต์จะเป็นคนเปิดคำตอบ");
        column->addWidget(new KitText(line, TextRoles::bodyMedium(), ColorRoles::ink()));
        spoken << line;
        // Without a name the line is missing both on screen and in the spoken text.
        if (timekeeperName) {
            auto* keeper = new KitText(QStringLiteral("คนคุมเวลา: ") + *timekeeperName, TextRoles::bodySmall(),
                                       ColorRoles::inkMuted());
            keeper->setObjectName(QStringLiteral("team_timer_keeper"));
            column->addWidget(keeper);
            spoken << keeper->text();
        }
        const QString principle =
            QStringLiteral("เวลาบีบทำให้สมองหยิบทางลัดมาแทนการคิด (speed–accuracy) — นาฬิกานี้บอกจังหวะ ไม่ได้ตัดบท");
        column->addWidget(new PrincipleNote(principle));
        spoken << principle;
        Accessibility::makeSingleNode(box, QAccessible::AlertMessage, spoken.join(QStringLiteral(". ")));
        Accessibility::setLiveRegion(box);
        outer->addWidget(box);
        return;
    }
    // Only a missing value hides the notice: a remaining time of zero still draws the line.
    if (!remaining) {
        hide();
        return;
    }
    // The cast cuts towards zero, so 59 999 ms is shown as 59 seconds, not 60.
    const QString time = formatSeconds(std::chrono::duration_cast<std::chrono::seconds>(*remaining).count());
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("team_timer_line"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // This stretch and its twin after the text share the spare width equally, which centres the
    // icon and the text as a pair.
    row->addStretch(1);
    row->addWidget(new KitIcon(paused ? kPause : KitIcons::timer, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
    auto* text = new KitText(paused ? time + QStringLiteral(" · พักเวลา") : QStringLiteral("เวลาแนะนำ ") + time,
                             TextRoles::labelLarge(), ColorRoles::inkMuted());
    text->setObjectName(QStringLiteral("team_timer_text"));
    text->setSingleLine(true);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The pause shown beside the time is said too.
    Accessibility::makeSingleNode(line, QAccessible::StaticText,
                                  QStringLiteral("Suggested time remaining ") + time +
                                      (paused ? QStringLiteral(", paused") : QString()));
    outer->addWidget(line);
}

} // namespace qm
