#include "core/theme/app_colors.h"

#include "core/theme/app_palette.h"
#include "core/theme/deck_style.h"

#include <cmath>
#include <vector>

namespace qm {

QColor AppColors::error()
{
    return QColor(0xDC, 0x26, 0x26);
}

QColor AppColors::success()
{
    return QColor(0x16, 0xA3, 0x4A);
}

QColor AppColors::warning()
{
    return QColor(0xF2, 0xB7, 0x05);
}

QColor AppColors::info()
{
    return QColor(0x25, 0x63, 0xEB);
}

double AppColors::relativeLuminance(const QColor& color)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

QColor AppColors::onColor(const QColor& color)
{
    const double l = relativeLuminance(color) + 0.05;
    if (l * l <= 0.15)
        return QColor(Qt::white);
    return AppPalette::light().ink;
}

QColor AppColors::quietOnColor(const QColor& fill, qreal opacity)
{
    const QColor on = onColor(fill);
    const auto reads = [&](qreal a) { return contrast(over(withOpacity(on, a), fill), fill) >= kTextContrast; };
    if (reads(opacity))
        return withOpacity(on, opacity);
    if (!reads(1))
        return on;
    // Contrast only grows with the opacity, so the least that reads is found
    // by halving; 16 steps are finer than a colour channel.
    double low = opacity;
    double high = 1;
    for (int step = 0; step < 16; ++step) {
        const double mid = (low + high) / 2;
        (reads(mid) ? high : low) = mid;
    }
    return withOpacity(on, high);
}

double AppColors::contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a) + 0.05;
    const double lb = relativeLuminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

QColor AppColors::accentText(const QColor& accent, const AppPalette& palette, qreal tint)
{
    // Without a tint these are the page and the surface again.
    const QColor tintOnPage = over(withOpacity(accent, tint), palette.background);
    const QColor tintOnSurface = over(withOpacity(accent, tint), palette.surface);
    const auto reads = [&](const QColor& color) {
        for (const QColor& behind : {palette.background, palette.surface, palette.surfaceAlt, tintOnPage, tintOnSurface})
            if (contrast(color, behind) < kTextContrast)
                return false;
        return true;
    };
    if (reads(accent))
        return accent;
    // The mix toward ink only gains contrast, so the least mix that reads is
    // found by halving; 16 steps are finer than a colour channel.
    double low = 0;
    double high = 1;
    for (int step = 0; step < 16; ++step) {
        const double mid = (low + high) / 2;
        if (reads(lerpColor(accent, palette.ink, mid)))
            high = mid;
        else
            low = mid;
    }
    return lerpColor(accent, palette.ink, high);
}

QColor AppColors::controlOutline(const AppPalette& palette)
{
    // The page tinted by a deck (the card play page, 7 %) counts as well.
    std::vector<QColor> behinds{palette.background, palette.surface, palette.surfaceAlt};
    for (const DeckStyle& deck : DeckStyle::all())
        behinds.push_back(over(withOpacity(deck.color, 0.10), palette.background));
    const auto reads = [&](const QColor& color) {
        for (const QColor& behind : behinds)
            if (contrast(color, behind) < kNonTextContrast)
                return false;
        return true;
    };
    if (reads(palette.border))
        return palette.border;
    // As for accentText: the least mix that reads, found by halving.
    double low = 0;
    double high = 1;
    for (int step = 0; step < 16; ++step) {
        const double mid = (low + high) / 2;
        if (reads(lerpColor(palette.border, palette.inkMuted, mid)))
            high = mid;
        else
            low = mid;
    }
    return lerpColor(palette.border, palette.inkMuted, high);
}

QColor AppColors::over(const QColor& top, const QColor& behind)
{
    const double a = top.alphaF();
    const auto channel = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(channel(top.redF(), behind.redF())), float(channel(top.greenF(), behind.greenF())),
                            float(channel(top.blueF(), behind.blueF())));
}

QColor AppColors::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace qm
