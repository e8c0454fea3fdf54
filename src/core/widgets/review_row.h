#pragma once

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace qm {

// One tappable row of a stepper's review page: the field's label (beside the
// value or above it), the value in at most three lines ("—" when blank), an
// optional tag under it, and a pencil; a press edits the field. Read as one
// button, "<label>: <value>, <tag>"; the focus ring is its ink outline.
class ReviewRow : public QAbstractButton {
public:
    enum class Label { beside, above };
    struct Tag {
        QString key;  // the tag's objectName
        QString text;
    };

    ReviewRow(const QString& label, const QString& value, std::optional<Tag> tag, Label placement,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace qm
