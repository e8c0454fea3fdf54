#pragma once

#include "core/widgets/kit_text.h"

#include <QWidget>

#include <optional>

namespace qm {

// Text that shrinks to fit and is never enlarged: in fitWidth mode one line
// drawn smaller when it is wider than the view; in fitHeight mode wrapped
// text whose size steps down (to minSize at most) until it fits the view's
// height.
class FitText : public QWidget {
    Q_OBJECT
public:
    enum class Mode { fitWidth, fitHeight };

    FitText(const QString& text, TextRole style, ColorRole color = ColorRoles::ink(), Mode mode = Mode::fitWidth,
            QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    void setMinSize(qreal size);
    // The factor the text is drawn at for the current size (1 when it fits).
    qreal fitScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle style() const;
    qreal naturalWidth() const;

    QString m_text;
    TextRole m_style;
    ColorRole m_color;
    Mode m_mode;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal m_minSize = 10;
};

// The single small red line under a control or step whose rule failed;
// takes no room while there is no message. Its text is the error red made
// readable on the page (AppColors::accentText); color() stays the red of
// field borders and icons.
class ValidationLine : public KitText {
    Q_OBJECT
public:
    static QColor color() { return QColor(0xDC, 0x26, 0x26); }

    explicit ValidationLine(QWidget* parent = nullptr);

    std::optional<QString> message() const;
    void setMessage(std::optional<QString> message);
    void clear() { setMessage(std::nullopt); }
};

} // namespace qm
