#include "core/theme/theme_controller.h"

#include "core/theme/palette_context.h"

#include <QEasingCurve>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

// The controllers attached to a root, the latest last. There are one or two
// (a window, a gallery), so a widget's ancestors are matched against them by
// pointer: of() runs for every text style a view reads, and a dynamic
// property looked up by name on each ancestor cost more than the styling.
std::vector<ThemeController*>& attachedThemeControllers()
{
    static std::vector<ThemeController*> controllers;
    return controllers;
}

void detachThemeController(ThemeController* controller)
{
    std::erase(attachedThemeControllers(), controller);
}

// The style sheet is regenerated at most this often while a change runs;
// every widget repaints on each tick from the palette of the moment.
constexpr int kRestyleEveryMs = 50;

} // namespace

ThemeController::ThemeController(bool dark, QObject* parent)
    : QObject(parent)
    , m_dark(dark)
    , m_target(dark ? AppTheme::dark() : AppTheme::light())
    , m_palette(m_target.paletteOrLight())
    , m_from(m_palette)
    , m_styled(m_target)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(int(kChangeDuration.count()));
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int elapsed = m_animation.currentTime();
        const bool restyleNow = m_lastRestyle < 0 || elapsed - m_lastRestyle >= kRestyleEveryMs;
        if (restyleNow)
            m_lastRestyle = elapsed;
        applyPalette(m_from.lerp(m_target.paletteOrLight(), value.toReal()), restyleNow);
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_lastRestyle = -1;
        applyPalette(m_target.paletteOrLight(), true);
    });
}

ThemeController::~ThemeController()
{
    detachThemeController(this);
}

void ThemeController::attach(QWidget* root, StyleSheet styleSheet)
{
    detachThemeController(this);
    m_root = root;
    m_styleSheetHeld = root && styleSheet == StyleSheet::later;
    if (!root)
        return;
    attachedThemeControllers().push_back(this);
    restyle();
}

void ThemeController::applyStyleSheet()
{
    if (!m_styleSheetHeld)
        return;
    m_styleSheetHeld = false;
    if (!m_root)
        return;
    m_root->setStyleSheet(m_styled.styleSheet(m_textScale));
    m_root->update();
}

bool ThemeController::isAnimating() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

void ThemeController::setDark(bool dark, bool animate)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_from = m_palette;
    m_target = dark ? AppTheme::dark() : AppTheme::light();
    m_animation.stop();
    if (!animate || !m_root || !m_root->isVisible()) {
        applyPalette(m_target.paletteOrLight(), true);
        return;
    }
    m_lastRestyle = -1;
    m_animation.start();
}

qreal ThemeController::clampTextScale(qreal scale)
{
    return std::clamp(scale, kMinTextScale, kMaxTextScale);
}

void ThemeController::setPlatformTextScale(qreal scale)
{
    const qreal clamped = clampTextScale(scale);
    if (qFuzzyCompare(clamped, m_textScale))
        return;
    m_textScale = clamped;
    setCurrentTextScale(clamped);
    restyle();
    emit textScaleChanged();
}

ThemeController* ThemeController::of(const QWidget* widget)
{
    const std::vector<ThemeController*>& controllers = attachedThemeControllers();
    if (controllers.empty())
        return nullptr;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The latest attached to a root wins, as a second attach replaces the first.
        for (auto at = controllers.rbegin(); at != controllers.rend(); ++at) {
            if ((*at)->m_root.data() == w)
                return *at;
        }
    }
    return nullptr;
}

void ThemeController::applyPalette(const AppPalette& palette, bool restyleNow)
{
    m_palette = palette;
    if (restyleNow)
        restyle();
    else if (m_root)
        m_root->update();
    emit paletteChanged();
}

void ThemeController::restyle()
{
    if (!m_root)
        return;
    m_styled = AppTheme::build(m_palette, m_dark);
    setCurrentTextScale(m_textScale);
    m_root->setPalette(m_styled.qtPalette());
    m_root->setFont(m_styled.textTheme.bodyMedium.font(m_textScale));
    // A held style sheet is neither made nor parsed until it is applied.
    if (!m_styleSheetHeld)
        m_root->setStyleSheet(m_styled.styleSheet(m_textScale));
    m_root->update();
}

const AppPalette& PaletteContext::palette(const QWidget* context)
{
    if (const ThemeController* controller = ThemeController::of(context))
        return controller->palette();
    return AppPalette::light();
}

const AppTheme& PaletteContext::theme(const QWidget* context)
{
    if (const ThemeController* controller = ThemeController::of(context))
        return controller->theme();
    static const AppTheme light = AppTheme::light();
    return light;
}

} // namespace qm
