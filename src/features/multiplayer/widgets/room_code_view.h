#pragma once
// The room code as the lobby shows it: the code card with copy and invite
// actions, and the invite link as a QR code.

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace qm {

class KitButton;

// The invite link of a code as a QR code (byte mode, level L, the smallest
// version that holds it), 176 px square: a white box with a thin outline and
// a 12 px inner margin, a 10 px quiet zone, dark square modules.
class RoomQrCode : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 176;
    static constexpr int kMargin = 12;
    static constexpr int kQuietZone = 10;

    explicit RoomQrCode(const QString& code, QWidget* parent = nullptr);
    QString link() const { return m_link; }
    // Modules per side.
    int moduleCount() const { return m_size; }
    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_link;
    int m_size = 0;
    std::vector<bool> m_modules; // row by row
};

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
