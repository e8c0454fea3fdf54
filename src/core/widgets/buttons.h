#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"

#include <QAbstractButton>
#include <QPushButton>

#include <functional>
#include <optional>

namespace qm {

class Spinner;

enum class ButtonVariant { filled, outlined, text };
// "filled", "outlined", "text": the style sheet's variant names.
QString valueName(ButtonVariant variant);

// The theme's buttons: filled (ink, 56 high, across the width), outlined and
// text. The label is plain text (an ampersand is shown, never a mnemonic). A
// button without an action is disabled, as is a busy one.
class KitButton : public QPushButton {
    Q_OBJECT
public:
    KitButton(const QString& label, ButtonVariant variant, std::function<void()> onPressed = {},
              QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    ButtonVariant variant() const { return m_variant; }
    void setOnPressed(std::function<void()> onPressed);
    bool hasAction() const { return bool(m_onPressed); }
    // Filled buttons stretch across their row; others keep their width.
    void setFullWidth(bool fullWidth);
    // A glyph before the label, drawn in the label's colour of the theme in
    // force (dimmed with it while disabled), so that it follows a change of
    // theme; a colour fixed when the button is made is the light theme's.
    void setGlyph(AppIcon icon, int size = 18);
    std::optional<AppIcon> glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void refreshEnabled();
    std::function<void()> m_onPressed;

private:
    QColor glyphColor() const;

    QString m_label;
    ButtonVariant m_variant;
    std::optional<AppIcon> m_glyph;
    int m_glyphSize = 18;
    QColor m_glyphColor;  // the colour the icon was made in
};

KitButton* filledButton(const QString& label, std::function<void()> onPressed = {}, QWidget* parent = nullptr);
KitButton* outlinedButton(const QString& label, std::function<void()> onPressed = {}, QWidget* parent = nullptr);
KitButton* textButton(const QString& label, std::function<void()> onPressed = {}, QWidget* parent = nullptr);

// A button whose label gives way to a spinner while busy; presses do nothing
// then.
class BusyButton : public KitButton {
    Q_OBJECT
public:
    BusyButton(const QString& label, ButtonVariant variant = ButtonVariant::filled,
               std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    Spinner* spinner() const { return m_spinner; }

protected:
    void refreshEnabled() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_busy = false;
    Spinner* m_spinner;
};

// A round button holding one glyph; its label is for assistive technology
// and the tooltip.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(AppIcon icon, const QString& label, std::function<void()> onPressed = {}, qreal iconSize = 24,
               qreal size = 48, QWidget* parent = nullptr);

    AppIcon glyph() const { return m_icon; }
    void setGlyph(AppIcon icon);
    void setColor(ColorRole color);
    void setOnPressed(std::function<void()> onPressed);
    // A filled circle behind the glyph (surface-alt), for buttons on images.
    void setFilled(bool filled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    qreal m_iconSize;
    qreal m_size;
    ColorRole m_color;
    std::function<void()> m_onPressed;
    bool m_filled = false;
};

} // namespace qm
