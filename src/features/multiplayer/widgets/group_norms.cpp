/*
 * Turns a team's roles, votes, timer and dissent notes into widgets and into a Markdown record.
 * The roles panel loads and writes its data itself: a tap opens a sheet, the choice goes to the
 * gateway, and invalidating the roles provider brings the new roles back through the panel's
 * render. The dissent section instead swaps its content as its owner passes in new views, and its
 * composer sends through a callback. The remaining widgets are built once from constructor
 * arguments. Both coroutines that wait on the outside check a QPointer before touching their
 * widget again.
 */
#include "features/multiplayer/widgets/group_norms.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_palette.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/realtime/session_gateway.h"
#include "features/multiplayer/widgets/team_game_binding.h"

#include "qm/duration_utils.h"
#include "qm/errors.h"

#include <QAccessible>
#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <array>

namespace qm {

namespace {

// The one order for panel rows, strip chips and the Markdown list. All three loop over this array,
// so a role left out of it would be missing from each of them, even with a holder.
constexpr std::array<TeamRole, 3> kRoleOrder{TeamRole::owner, TeamRole::scribe, TeamRole::timekeeper};
// Shared by the Markdown record and the on-screen tally, which walk this array and not the count
// map, so decisions without votes still get their line.
constexpr std::array<Decision, 4> kDecisionOrder{Decision::build, Decision::test, Decision::park, Decision::kill};

constexpr AppIcon kFlagOutlined{0xe153, true};
constexpr AppIcon kEditNote{0xe745};
constexpr AppIcon kTimerOutlined{0xe425, true};
constexpr AppIcon kPause{0xe034};

const QString kCaptionDevil = QStringLiteral("ผู้ค้าน (Devil's advocate)");

AppIcon roleIcon(TeamRole role)
{
    switch (role) {
    case TeamRole::owner:
        return kFlagOutlined;
    case TeamRole::scribe:
        return kEditNote;
    case TeamRole::timekeeper:
        return kTimerOutlined;
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets a compiler
    // that checks enum switches point at a newly added role.
    return kFlagOutlined;
}

QString roleDuty(TeamRole role)
{
    switch (role) {
    case TeamRole::owner:
        return QStringLiteral("รับผิดชอบการตัดสินใจสุดท้ายและ Next Action");
    case TeamRole::scribe:
        return QStringLiteral("จดสิ่งที่ทีมเห็นลง Canvas");
    case TeamRole::timekeeper:
        return QStringLiteral("บอกทีมเมื่อหมดเวลาแนะนำ — ไม่ใช่ตัดบท");
    }
    return {};
}

QString labelOf(const RoomMember& member)
{
    // Trimming is only for the test: a name of nothing but spaces becomes "Player", while a name
    // with spaces around it is returned as it was entered.
    return member.displayName().trimmed().isEmpty() ? QStringLiteral("Player") : member.displayName();
}

QString holderName(const QList<RoomMember>& members, const QString& userId)
{
    // A linear search, enough for a room's member list. A holder who is not in the list, for
    // instance one who has left, falls through to "Player" and the row still has a name.
    for (const RoomMember& member : members) {
        if (member.userId() == userId)
            return labelOf(member);
    }
    return QStringLiteral("Player");
}

ColorRole borderRole()
{
    return [](const AppPalette& palette) { return palette.border; };
}

ColorRole surfaceAltRole()
{
    return [](const AppPalette& palette) { return palette.surfaceAlt; };
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

int graphemeCount(const QString& text)
{
    // Counts what a reader sees as characters, not UTF-16 units: "e" followed by a combining
    // accent has size 2 but counts as 1. The finder starts at position 0, each step lands on the
    // end of one cluster, and -1 ends the loop, so an empty text gives 0.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0)
        ++count;
    return count;
}

// The text cut after `count` user-perceived characters.
QString firstGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // The end moves only over whole clusters, so a letter is not parted from its combining marks.
    // For "abc" and a count of 2 it goes to 1, then 2, and "ab" is returned; a text with fewer
    // clusters comes back whole, and a count of 0 gives an empty one.
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

// One role of the panel; with a tap action the whole row reacts to taps.
class RoleRow : public QWidget {
public:
    RoleRow(TeamRole role, const QString& holder, bool rotating, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        // The holder text, the edit glyph, the focus policy and the accessible role all follow
        // from the arguments once, here; the row has no setters, so a change of role or holder
        // means a new row.
        setObjectName(QStringLiteral("team_role_") + TeamRoleX::wireKey(role));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(12);
        row->addWidget(new KitIcon(roleIcon(role), 22, ColorRoles::ink()), 0, Qt::AlignVCenter);
        auto* texts = new QWidget;
        auto* column = columnOf(texts, 2);
        auto* label = new KitText(TeamRoleX::label(role), TextRoles::titleSmall(), ColorRoles::ink());
        label->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
        column->addWidget(label);
        column->addWidget(new KitText(roleDuty(role), TextRoles::bodySmall(), ColorRoles::inkMuted()));
        row->addWidget(texts, 1);
        const QString shown = holder + (rotating ? QStringLiteral(" · หมุนเวียน") : QString());
        auto* name = new KitText(shown, TextRoles::bodyMedium(), ColorRoles::ink());
        name->setObjectName(QStringLiteral("team_role_holder"));
        name->setSingleLine(true);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(name, 0, Qt::AlignVCenter);
        // An empty function is the read-only form: no edit glyph, no hand cursor and no keyboard
        // focus, and the two event handlers below test it again.
        if (m_onTap) {
            row->addWidget(new KitIcon(KitIcons::edit, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
        // Role and holder are exposed as one node. It uses the same string as the visible holder
        // text, so the rotating mark is part of it too.
        Accessibility::makeSingleNode(this, m_onTap ? QAccessible::Button : QAccessible::StaticText,
                                      TeamRoleX::label(role) + QStringLiteral(": ") + shown);
    }

    bool isTappable() const { return bool(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the row, so a press can still be cancelled by dragging
        // off before letting go.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Gives keyboard users the same action as a click. The early return leaves the event
        // accepted, so the key does not travel on to a parent widget.
        if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// The reassign sheet: one entry per member in canonical order, the current
// holder checked; a tap closes the sheet with that member's user id.
QWidget* rolePicker(BottomSheetRoute& route, TeamRole role, const QList<RoomMember>& members,
                    const std::optional<QString>& current)
{
    auto* content = new QWidget;
    auto* column = columnOf(content, 4, QMargins(16, 8, 16, 24));
    auto* title = new KitText(TeamRoleX::label(role), TextRoles::titleMedium(), ColorRoles::ink());
    title->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
    column->addWidget(title);
    column->addSpacing(8);
    // The entries' callbacks run long after this builder has returned, so they hold a guarded
    // pointer and not the reference; a tap after the route is gone does nothing.
    QPointer<BottomSheetRoute> sheet(&route);
    for (const RoomMember& member : canonicalOrder(members)) {
        // Copied out because the callback below needs the id after the loop, and the list it
        // walks, have ended.
        const QString userId = member.userId();
        auto* entry = new KitButton(labelOf(member), ButtonVariant::text, [sheet, userId] {
            if (sheet)
                sheet->close(QVariant(userId));
        });
        entry->setObjectName(QStringLiteral("role_pick_") + userId);
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(entry, 1);
        // Without a current holder no entry gets the check.
        if (current && *current == userId) {
            auto* check = new KitIcon(KitIcons::check, 20, ColorRoles::ink());
            check->setObjectName(QStringLiteral("role_pick_check"));
            row->addWidget(check, 0, Qt::AlignVCenter);
        }
        column->addWidget(line);
    }
    return content;
}

} // namespace

// --- roomRolesProvider, teamRecordMarkdown, snippet ---------------------------------------

const qm::FutureProviderFamily<TeamRoleMap, QString> roomRolesProvider(
    [](qm::Ref& ref, const QString& roomId) -> QCoro::Task<TeamRoleMap> {
        const std::shared_ptr<SessionGateway> gateway = ref.watch(sessionGatewayProvider);
        // A failed load ends as a normal result with an empty map, not as an error, so the code
        // that watches this provider has no error state to handle. An empty map is also what a
        // room without chosen roles looks like.
        try {
            co_return co_await gateway->roomRoles(roomId);
        } catch (...) {
            // The panel then shows the rotating defaults.
            qDebug().noquote() << "load team roles failed:" << qm::errorText(std::current_exception());
            co_return TeamRoleMap();
        }
    },
    {.name = "roomRolesProvider", .autoDispose = true});

// Writes up to five sections, each only if it has data and each closed by a blank line. Order and
// contents match TeamRecordSection, so a section added to one usually belongs in the other as
// well. With nothing to record the result is an empty string.
QString teamRecordMarkdown(const TeamGameView& view)
{
    QString out;
    // Captures the output by reference; a call with an empty argument adds just the newline that
    // separates two sections.
    const auto line = [&out](const QString& text) { out += text + u'\n'; };
    if (!view.roles.isEmpty()) {
        line(QStringLiteral("## Roles"));
        for (TeamRole role : kRoleOrder) {
            if (const std::optional<QString> holder = view.roles.holder(role))
                line(QStringLiteral("- ") + TeamRoleX::label(role) + QStringLiteral(": ") + view.nameFor(*holder));
        }
        line({});
    }
    if (!view.finalCounts.empty()) {
        line(QStringLiteral("## Final vote"));
        for (Decision decision : kDecisionOrder) {
            // The counts are keyed by wire name and may lack decisions nobody chose. With three
            // votes for build and no other key, the section shows 3 for build and 0 for the other
            // three.
            const auto found = view.finalCounts.find(wireName(decision));
            const int count = found == view.finalCounts.end() ? 0 : found->second;
            line(QStringLiteral("- ") + wireName(decision).toUpper() + QStringLiteral(": ") + QString::number(count));
        }
        if (view.isFinalTie())
            line(QStringLiteral("- (tie — the team did not settle it)"));
        line({});
    }
    if (!view.minority.isEmpty()) {
        line(QStringLiteral("## Dissent recorded"));
        for (const TeamNote& note : view.minority)
            line(QStringLiteral("- ") + view.nameFor(note.userId()) + QStringLiteral(": ") + note.body());
        line({});
    }
    if (!view.objections.isEmpty()) {
        line(QStringLiteral("## Objections to the close"));
        // An objection without a target is labelled "close", the same fallback as in the on-screen
        // record.
        for (const TeamNote& note : view.objections)
            line(QStringLiteral("- ") + view.nameFor(note.userId()) + QStringLiteral(" (") +
                 note.targetId().value_or(QStringLiteral("close")) + QStringLiteral("): ") + note.body());
        line({});
    }
    if (!view.dissents.isEmpty()) {
        line(QStringLiteral("## Devil's advocate"));
        for (const TeamNote& note : view.dissents)
            line(QStringLiteral("- ") + view.nameFor(note.userId()) + QStringLiteral(": ") + note.body());
        line({});
    }
    // Cuts the last section's blank line together with any whitespace that ended the final note.
    // Only the end is touched, so blank lines between sections stay.
    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1).isSpace())
        --end;
    out.truncate(end);
    return out;
}

// Makes a one-line quote of at most 80 UTF-16 units. Each newline is swapped for one space, so
// that step does not alter the length. A text of 80 is returned in full; one of 81 keeps its first
// 77 and gets three dots, which is 80 again.
QString snippet(const QString& text)
{
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    if (line.size() <= 80)
        return line;
    return line.left(77) + QStringLiteral("...");
}

// --- TeamRolesPanel ------------------------------------------------------------------

TeamRolesPanel::TeamRolesPanel(qm::ProviderContainer& container, QString roomId, QList<RoomMember> members,
                               bool canEdit, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_roomId(std::move(roomId))
    , m_members(std::move(members))
    , m_canEdit(canEdit)
{
    // The column must exist before the first render, because rebuild() adds the panel to layout().
    columnOf(this);
    m_ref = std::make_unique<qm::WidgetRef>(container, [this](qm::WidgetRef& ref) { render(ref); });
    m_ref->renderNow();
}

TeamRolesPanel::~TeamRolesPanel() = default;

// An equal list is dropped early, so rows that would come out the same are not replaced. A
// different one rebuilds directly from the roles already held, without waiting for a reload.
void TeamRolesPanel::setMembers(QList<RoomMember> members)
{
    if (members == m_members)
        return;
    m_members = std::move(members);
    rebuild();
}

void TeamRolesPanel::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<TeamRoleMap> roles = ref.watch(roomRolesProvider(m_roomId));
    // While it loads, the last roles shown (none at first) stand, and a reload
    // that brings the same roles (every room change reloads them) leaves the
    // rows as they are.
    const TeamRoleMap* loaded = roles.valueOrNull();
    // The early return needs a panel on screen. On the first render there is none, so the rebuild
    // runs even while the load is pending and shows what effectiveRoles makes of an empty map.
    if (m_panel && (!loaded || *loaded == m_explicit))
        return;
    if (loaded)
        m_explicit = *loaded;
    rebuild();
}

void TeamRolesPanel::rebuild()
{
    // deleteLater() waits for the event loop, so the old panel is hidden at once; otherwise it
    // would keep its place in the column beside the new one until then.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // The result stays local and m_explicit is left as loaded, because a role's absence from
    // m_explicit is what marks its row as rotating further down.
    const TeamRoleMap effective = effectiveRoles(m_explicit, m_members, m_roomId);
    if (effective.isEmpty()) {
        hide();
        return;
    }
    auto* panel = new RoundedBox(ColorRole([](const AppPalette& p) { return p.surface; }), borderRole(), 20);
    panel->setObjectName(QStringLiteral("team_roles_panel"));
    auto* column = columnOf(panel, 0, QMargins(16, 14, 16, 14));
    auto* caption = new KitText(QStringLiteral("บทบาทในทีม (ROLES)"), TextRoles::sectionLabel(), ColorRoles::inkMuted());
    column->addWidget(caption);
    column->addSpacing(4);
    QPointer<TeamRolesPanel> self(this);
    for (TeamRole role : kRoleOrder) {
        const std::optional<QString> holder = effective.holder(role);
        if (!holder)
            continue;
        // Stays empty when the viewer may not edit, which makes RoleRow a plain text row.
        std::function<void()> onTap;
        if (m_canEdit) {
            // The holder is captured as it stood when the row was built, and becomes the checked
            // entry of the sheet.
            onTap = [self, role, holder] {
                if (self)
                    self->reassign(role, holder);
            };
        }
        // The mark depends on the loaded choice, not on who holds the role: if only the scribe was
        // chosen, the scribe row is unmarked and the owner and timekeeper rows are shown as
        // rotating.
        column->addWidget(new RoleRow(role, holderName(m_members, *holder), !m_explicit.contains(role), onTap));
    }
    column->addSpacing(6);
    column->addWidget(new PrincipleNote(
        QStringLiteral("ทีมจำได้ดีขึ้นเมื่อรู้ว่าเรื่องไหนอยู่กับใคร (transactive memory) — บทบาทจึงต้องมีชื่อคนกำกับ")));
    if (m_canEdit) {
        auto* hint = new KitText(QStringLiteral("แตะเพื่อเปลี่ยนคน — ค่าเริ่มต้นหมุนเวียนกันไป"), TextRoles::bodySmall(),
                                 ColorRoles::inkMuted());
        hint->setObjectName(QStringLiteral("team_roles_hint"));
        column->addSpacing(4);
        column->addWidget(hint);
    }
    m_panel = panel;
    layout()->addWidget(panel);
    // An earlier rebuild without roles may have hidden the panel, so it has to be shown again.
    // Without a parent, show() would open it as a window of its own; then showing is left to the
    // owner.
    if (parentWidget())
        show();
}

QCoro::Task<> TeamRolesPanel::reassign(TeamRole role, std::optional<QString> currentHolder)
{
    // Everything needed after the sheet is copied before the first suspension, since the panel may
    // be destroyed while the sheet is open. The change is then still saved, as the code after the
    // wait uses these locals. The container is held by a plain pointer and must outlive the
    // coroutine.
    QPointer<TeamRolesPanel> self(this);
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const QList<RoomMember> members = m_members;
    SheetOptions options;
    options.key = QStringLiteral("role_pick_sheet");
    // Captures by value, because the sheet's builder is handed over and must not depend on the
    // panel's members.
    BottomSheetRoute::Builder build = [role, members, currentHolder](BottomSheetRoute& route) {
        return rolePicker(route, role, members, currentHolder);
    };
    const OverlayRoute::Result result = co_await showModalBottomSheet(this, std::move(build), std::move(options));
    const std::optional<QString> picked = overlayValue<QString>(result);
    // Ends without a write when the sheet gave no user id or when the present holder was picked
    // again. If the role had no holder, any picked id passes.
    if (!picked || picked == currentHolder)
        co_return;
    try {
        // Carries only the role that was changed; rotating holders of other roles are not sent, so
        // they are not turned into explicit choices here.
        const TeamRoleAssignments change{{role, *picked}};
        const std::shared_ptr<SessionGateway> gateway = container->read(sessionGatewayProvider);
        co_await gateway->setRoomRoles(roomId, change);
        // Has to follow the finished write: invalidated earlier, the provider could fetch the old
        // roles again. The panel is not updated by hand; it gets the new map through render().
        container->invalidate(roomRolesProvider(roomId));
    } catch (...) {
        qDebug().noquote() << "set team roles failed:" << qm::errorText(std::current_exception());
        // The message needs a live widget to attach to, so once the panel is gone the failure is
        // only logged. Hiding the current message first lets a repeated failure show its own.
        if (self) {
            hideCurrentSnackBar(self);
            showSnackBar(self, QStringLiteral("เปลี่ยนบทบาทไม่สำเร็จ ลองอีกครั้ง"), std::chrono::seconds(4));
        }
    }
}

// --- TeamRolesStrip ---------------------------------------------------------------------

TeamRolesStrip::TeamRolesStrip(const TeamRoleMap& roles, const std::function<QString(const QString&)>& nameFor,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("team_roles_strip"));
    auto* flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Roles without a holder are passed over. The name callback is used only inside this
    // constructor and not stored, so a caller may pass one that captures local references.
    for (TeamRole role : kRoleOrder) {
        const std::optional<QString> holder = roles.holder(role);
        if (!holder)
            continue;
        auto* chip = new Pill(TeamRoleX::title(role) + QStringLiteral(": ") + nameFor(*holder), ColorRoles::ink(),
                              roleIcon(role));
        chip->setObjectName(QStringLiteral("team_roles_chip_") + TeamRoleX::wireKey(role));
        chip->setFill(surfaceAltRole());
        flow->addWidget(chip);
    }
    if (roles.isEmpty())
        hide();
}

// --- TeamTimerNotice --------------------------------------------------------------------

TeamTimerNotice::TeamTimerNotice(std::optional<std::chrono::milliseconds> remaining, bool expired, bool viewerIsHost,
                                 bool paused, std::optional<QString> timekeeperName, QWidget* parent)
    : QWidget(parent)
{
    // The arguments choose one of three results: the expired box, the remaining-time line, or a
    // hidden widget. There are no setters, so each new time needs a new notice.
    auto* outer = columnOf(this);
    // Tested before the remaining time, so an expired timer shows the box whatever time is passed
    // with it.
    if (expired) {
        auto* box = new RoundedBox(ColorRoles::withOpacity(ColorRoles::fixed(QColor::fromRgba(0xFFF2B705)), 0.14),
                                   borderRole(), 16);
        box->setObjectName(QStringLiteral("team_timer_expired"));
        auto* column = columnOf(box, 6, QMargins(16, 12, 16, 12));
        auto* heading = new KitText(QStringLiteral("หมดเวลาแนะนำแล้ว"), TextRoles::titleSmall(), ColorRoles::ink());
        heading->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
        column->addWidget(heading);
        // Gathers each visible text as it is added, so the spoken version has the same parts in
        // the same order, with the timekeeper only when there is one.
        QStringList spoken{heading->text()};
        const QString line =
            viewerIsHost
                ? QStringLiteral("ไม่มีอะไรถูกล็อก คนที่ยังเขียนอยู่ส่งต่อได้ — คุณเลือกเองว่าจะเพิ่มเวลาหรือเปิดคำตอบ")
                : QStringLiteral("ไม่มีอะไรถูกล็อก เขียนต่อให้จบแล้วส่งได้ — โฮสต์จะเป็นคนเปิดคำตอบ");
        column->addWidget(new KitText(line, TextRoles::bodyMedium(), ColorRoles::ink()));
        spoken << line;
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
        outer->addWidget(box);
        // The event goes out after the box has its accessible text, so a reader that reacts at
        // once finds it. Since it is sent from the constructor, each new expired notice announces
        // itself again.
        if (QAccessible::isActive()) {
            QAccessibleEvent event(box, QAccessible::Alert);
            QAccessible::updateAccessibility(&event);
        }
        return;
    }
    if (!remaining) {
        hide();
        return;
    }
    // The cast drops the fraction: 59,999 ms is shown as 59 seconds, and the last 999 ms as 0.
    const QString time = formatSeconds(std::chrono::duration_cast<std::chrono::seconds>(*remaining).count());
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("team_timer_line"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new KitIcon(paused ? kPause : KitIcons::timer, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
    auto* text = new KitText(paused ? time + QStringLiteral(" · พักเวลา") : QStringLiteral("เวลาแนะนำ ") + time,
                             TextRoles::labelLarge(), ColorRoles::inkMuted());
    text->setObjectName(QStringLiteral("team_timer_text"));
    text->setSingleLine(true);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    Accessibility::makeSingleNode(line, QAccessible::StaticText, QStringLiteral("Suggested time remaining ") + time);
    outer->addWidget(line);
}

// --- DissentCard ------------------------------------------------------------------------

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
    auto* who = new KitText(kCaptionDevil + QStringLiteral(" · ") + dissenterName, TextRoles::labelLarge(), red);
    who->setObjectName(QStringLiteral("dissent_card_author"));
    head->addWidget(who, 1, Qt::AlignVCenter);
    column->addLayout(head);
    // An idea that is missing or only whitespace leaves the line out, so no empty quotation marks
    // appear.
    if (attackedIdea && !attackedIdea->trimmed().isEmpty()) {
        auto* idea = new KitText(QStringLiteral("ค้านไอเดีย: ") + quoted(snippet(*attackedIdea)), TextRoles::bodySmall(),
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
}

// --- DissentComposer --------------------------------------------------------------------

DissentComposer::DissentComposer(std::optional<QString> leadingIdea, const QString& initialText, Send send,
                                 QWidget* parent)
    : QWidget(parent), m_send(std::move(send))
{
    setObjectName(QStringLiteral("dissent_composer"));
    const ColorRole red = ColorRoles::fixed(AppColors::error());
    auto* box = new RoundedBox(ColorRole([](const AppPalette& p) { return p.surface; }), red, 16, 1.5);
    columnOf(this)->addWidget(box);
    auto* column = columnOf(box, 8, QMargins(16, 14, 16, 14));
    auto* heading = new KitText(QStringLiteral("รอบนี้คุณคือ ") + kCaptionDevil, TextRoles::titleSmall(), red);
    heading->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
    column->addWidget(heading);
    column->addWidget(new KitText(QStringLiteral("หาเหตุผลที่ดีที่สุดว่าทำไมไอเดียที่นำอยู่อาจผิด ทีมจะเห็นก่อนโหวต"),
                                  TextRoles::bodyMedium(), ColorRoles::ink()));
    if (leadingIdea) {
        auto* idea = new KitText(QStringLiteral("ไอเดียที่นำอยู่: ") + quoted(snippet(*leadingIdea)),
                                 TextRoles::bodySmall(), ColorRoles::inkMuted());
        idea->setObjectName(QStringLiteral("dissent_leading_idea"));
        idea->setStyleAdjust([](TextStyle style) {
            style.italic = true;
            return style;
        });
        column->addWidget(idea);
    }
    m_field = new GrowingTextField(2, 5);
    m_field->setObjectName(QStringLiteral("dissent_field"));
    m_field->setPlaceholderText(QStringLiteral("ไอเดียนี้จะพังถ้า..."));
    // Text and callback are set in this order, and before the counter and button exist, for a
    // reason: edited() ends in refresh(), which uses both. The initial text is therefore cut here
    // by hand to the limit that edited() applies to typing.
    m_field->setText(firstGraphemes(initialText, kMaxLength));
    m_field->setOnChanged([this](const QString&) { edited(); });
    column->addWidget(m_field);
    m_counter = new KitText({}, TextRoles::labelSmall(), ColorRoles::inkMuted());
    m_counter->setObjectName(QStringLiteral("dissent_counter"));
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);
    column->addWidget(new PrincipleNote(QStringLiteral("ทีมที่มีคนได้รับบทค้านเห็นจุดอ่อนมากกว่าทีมที่รอให้ใครกล้าค้านเอง "
                                                       "(devil's advocacy) — ค้านไอเดีย ไม่ใช่ค้านคน")));
    QPointer<DissentComposer> self(this);
    // The button's callback holds a guarded pointer and returns at once; the sending itself goes
    // on in a coroutine that the callback starts and does not wait for.
    m_submit = new BusyButton(QStringLiteral("ส่งข้อค้าน"), ButtonVariant::filled, [self] {
        if (!self)
            return;
        // The send's own failure is the engine's to report; here only a line.
        [](QPointer<DissentComposer> composer) -> QCoro::Task<> {
            // The composer is a parameter of this lambda, not a capture: parameters are copied
            // into the coroutine's frame, while captures would vanish with the temporary lambda at
            // the first suspension.
            try {
                co_await composer->send();
            } catch (...) {
                qDebug().noquote() << "post dissent failed:" << qm::errorText(std::current_exception());
            }
        }(self);
    });
    m_submit->setObjectName(QStringLiteral("dissent_submit"));
    m_submit->spinner()->setFixedSize(20, 20);
    column->addWidget(m_submit);
    // Brings the counter and the button in line with the initial text; an empty field starts with
    // 0 on the counter and a disabled button.
    refresh();
}

QString DissentComposer::text() const
{
    return m_field->text();
}

void DissentComposer::edited()
{
    const QString text = m_field->text();
    // The limit counts user-perceived characters. What goes over is taken from the end of the
    // text, even if the typing was in the middle, and the cursor moves to the end because the
    // whole text was replaced. The cut text fits the limit, so a change notice caused by setText
    // would not cut again.
    if (graphemeCount(text) > kMaxLength) {
        m_field->setText(firstGraphemes(text, kMaxLength));
        m_field->moveCursor(QTextCursor::End);
    }
    refresh();
}

void DissentComposer::refresh()
{
    m_counter->setText(QString::number(graphemeCount(m_field->text())) + QStringLiteral("/") +
                       QString::number(kMaxLength));
    // The busy state is set first, and the enabled state is touched only when nothing is being
    // sent, so typing during a send does not enable the button.
    m_submit->setBusy(m_sending);
    if (!m_sending)
        m_submit->setEnabled(!m_field->text().trimmed().isEmpty());
}

QCoro::Task<> DissentComposer::send()
{
    const QString text = m_field->text().trimmed();
    // The second test stops a repeated call while the first is still waiting, so one note is not
    // posted twice. Whitespace alone counts as no text.
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<DissentComposer> self(this);
    // Set before the first suspension, as the test above relies on it.
    m_sending = true;
    refresh();
    std::exception_ptr failure;
    try {
        co_await m_send(text);
    } catch (...) {
        // The exception is kept, not handled, so that the busy state is reset after success and
        // failure alike before the caller gets it. The field is not cleared in either case: after
        // a failure the text is there for another try, and after success the section replaces the
        // composer once its view has the note.
        failure = std::current_exception();
    }
    // The wait may have outlived the composer, for example when a new view put the card in its
    // place, so members are touched only behind this check.
    if (self) {
        m_sending = false;
        refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// --- DissentSection ---------------------------------------------------------------------

DissentSection::DissentSection(const TeamGameView& view, std::shared_ptr<TeamGameActions> actions, QWidget* parent)
    : QWidget(parent), m_column(columnOf(this)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dissent_section"));
    setView(view);
}

DissentComposer* DissentSection::composer() const
{
    // The cast relies on setView changing m_shown and m_content together: with the composer state,
    // the content is a DissentComposer. In the other states callers get null.
    return m_shown == Shown::composer ? static_cast<DissentComposer*>(m_content) : nullptr;
}

// Works in two steps: first it derives the wanted state and a key of the texts that state
// displays, then it replaces the content only if one of them differs. That way frequent view
// updates do not rebuild an unchanged card or waiting box.
void DissentSection::setView(const TeamGameView& view)
{
    Shown next = Shown::nothing;
    QString key;
    if (view.dissenterId) {
        // An existing note comes before the question of who is looking, so the devil's advocate
        // also moves from composer to card once it is posted.
        if (view.dissent) {
            next = Shown::card;
            const std::optional<TeamAnswer> target = view.answerById(view.dissent->targetId());
            // Joins the texts the card displays: author, body and attacked idea. A change in one
            // of them, such as a new name for the author, yields a new key and so a new card.
            key = view.nameFor(view.dissent->userId()) + u'\n' + view.dissent->body() + u'\n' +
                  (target ? target->content() : QString());
        } else if (view.amDissenter()) {
            next = Shown::composer;
            const std::optional<TeamAnswer> leading = view.answerById(view.leadingIdeaId);
            // The plus sign tells a leading idea with empty content ("+") from no leading idea (an
            // empty key).
            key = leading ? QStringLiteral("+") + leading->content() : QString();
        } else {
            next = Shown::waiting;
            key = view.nameFor(*view.dissenterId);
        }
    }
    // The nothing state is left out of this shortcut and runs through to hide(), which matters for
    // the first call: m_shown already says nothing then, but the widget has not been hidden.
    if (next != Shown::nothing && next == m_shown && key == m_shownKey && m_content)
        return;
    // A composer keeps its text: only the leading idea line would change, and
    // the text matters more than a refreshed quote.
    if (next == Shown::composer && m_shown == Shown::composer && m_content)
        return;
    // Hidden at once because the deletion is deferred. The old content can be a composer still
    // waiting in send(), whose own check covers its deletion.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_shown = next;
    m_shownKey = key;
    switch (next) {
    case Shown::nothing:
        hide();
        return;
    case Shown::card: {
        const std::optional<TeamAnswer> target = view.answerById(view.dissent->targetId());
        // The target is looked up in the same view as for the key. If it is not found, the card
        // gets no idea and omits the quote.
        m_content = new DissentCard(view.nameFor(view.dissent->userId()), view.dissent->body(),
                                    target ? std::optional<QString>(target->content()) : std::nullopt);
        break;
    }
    case Shown::composer: {
        const std::optional<TeamAnswer> leading = view.answerById(view.leadingIdeaId);
        // The callback takes its own share of the actions and does not capture the section, so the
        // composer depends on the actions alone.
        std::shared_ptr<TeamGameActions> actions = m_actions;
        m_content = new DissentComposer(leading ? std::optional<QString>(leading->content()) : std::nullopt, QString(),
                                        [actions](QString text) { return actions->postDissent(std::move(text)); });
        break;
    }
    case Shown::waiting: {
        auto* box = new RoundedBox(surfaceAltRole(), {}, 16);
        box->setObjectName(QStringLiteral("dissent_waiting"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        row->addWidget(new KitIcon(AppIcons::gavel, 18, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
        auto* text = new KitText(kCaptionDevil + QStringLiteral(" รอบนี้: ") + view.nameFor(*view.dissenterId) +
                                     QStringLiteral(" — กำลังเขียนข้อค้านไอเดียที่นำอยู่"),
                                 TextRoles::bodyMedium(), ColorRoles::inkMuted());
        text->setObjectName(QStringLiteral("dissent_waiting_text"));
        row->addWidget(text, 1);
        m_content = box;
        break;
    }
    }
    // Only states with content get here, since the nothing case returned above; m_content is
    // therefore set.
    m_column->addWidget(m_content);
    // Undoes the hide() of an earlier view without content, and as in the roles panel leaves a
    // parentless widget hidden.
    if (parentWidget())
        show();
}

// --- TeamRecordSection ------------------------------------------------------------------

TeamRecordSection::TeamRecordSection(const TeamGameView& view, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("team_record"));
    auto* column = columnOf(this, 8);
    const auto caption = [column](const QString& text) {
        column->addSpacing(8);
        column->addWidget(new KitText(text, TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    };
    // Holds the view by reference, which suffices because the strip calls it only while being
    // constructed.
    const auto nameFor = [&view](const QString& userId) { return view.nameFor(userId); };

    if (!view.roles.isEmpty()) {
        caption(QStringLiteral("บทบาท (ROLES)"));
        column->addWidget(new TeamRolesStrip(view.roles, nameFor));
    }
    // Tests the sum, not whether the map is empty: a map holding only zeros shows no tally here,
    // although the Markdown record would still list it.
    int votes = 0;
    for (const auto& [decision, count] : view.finalCounts)
        votes += count;
    if (votes > 0) {
        caption(QStringLiteral("ผลโหวตสุดท้าย (FINAL VOTE)"));
        auto* tally = new QWidget;
        tally->setObjectName(QStringLiteral("team_record_tally"));
        auto* flow = new FlowLayout(tally, 16, 6);
        // A list, so if several decisions are returned as winners, each of them is set in bold.
        const QList<Decision> winners = view.winningDecisions();
        for (Decision decision : kDecisionOrder) {
            const auto found = view.finalCounts.find(wireName(decision));
            const int count = found == view.finalCounts.end() ? 0 : found->second;
            auto* item = new KitText(wireName(decision).toUpper() + u' ' + QString::number(count), TextRoles::bodyMedium(),
                                     ColorRoles::ink());
            item->setObjectName(QStringLiteral("team_record_tally_") + wireName(decision));
            item->setSingleLine(true);
            if (winners.contains(decision))
                item->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
            flow->addWidget(item);
        }
        column->addWidget(tally);
    }
    if (!view.minority.isEmpty()) {
        caption(QStringLiteral("เสียงที่ไม่เห็นด้วย (DISSENT RECORDED)"));
        for (const TeamNote& note : view.minority)
            column->addWidget(new KitText(view.nameFor(note.userId()) + QStringLiteral(": ") + quoted(note.body()),
                                          TextRoles::bodyMedium(), ColorRoles::ink()));
    }
    if (!view.objections.isEmpty()) {
        caption(QStringLiteral("ข้อแย้งตอนปิด (CLOSE OBJECTIONS)"));
        for (const TeamNote& note : view.objections) {
            auto* line = new KitText(view.nameFor(note.userId()) + QStringLiteral(" (") +
                                         note.targetId().value_or(QStringLiteral("close")) + QStringLiteral("): ") +
                                         quoted(note.body()),
                                     TextRoles::bodyMedium(), ColorRoles::ink());
            line->setObjectName(QStringLiteral("team_record_objection_") + note.id());
            column->addWidget(line);
        }
    }
    if (!view.dissents.isEmpty()) {
        caption(kCaptionDevil.toUpper());
        // The card is given no attacked idea, so the record shows author and body without the
        // quoted line.
        for (const TeamNote& note : view.dissents)
            column->addWidget(new DissentCard(view.nameFor(note.userId()), note.body(), std::nullopt));
    }
}

} // namespace qm
