#include "core/theme/font_warm_up.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette_context.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>

#include <memory>

namespace qm {

namespace {

// The sizes the kit draws its glyphs at.
constexpr int kIconSizes[] = {16, 18, 20, 24};

struct Warming {
    QPointer<QObject> context;
    QList<QPair<QFont, QString>> fonts;
    std::function<void()> done;
};

// Shapes a sample in the font, which makes the engine of each face the
// sample's scripts fall to, and asks its metrics, which widgets measure
// their text with through the engine of no script in particular.
void shape(const QFont& font, const QString& sample)
{
    QFontMetricsF(font).leading();
    QTextLayout layout(sample, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

void next(const std::shared_ptr<Warming>& warming)
{
    if (!warming->context)
        return;
    if (warming->fonts.isEmpty()) {
        if (warming->done)
            warming->done();
        return;
    }
    const auto [font, sample] = warming->fonts.takeFirst();
    shape(font, sample);
    QMetaObject::invokeMethod(warming->context, [warming] { next(warming); }, Qt::QueuedConnection);
}

// The fonts the window's style sheet gives its stock controls, read off
// controls of each kind polished under it and put away.
QList<QFont> styledControlFonts(QWidget* window)
{
    QList<QFont> fonts;
    QPushButton filled(window);
    QPushButton text(window);
    text.setProperty("variant", QStringLiteral("text"));
    QLineEdit field(window);
    for (QWidget* control : std::initializer_list<QWidget*>{&filled, &text, &field}) {
        control->ensurePolished();
        fonts.append(control->font());
    }
    return fonts;
}

} // namespace

void warmUpFonts(QWidget* window, std::function<void()> done)
{
    auto warming = std::make_shared<Warming>();
    warming->context = window;
    warming->done = std::move(done);
    const TextTheme& theme = PaletteContext::theme(window).textTheme;
    // Latin letters and a digit, then a Thai run that carries a digit and a
    // dash: both text faces, each through the engine of its own script. Qt
    // shapes a run in its script's engine, and the Thai face has no digits
    // or Latin punctuation, so the Thai engine looks up the Latin face for
    // them the first time it meets one, a font match apiece (~1 ms).
    const QString text = QStringLiteral("Aa1 \u0E01 1 \u2014 \u00B7");
    for (const TextStyle* style :
         {&theme.displayLarge, &theme.displayMedium, &theme.displaySmall, &theme.headlineLarge, &theme.headlineMedium,
          &theme.headlineSmall, &theme.titleLarge, &theme.titleMedium, &theme.titleSmall, &theme.bodyLarge,
          &theme.bodyMedium, &theme.bodySmall, &theme.labelLarge, &theme.labelMedium, &theme.labelSmall}) {
        warming->fonts.append({style->font(), text});
        // The kit's emphasis of the style (`TextRoles::bold`).
        if (style->bold() != *style)
            warming->fonts.append({style->bold().font(), text});
    }
    warming->fonts.append({AppTextStyles::sectionLabel(theme).font(), text});
    warming->fonts.append({AppTextStyles::stat(theme).font(), text});
    for (const QFont& font : styledControlFonts(window))
        warming->fonts.append({font, text});
    for (const int size : kIconSizes)
        warming->fonts.append({iconFont(size), iconText(AppIcons::home)});
    QMetaObject::invokeMethod(window, [warming] { next(warming); }, Qt::QueuedConnection);
}

} // namespace qm
