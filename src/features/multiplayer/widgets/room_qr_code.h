#pragma once
// The invite link of a room code as a QR code.

#include <QString>
#include <QWidget>

#include <vector>

namespace qm {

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

} // namespace qm
