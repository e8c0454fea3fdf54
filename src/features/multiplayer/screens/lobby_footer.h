#pragma once

#include "domain/models/room.h"
#include "domain/models/room_member.h"

#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qm {

class BusyButton;
class KitText;
class LobbyScreen;

// The bar under the lobby's list: the host's LOCK, START SESSION and the
// hint under it, every other member's I'M READY. Its top border runs across
// the window; its controls keep to the list's readable width, centred under
// it. The buttons start the screen's flows.
class LobbyFooter : public QWidget {
public:
    explicit LobbyFooter(LobbyScreen& screen);

    // The controls for the member (the host's, or a member's with the
    // member's own entry); busy while one of the screen's requests runs.
    void refresh(const Room& room, const QList<RoomMember>& members, bool isHost,
                 const std::optional<RoomMember>& mine, bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr qreal kMaxWidth = 720;
    static QMarginsF insets() { return QMarginsF(16, 12, 16, 16); }

    void build(bool isHost);

    QPointer<LobbyScreen> m_screen;
    QVBoxLayout* m_column;
    // The controls of the member's part, made anew when it changes.
    QWidget* m_controls = nullptr;
    bool m_host = false;
    BusyButton* m_lock = nullptr;
    BusyButton* m_start = nullptr;
    KitText* m_hint = nullptr;
    BusyButton* m_ready = nullptr;
};

} // namespace qm
