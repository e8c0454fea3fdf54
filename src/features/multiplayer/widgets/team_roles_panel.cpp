/*
 * Shows who holds each team role and, where editing is allowed, lets a tap hand the role to
 * another member. render() stores the assigned roles from the provider in m_explicit, and
 * rebuild() completes them through effectiveRoles() and draws a row per held role. A tap runs
 * reassign(), which waits for a choice in a bottom sheet and writes it with assignRoomRole(). The
 * panel doesn't alter its own roles at that point: a new holder appears when the provider delivers
 * the changed roles to render().
 */
#include "features/multiplayer/widgets/team_roles_panel.h"

#include "core/theme/app_palette.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "domain/models/player_label.h"
#include "core/widgets/snack_bar.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/widgets/group_norms_common.h"
#include "features/multiplayer/data/room_roles_provider.h"

#include "qm/errors.h"

#include <QAccessible>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace qm {

namespace {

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

// A holder who is not in the member list gets the general player label, so the row still shows
// something in place of a name.
QString holderName(const QList<RoomMember>& members, const QString& userId)
{
    for (const RoomMember& member : members) {
        if (member.userId() == userId)
            return member.label();
    }
    return playerLabel();
}

// One role of the panel; with a tap action the whole row reacts to taps.
class RoleRow : public QWidget {
public:
    RoleRow(TeamRole role, const QString& holder, bool rotating, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("team_role_") + TeamRoleX::wireKey(role));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(12);
        row->addWidget(new KitIcon(norms::roleIcon(role), 22, ColorRoles::ink()), 0, Qt::AlignVCenter);
        auto* texts = new QWidget;
        auto* column = columnOf(texts, 2);
        auto* label = new KitText(TeamRoleX::label(role), TextRoles::titleSmall(), ColorRoles::ink());
        label->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
        column->addWidget(label);
        column->addWidget(new KitText(roleDuty(role), TextRoles::bodySmall(), ColorRoles::inkMuted()));
        row->addWidget(texts, 1);
        // The suffix marks a holder who was filled in rather than assigned. The same string goes
        // into the accessible name below, so it is not a visual hint only.
        const QString shown = holder + (rotating ? QStringLiteral(" · หมุนเวียน") : QString());
        auto* name = new KitText(shown, TextRoles::bodyMedium(), ColorRoles::ink());
        name->setObjectName(QStringLiteral("team_role_holder"));
        name->setSingleLine(true);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(name, 0, Qt::AlignVCenter);
        // Without an action the row gets no edit icon, hand cursor or keyboard focus, and is
        // announced as static text instead of a button.
        if (m_onTap) {
            row->addWidget(new KitIcon(KitIcons::edit, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
        Accessibility::makeSingleNode(this, m_onTap ? QAccessible::Button : QAccessible::StaticText,
                                      TeamRoleX::label(role) + QStringLiteral(": ") + shown);
    }

    bool isTappable() const { return bool(m_onTap); }

protected:
    // Acts on release and only inside the row, so a press can be called off by dragging away
    // before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Makes the row work from the keyboard like a button. A key used here goes no further;
        // other keys reach the base class, which lets them travel on to the parent.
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
    // The entries hold a guarded pointer, so a tap handled after the route is gone does nothing.
    QPointer<BottomSheetRoute> sheet(&route);
    for (const RoomMember& member : canonicalOrder(members)) {
        const QString userId = member.userId();
        auto* entry = new KitButton(member.label(), ButtonVariant::text, [sheet, userId] {
            if (sheet)
                sheet->close(QVariant(userId));
        });
        entry->setObjectName(QStringLiteral("role_pick_") + userId);
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(entry, 1);
        // With no current holder no entry is checked.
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

TeamRolesPanel::TeamRolesPanel(qm::ProviderContainer& container, QString roomId, QList<RoomMember> members,
                               bool canEdit, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_roomId(std::move(roomId))
    , m_members(std::move(members))
    , m_canEdit(canEdit)
{
    columnOf(this);
    // Created last, once the layout and the other members are in place, because its callback runs
    // render(), which relies on them. renderNow() then draws the panel without waiting for a
    // change.
    m_ref = std::make_unique<qm::WidgetRef>(container, [this](qm::WidgetRef& ref) { render(ref); });
    m_ref->renderNow();
}

TeamRolesPanel::~TeamRolesPanel() = default;

void TeamRolesPanel::setMembers(QList<RoomMember> members)
{
    if (members == m_members)
        return;
    m_members = std::move(members);
    // Members affect both the names shown and the holders that are filled in, so the rows are
    // redrawn even though the assigned roles are the same.
    rebuild();
}

void TeamRolesPanel::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<TeamRoleMap> roles = ref.watch(roomRolesProvider(m_roomId));
    // While it loads, the last roles shown (none at first) stand, and a reload
    // that brings the same roles (every room change reloads them) leaves the
    // rows as they are.
    const TeamRoleMap* loaded = roles.valueOrNull();
    // The check on m_panel lets the first call through before anything is loaded, so the panel can
    // start from an empty m_explicit with filled-in holders. Once a panel stands, only a loaded
    // map that differs goes further.
    if (m_panel && (!loaded || *loaded == m_explicit))
        return;
    if (loaded)
        m_explicit = *loaded;
    rebuild();
}

void TeamRolesPanel::rebuild()
{
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        // Reset at once, because the early return below may leave no panel, and render() takes a
        // null pointer as the sign that it still has to draw.
        m_panel = nullptr;
    }
    const TeamRoleMap effective = effectiveRoles(m_explicit, m_members, m_roomId);
    // With no holder for any role the whole widget is hidden, so it leaves no empty frame behind.
    if (effective.isEmpty()) {
        hide();
        return;
    }
    auto* panel = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 20);
    panel->setObjectName(QStringLiteral("team_roles_panel"));
    auto* column = columnOf(panel, 0, QMargins(16, 14, 16, 14));
    auto* caption = new KitText(QStringLiteral("บทบาทในทีม (ROLES)"), TextRoles::sectionLabel(), ColorRoles::inkMuted());
    column->addWidget(caption);
    column->addSpacing(4);
    QPointer<TeamRolesPanel> self(this);
    for (TeamRole role : norms::kRoleOrder) {
        const std::optional<QString> holder = effective.holder(role);
        if (!holder)
            continue;
        std::function<void()> onTap;
        if (m_canEdit) {
            // The task is not awaited here: the coroutine carries on by itself and deals with a
            // failed write on its own. The handler passes the holder shown in this row, which the
            // picker checks and reassign() compares with the choice.
            onTap = [self, role, holder] {
                if (self)
                    self->reassign(role, holder);
            };
        }
        // A role that is missing from m_explicit got its holder from effectiveRoles(), and the row
        // marks it as rotating.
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
    // Undoes an earlier hide() now that there are roles to show. Without a parent, show() would
    // open the panel as a window of its own, so it is skipped.
    if (parentWidget())
        show();
}

QCoro::Task<> TeamRolesPanel::reassign(TeamRole role, std::optional<QString> currentHolder)
{
    // Whatever is needed after the waits is copied into locals, because the panel may be destroyed
    // while the sheet is open. The choice can then still be written; only the failure notice needs
    // the panel.
    QPointer<TeamRolesPanel> self(this);
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const QList<RoomMember> members = m_members;
    SheetOptions options;
    options.key = QStringLiteral("role_pick_sheet");
    BottomSheetRoute::Builder build = [role, members, currentHolder](BottomSheetRoute& route) {
        return rolePicker(route, role, members, currentHolder);
    };
    const OverlayRoute::Result result = co_await showModalBottomSheet(this, std::move(build), std::move(options));
    const std::optional<QString> picked = overlayValue<QString>(result);
    // Closing the sheet without a choice writes nothing, and neither does picking the member
    // already shown. Picking the present holder of a rotating role therefore leaves it rotating
    // instead of assigning it.
    if (!picked || picked == currentHolder)
        co_return;
    try {
        co_await assignRoomRole(*container, roomId, role, *picked);
    } catch (...) {
        // The error stops here, since the tap handler doesn't wait for this task. It is logged in
        // each case, and the notice appears only if the panel still exists.
        qDebug().noquote() << "set team roles failed:" << qm::errorText(std::current_exception());
        if (self) {
            hideCurrentSnackBar(self);
            showSnackBar(self, QStringLiteral("เปลี่ยนบทบาทไม่สำเร็จ ลองอีกครั้ง"), std::chrono::seconds(4));
        }
    }
}

} // namespace qm
