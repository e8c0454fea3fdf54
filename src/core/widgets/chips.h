#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"
#include "domain/models/enum_names.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// The chip look shared by choice, action and input chips: a rounded box in
// the surface colour with a border, or filled with ink when selected, the
// label in the label-medium style. One node for assistive technology.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { choice, action, input };

    Chip(Kind kind, const QString& label, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    void setLeadingIcon(std::optional<AppIcon> icon);
    // An accent for the selected fill (else ink).
    void setAccent(ColorRole accent);

    // Lets a label too wide for the chip's row wrap onto up to this many
    // lines, the last cut with an ellipsis (1, the default: one line).
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // The label as drawn at the chip's width, line by line (tests).
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    // A chip that wraps may shrink to a few characters' width.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    QRectF deleteMarkRect() const;

private:
    QStringList linesFor(int width) const;

    Kind m_kind;
    int m_maxLines = 1;
    QString m_label;
    std::optional<AppIcon> m_icon;
    ColorRole m_accent;
};

// One choice among several: selected or not. Its key joins a fixed prefix
// and the enumeration value's own name ("outcome_" + "didNotWork").
class ChoiceChip : public Chip {
    Q_OBJECT
public:
    ChoiceChip(const QString& label, bool selected, std::function<void(bool)> onSelected, QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    template <DomainEnum E>
    static ChoiceChip* forValue(const QString& keyPrefix, E value, const QString& label, bool selected,
                                std::function<void(bool)> onSelected, QWidget* parent = nullptr)
    {
        auto* chip = new ChoiceChip(label, selected, std::move(onSelected), parent);
        chip->setObjectName(keyPrefix + valueName(value));
        return chip;
    }

protected:
    void nextCheckState() override;

private:
    std::function<void(bool)> m_onSelected;
};

// A chip that runs an action.
class ActionChip : public Chip {
    Q_OBJECT
public:
    ActionChip(const QString& label, std::function<void()> onPressed, std::optional<AppIcon> icon = std::nullopt,
               QWidget* parent = nullptr);
};

// A chip standing for one entered item, with a delete mark at its end; a
// press on the mark (or Delete / Backspace while focused) runs onDeleted.
class InputChip : public Chip {
    Q_OBJECT
public:
    InputChip(const QString& label, std::function<void()> onDeleted, QWidget* parent = nullptr);

    void pressDelete();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onDeleted;
};

// A small display pill: text (and an optional glyph) in a colour on a tint
// of it; it does nothing when pressed.
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(const QString& text, ColorRole color = ColorRoles::ink(), std::optional<AppIcon> icon = std::nullopt,
         QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(ColorRole color);
    // The tint behind the text; a 12 % tint of the colour unless given.
    void setFill(ColorRole fill);
    // The colour of the text: on the default tint, the colour made readable
    // on it (AppColors::accentText); on a given fill, the colour as it is.
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr qreal kTint = 0.12;

    QString m_text;
    ColorRole m_color;
    ColorRole m_fill;
    std::optional<AppIcon> m_icon;
};

// Two or more options side by side in one outline, exactly one selected.
// Keys: "segment_0", "segment_1", ... unless the caller renames the segments.
class SegmentedButton : public QWidget {
    Q_OBJECT
public:
    SegmentedButton(const QString& first, const QString& second, int selected, std::function<void(int)> onChanged,
                    QWidget* parent = nullptr);
    SegmentedButton(const QStringList& labels, int selected, std::function<void(int)> onChanged,
                    QWidget* parent = nullptr);

    int count() const;

    // -1 while nothing is selected (only when empty is allowed).
    int selected() const { return m_selected; }
    void setSelected(int index);
    QAbstractButton* segment(int index) const;
    // Lets a press on the selected segment unselect it (reported as -1), and
    // setSelected(-1) show none.
    void setAllowsEmpty(bool allows);
    bool allowsEmpty() const { return m_allowsEmpty; }
    // The check mark before the selected label (shown unless turned off).
    void setShowsCheck(bool shows);
    bool showsCheck() const { return m_showsCheck; }
    // A 16 px glyph before each of the first two labels.
    void setIcons(AppIcon first, AppIcon second);

private:
    class Segment;
    int m_selected;
    bool m_allowsEmpty = false;
    bool m_showsCheck = true;
    std::function<void(int)> m_onChanged;
    std::vector<Segment*> m_segments;
};

} // namespace qm
