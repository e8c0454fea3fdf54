#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

namespace qm {

// Carries the light or dark theme for one window's widgets. A change between
// them runs for 200 ms, interpolating the palette; custom-painted views read
// the colours of the moment through PaletteContext and repaint on
// paletteChanged, and stock widgets get the matching style sheet.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChangeDuration{200};
    static constexpr qreal kMinTextScale = 0.9;
    static constexpr qreal kMaxTextScale = 1.6;

    explicit ThemeController(bool dark = false, QObject* parent = nullptr);
    ~ThemeController() override;

    // When attach sets the root's style sheet: at once, or only at
    // applyStyleSheet(). The palette and the font are set at once either way.
    enum class StyleSheet { now, later };

    // The widget whose subtree carries this theme; styled at once, its style
    // sheet held back until applyStyleSheet() when asked for later.
    void attach(QWidget* root, StyleSheet styleSheet = StyleSheet::now);
    QWidget* root() const { return m_root; }
    // Sets the style sheet that attach held back, made from the theme of the
    // latest restyle; from then on every restyle sets it again. Does nothing
    // when none is held back.
    void applyStyleSheet();
    bool styleSheetHeld() const { return m_styleSheetHeld; }

    void setDark(bool dark, bool animate = true);
    bool isDark() const { return m_dark; }
    bool isAnimating() const;

    const AppTheme& theme() const { return m_target; }
    // The colours of the moment, also mid-change.
    const AppPalette& palette() const { return m_palette; }

    // The desktop's text scale, clamped to 0.9..1.6.
    void setPlatformTextScale(qreal scale);
    qreal textScale() const { return m_textScale; }
    static qreal clampTextScale(qreal scale);

    // The controller whose root holds the widget (or is it), or null.
    static ThemeController* of(const QWidget* widget);

signals:
    void paletteChanged();
    void textScaleChanged();

private:
    void applyPalette(const AppPalette& palette, bool restyle);
    void restyle();

    QPointer<QWidget> m_root;
    bool m_dark = false;
    AppTheme m_target;
    AppPalette m_palette;
    AppPalette m_from;
    AppTheme m_styled; // the theme the style sheet was last made from
    qreal m_textScale = 1.0;
    QVariantAnimation m_animation;
    qint64 m_lastRestyle = -1;
    bool m_styleSheetHeld = false;
};

} // namespace qm
