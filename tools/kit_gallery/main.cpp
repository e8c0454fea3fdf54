// kit_gallery OUTPUT_FOLDER [PAGE...]
//
// Renders the interface kit as a person would see it: the onboarding pages
// and the kit's sampler pages (cards, controls, state views and the
// overlays) at the three window-size classes (compact, medium, expanded) in
// the light and the dark theme, on the offscreen platform, with fresh
// preferences in a temporary folder. Entrances are shown finished. Without
// page names it renders them all.
//
// Files are named <page>-<size>-<theme>.png, e.g. kit-sheet-compact-dark.png.

#include "kit_pages.h"

#include "core/motion/motion.h"
#include "core/motion/reveal_in.h"
#include "core/theme/app_page.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/hero_illustration.h"
#include "core/widgets/provider_scope.h"
#include "data/local/asset_locator.h"
#include "data/providers/preferences_provider.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/time.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace std::chrono_literals;

struct SizeClass {
    const char* name;
    QSize size;
};
const SizeClass kSizes[] = {
    {"compact", QSize(400, 820)},
    {"medium", QSize(900, 820)},
    {"expanded", QSize(1280, 820)},
    // A short window: what cannot shrink must scroll, nothing may overlap.
    {"short", QSize(420, 560)},
};

// Runs the event loop for a while of real time (the illustration's player
// and queued work).
void settle(int ms = 60)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

bool render(const qm::gallery::KitPage& page, const SizeClass& size, bool dark, const QDir& out,
            const QString& prefsFolder)
{
    qm::FakeClock clock;
    qm::FakeScheduler scheduler;
    qm::Motion::reducedOverride = false;
    // Shown to someone who has not used the keyboard, whatever a page before
    // staged: focus rings only where a page asks for them.
    qm::FocusRing::setKeyboardInUse(false);
    auto container = std::make_unique<qm::ProviderContainer>(
        std::vector<qm::Override>{qm::preferencesProvider.overrideWith(
            [prefsFolder, &clock](qm::Ref&) { return std::make_shared<qm::Prefs>(prefsFolder, clock); })},
        &scheduler);
    auto root = std::make_unique<QWidget>();
    qm::markAppPage(root.get());
    qm::ThemeController theme(dark);
    theme.attach(root.get());
    qm::ProviderScope::attach(root.get(), *container);
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* view = page.build(*container);
    layout->addWidget(view);
    root->resize(size.size);
    // The pointer outside the window: every control at rest.
    QCursor::setPos(-100, -100);
    root->show();
    settle();
    if (page.ready)
        page.ready(view);
    settle();
    // Entrances shown at their end; every timer of the page due now.
    for (int i = 0; i < 3; ++i) {
        scheduler.advance(1000ms);
        for (qm::RevealIn* item : root->findChildren<qm::RevealIn*>())
            item->finish();
        settle();
    }
    // Illustrations a moment into their animation.
    settle(700);
    const QString file = out.filePath(QStringLiteral("%1-%2-%3.png")
                                          .arg(page.name, QLatin1String(size.name),
                                               dark ? QStringLiteral("dark") : QStringLiteral("light")));
    const bool saved = root->grab().save(file);
    QTextStream(stdout) << (saved ? "wrote " : "FAILED ") << file << "\n";
    root.reset();
    settle(10);
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: kit_gallery OUTPUT_FOLDER [PAGE...]\n");
        return 2;
    }
    QDir out(arguments.first());
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "kit_gallery: cannot create %s\n", qPrintable(arguments.first()));
        return 1;
    }
    const QString assets = QStringLiteral(QM_SOURCE_ASSETS);
    if (qm::AppFonts::load(QDir(assets).filePath(QStringLiteral("fonts"))) == 0) {
        std::fprintf(stderr, "kit_gallery: no fonts loaded\n");
        return 1;
    }
    qm::AssetLocator::setRoot(assets);
    const QStringList wanted = arguments.mid(1);
    QTemporaryDir prefs;
    bool ok = true;
    int rendered = 0;
    for (const qm::gallery::KitPage& page : qm::gallery::kitPages()) {
        if (!wanted.isEmpty() && !wanted.contains(page.name))
            continue;
        ++rendered;
        for (bool dark : {false, true}) {
            if (page.sheet) {
                ok = render(page, SizeClass{"sheet", *page.sheet}, dark, out, prefs.path()) && ok;
                continue;
            }
            for (const SizeClass& size : kSizes)
                ok = render(page, size, dark, out, prefs.path()) && ok;
        }
    }
    if (rendered == 0) {
        std::fprintf(stderr, "kit_gallery: no such page\n");
        return 1;
    }
    return ok ? 0 : 1;
}
