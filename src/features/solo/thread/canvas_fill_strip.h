#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class SegmentStrip;

// Which canvas block the answer filled, how many of the 12 are filled, and a
// way to take it back.
//
// Keys: canvas_fill_strip, canvas_fill_label, canvas_fill_count, canvas_fill_undo.
class CanvasFillStrip : public QWidget {
    Q_OBJECT
public:
    CanvasFillStrip(const QString& label, int filledCount, std::function<void()> onUndo, QWidget* parent = nullptr);
    SegmentStrip* strip() const { return m_strip; }
    // "3 / 12"
    static QString countText(int filledCount);

private:
    SegmentStrip* m_strip;
};

} // namespace qm
