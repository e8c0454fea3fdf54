/*
 * Shows the lobby's action buttons for one of two parts, the host's or another member's. Control
 * enters through refresh(), which calls build() on first use or when the part changes, then writes
 * labels and the enabled and busy states to the buttons of that part. Presses go to the
 * LobbyScreen, and its requests come back here as the busy flag of a later refresh().
 */
#include "features/multiplayer/screens/lobby_footer.h"

#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "features/multiplayer/screens/lobby_screen.h"

#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kLockOpen{0xe898};

} // namespace

LobbyFooter::LobbyFooter(LobbyScreen& screen)
    : BottomBar(720, QMarginsF(16, 12, 16, 16), ColorRoles::background()), m_screen(&screen)
{
    setObjectName(QStringLiteral("lobby_footer"));
}

// Replaces the controls as a whole. All four pointers are cleared first because only one part's
// widgets exist afterwards: the host's lock, start and hint, or the single ready button. Code that
// uses them must check the part first, as refresh() does.
void LobbyFooter::build(bool isHost)
{
    if (m_controls) {
        m_controls->hide();
        m_controls->deleteLater();
    }
    m_controls = new QWidget;
    QVBoxLayout* controls = columnOf(m_controls, 8);
    m_lock = nullptr;
    m_start = nullptr;
    m_hint = nullptr;
    m_ready = nullptr;
    QPointer<LobbyScreen> screen = m_screen;
    if (isHost) {
        m_lock = new BusyButton(QStringLiteral("LOCK"), ButtonVariant::outlined, [screen] {
            if (screen)
                screen->toggleLock();
        });
        m_lock->setObjectName(QStringLiteral("lobby_lock_button"));
        m_lock->spinner()->hide();
        controls->addWidget(m_lock, 0, Qt::AlignHCenter);
        m_start = new BusyButton(QStringLiteral("START SESSION"), ButtonVariant::filled, [screen] {
            if (screen)
                screen->start();
        });
        m_start->setObjectName(QStringLiteral("lobby_start_button"));
        m_start->spinner()->setFixedSize(20, 20);
        controls->addWidget(m_start);
        m_hint = new KitText({}, TextRoles::bodySmall(), ColorRoles::inkMuted());
        m_hint->setObjectName(QStringLiteral("lobby_start_hint"));
        m_hint->setAlignment(Qt::AlignHCenter);
        controls->addWidget(m_hint);
    } else {
        m_ready = new BusyButton(QStringLiteral("I'M READY"), ButtonVariant::filled, [screen] {
            if (screen)
                screen->toggleReady();
        });
        m_ready->setObjectName(QStringLiteral("lobby_ready_button"));
        m_ready->spinner()->setFixedSize(20, 20);
        controls->addWidget(m_ready);
    }
    column()->addWidget(m_controls);
    m_host = isHost;
}

void LobbyFooter::refresh(const Room& room, const QList<RoomMember>& members, bool isHost,
                          const std::optional<RoomMember>& mine, bool busy)
{
    // m_host says nothing until controls exist, so the first call builds them whatever its value.
    if (!m_controls || m_host != isHost)
        build(isHost);
    if (isHost) {
        m_lock->setLabel(room.isLocked() ? QStringLiteral("UNLOCK") : QStringLiteral("LOCK"));
        m_lock->setGlyph(room.isLocked() ? kLockOpen : KitIcons::lock);
        m_lock->setEnabled(!busy);
        // The start button alone shows the spinner of a running request.
        m_start->setBusy(busy);
        // Skipped while a request runs, so that a member update in the meantime does not switch
        // the button back on. A host alone gives 1 >= 2, so the button is off; a second member
        // turns it on.
        if (!busy)
            m_start->setEnabled(members.size() >= 2);
        m_hint->setText(LobbyController::startHint(members));
    } else {
        // The label names what a press will do, not the present state. A member whose entry is not
        // in the list counts as not ready, as in the screen's toggleReady().
        m_ready->setLabel(mine && mine->isReady() ? QStringLiteral("NOT READY") : QStringLiteral("I'M READY"));
        m_ready->setBusy(busy);
    }
}

} // namespace qm
