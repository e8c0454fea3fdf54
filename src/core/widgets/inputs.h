#pragma once

#include "qm/graphemes.h"

#include <QCoroTask>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// Marks a field as failing its rule: the theme outlines it in the error red.
void setFieldError(QWidget* field, bool error);

// A multi-line plain-text field that grows with its text from minLines to
// maxLines, then scrolls.
class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextField(int minLines = 3, int maxLines = 8, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    void setOnChanged(std::function<void(const QString&)> onChanged);
    // Keeps at most `limit` characters as seen, as LineField::setLimit does.
    void setLimit(int limit, std::function<void(bool cut)> onCut);
    int minLines() const { return m_minLines; }
    int maxLines() const { return m_maxLines; }
    // The lines the text takes at the current width.
    int lineCount() const;
    // The height for the given number of visible lines.
    int heightForLines(int lines) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();
    // The height its text takes as laid out, frame included.
    int textHeight() const;
    // Its lines counted between the limits, or the text's height where that
    // is taller, so that no line is cut while it may still grow.
    int fittedHeight() const;
    // Cuts what goes beyond the limit; true when it did.
    bool keepToLimit();

    int m_minLines;
    int m_maxLines;
    int m_limit = -1;
    std::function<void(const QString&)> m_onChanged;
    std::function<void(bool)> m_onCut;
};

// A single-line field; Return runs onSubmitted with the text. Whatever
// reaches it (typed, pasted, dropped or set) is one line: a line break at
// its end goes, every other one (CR, LF, VT, FF, NEL, U+2028, U+2029)
// becomes a space.
class LineField : public QLineEdit {
    Q_OBJECT
public:
    explicit LineField(const QString& placeholder = {}, QWidget* parent = nullptr);

    void setOnChanged(std::function<void(const QString&)> onChanged);
    void setOnSubmitted(std::function<void(const QString&)> onSubmitted);
    // A button drawn at the end of the field (a password's show toggle): the
    // Tab stop after the field, pressed by Space or Return, named by the
    // action's text.
    QAction* addTrailingButton();
    // Keeps at most `limit` characters as seen (graphemeCount), never half
    // of one: what a paste or a key would add beyond them is cut, and
    // onCut(true) says so; once the text is below the limit again,
    // onCut(false). Callers show limitNote meanwhile.
    void setLimit(int limit, std::function<void(bool cut)> onCut);

private:
    class OneLine;
    void changed(const QString& text);

    OneLine* m_oneLine;
    std::function<void(const QString&)> m_onChanged;
    std::function<void(const QString&)> m_onSubmitted;
};

// The line under a field that has cut what was pasted into it.
QString cutNoteText(int limit);

class KitText;

// Limits the field and gives the line that says so (cutNoteText, keyed
// `key`), hidden until the limit cuts and read out when it appears; the
// caller places it under the field.
KitText* limitWithNote(LineField* field, int limit, const QString& key);
KitText* limitWithNote(GrowingTextField* field, int limit, const QString& key);

// A percent slider from 0 to 100 in divisions. Until it is first moved its
// value is none and the thumb sits at the resting position (50); moving it
// gives whole numbers. While dragged it shows its value label ("70%").
class PercentSlider : public QWidget {
    Q_OBJECT
public:
    explicit PercentSlider(std::optional<int> value = std::nullopt, int divisions = 10, QWidget* parent = nullptr);

    std::optional<int> value() const { return m_value; }
    bool isTouched() const { return m_value.has_value(); }
    void setValue(std::optional<int> value);
    // Where the thumb is drawn: the value, or 50 while untouched.
    int position() const { return m_value.value_or(m_rest); }
    void setOnChanged(std::function<void(int)> onChanged);
    // The label shown above the thumb while dragging.
    QString valueLabel() const;
    bool isDragging() const { return m_dragging; }

    // Where the thumb is drawn now.
    QRectF thumbRect() const;
    // The value at a point of the track (snapped to the divisions).
    int valueAt(qreal x) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF track() const;
    void moveTo(int value);

    std::optional<int> m_value;
    int m_divisions;
    int m_rest = 50;
    bool m_dragging = false;
    std::function<void(int)> m_onChanged;
};

// A field that shows a day (or its placeholder) and opens the date picker
// when pressed; the range is asked for at each press, so callers can start
// it from the current day.
class DateField : public QWidget {
    Q_OBJECT
public:
    struct Range {
        QDate first;
        QDate initial;
        QDate last;
        std::optional<QDate> today;
    };

    DateField(const QString& placeholder, std::function<Range()> range, QWidget* parent = nullptr);

    std::optional<QDate> date() const { return m_date; }
    void setDate(std::optional<QDate> date);
    void setFormatter(std::function<QString(QDate)> format);
    void setOnPicked(std::function<void(QDate)> onPicked);
    QString shownText() const;

    // Opens the picker; a picked day becomes the field's and is reported, a
    // cancel changes nothing.
    QCoro::Task<> pick();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startPick();

    QString m_placeholder;
    std::function<Range()> m_range;
    std::optional<QDate> m_date;
    std::function<QString(QDate)> m_format;
    std::function<void(QDate)> m_onPicked;
    bool m_picking = false;
};

} // namespace qm
