#pragma once
// Reads a QR code (versions 1 to 5, one block of data) back from a picture of
// it, as a scanner would: finds the symbol's dark bounds, the module size from
// the top-left finder, samples each module's centre, reads the format, lifts
// the mask and reads the data bits in their zig-zag order. It trusts the
// picture (no error correction): a drawing fault shows as a wrong reading.

#include <QImage>
#include <QString>

#include <optional>

namespace qm::test {

struct QrReading {
    int version = 0;
    int ecLevelBits = -1; // 1 for level L
    int mask = -1;
    int mode = -1;        // 4 for byte mode
    QByteArray bytes;
};

std::optional<QrReading> readQr(const QImage& image);

} // namespace qm::test
