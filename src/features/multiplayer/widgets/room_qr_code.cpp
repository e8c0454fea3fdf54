#include "features/multiplayer/widgets/room_qr_code.h"

#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "features/multiplayer/model/room_code.h"

#include <qrcodegen.hpp>

#include <QPainter>
#include <QPainterPath>

namespace qm {

RoomQrCode::RoomQrCode(const QString& code, QWidget* parent) : QWidget(parent), m_link(RoomCode::inviteLink(code))
{
    setObjectName(QStringLiteral("room_qr_code"));
    setFixedSize(kSide, kSide);
    const QByteArray bytes = m_link.toUtf8();
    const std::vector<qrcodegen::QrSegment> segments{
        qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))};
    // Level L as asked, not raised to a stronger one that would fit as well.
    const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeSegments(
        segments, qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1,
        false);
    m_size = qr.getSize();
    m_modules.reserve(static_cast<std::size_t>(m_size * m_size));
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x)
            m_modules.push_back(qr.getModule(x, y));
    }
    Accessibility::makeSingleNode(this, QAccessible::Graphic,
                                  QStringLiteral("QR code for room ") + RoomCode::normalize(code) +
                                      QStringLiteral(". Others can scan this to join."));
}

void RoomQrCode::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = PaletteContext::palette(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 16, 16);
    painter.fillPath(outline, Qt::white);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(outline);

    // The modules are dark on the white box in both themes: the dark theme's
    // ink is light, and light modules on white cannot be scanned.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor dark = AppPalette::light().ink;
    const int inset = kMargin + kQuietZone;
    const qreal side = kSide - 2 * inset;
    // Module edges rounded to whole pixels, so neighbours meet without seams.
    const auto edge = [&](int i) { return inset + qRound(i * side / m_size); };
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (!m_modules[static_cast<std::size_t>(y * m_size + x)])
                continue;
            painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), dark);
        }
    }
}

} // namespace qm
