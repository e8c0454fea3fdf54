#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qm {

// Holds one view at a time; a new one replaces (and deletes) the old.
class PlaySlot : public QWidget {
    Q_OBJECT
public:
    explicit PlaySlot(QWidget* parent = nullptr);
    void set(QWidget* view);
    QWidget* view() const { return m_view; }

private:
    QVBoxLayout* m_column;
    QWidget* m_view = nullptr;
};

} // namespace qm
