#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace qm {

class KitIcon;
class KitText;

// One canvas field as a tappable card: its number ("07"), its label, and its
// text as given, or "Not filled in yet" while it is blank. The caller stores
// edits; the tile only reports the tap. One button for assistive technology.
// Key: "canvas_field_" + the field key.
class CanvasFieldTile : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("Not filled in yet");

    CanvasFieldTile(int number, const QString& fieldKey, const QString& label, const QString& value,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& fieldKey() const { return m_key; }
    const QString& value() const { return m_value; }
    // Blank after trimming white space.
    bool isEmpty() const { return m_value.trimmed().isEmpty(); }

    KitText* numberLabel() const { return m_number; }
    KitText* valueLabel() const { return m_valueText; }
    KitIcon* editIcon() const { return m_icon; }
    // The outline: the ink at 1.5 px when filled, the border colour at 1 px when blank.
    qreal borderWidth() const { return isEmpty() ? 1.0 : 1.5; }
    QColor borderColor() const;

    // The number written with at least two digits.
    static QString numberText(int number);
    static QString accessibleLabel(const QString& label, const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
    QString m_value;
    KitText* m_number;
    KitText* m_valueText;
    KitIcon* m_icon;
};

} // namespace qm
