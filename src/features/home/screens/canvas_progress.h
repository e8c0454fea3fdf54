#pragma once

#include <QWidget>

namespace qm {

// The twelve segments under an idea: the first `filled` in ink.
class CanvasProgress : public QWidget {
    Q_OBJECT
public:
    explicit CanvasProgress(int filled, QWidget* parent = nullptr);
    int filled() const { return m_filled; }

private:
    int m_filled;
};

} // namespace qm
