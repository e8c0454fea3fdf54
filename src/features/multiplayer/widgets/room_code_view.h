#pragma once
// The room code as the lobby shows it: the code card with copy and invite
// actions and the invite link as a QR code.

#include "qm/state.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace qm {

class KitButton;

// "ROOM CODE", the code (selectable, read out character by character), its
// QR code and the COPY and INVITE buttons. Copy puts the code on the
// clipboard; invite opens the share sheet and, when sharing fails or is not
// available, copies the invite link instead.
class RoomCodeCard : public QWidget {
    Q_OBJECT
public:
    RoomCodeCard(qm::ProviderContainer& container, const QString& code, QWidget* parent = nullptr);

    // "Room code Q M - 7 5 3 2"
    static QString spokenCode(const QString& code);
    static QString inviteText(const QString& code);
    static QString inviteSubject(const QString& code);

    void copy();
    QCoro::Task<> invite();

private:
    qm::ProviderContainer* m_container;
    QString m_code;
};

} // namespace qm
