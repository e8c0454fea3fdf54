#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qm {

class SortInput;

// A bucket box of the sort form: a drop target for the form's items, framed
// in ink while an item hovers over it.
class SortBucket : public QWidget {
    Q_OBJECT
public:
    SortBucket(SortInput* form, QString bucket, QWidget* parent = nullptr);

    const QString& bucket() const { return m_bucket; }
    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setHovering(bool hovering);

    QPointer<SortInput> m_form;
    QString m_bucket;
    bool m_hovering = false;
};

} // namespace qm
