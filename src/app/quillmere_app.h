#pragma once

#include "core/routing/app_router.h"

#include "qm/router.h"
#include "qm/state.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QApplication;

namespace qm {

class DesktopAppearance;
class ThemeController;

// The screens the route table builds; until the root view sets them, every
// route shows the not-found screen.
extern const qm::StateProvider<std::shared_ptr<const AppScreens>> appScreensProvider;
// The one router of the application, made on first use from the screens
// above and kept for the whole run.
extern const qm::Provider<std::shared_ptr<qm::Router>> appRouterProvider;

// The screens of the subsystems that have landed, built in the container.
AppScreens standardScreens(qm::ProviderContainer& container);

// The root view: the window "Vesk" holding every page of the app. It owns
// the one provider container, puts the router in place, and follows the
// desktop's light or dark scheme (changes animate over 200 ms) and its text
// scale (clamped to 0.9..1.6).
class QuillmereApp : public QWidget {
    Q_OBJECT
public:
    // Small enough for an 800 x 600 screen with a panel along an edge.
    static constexpr QSize kMinimumSize{420, 560};
    static constexpr QSize kLargestFirstSize{1280, 820};
    // The preference that keeps the window's size and place between runs.
    static constexpr const char* kGeometryKey = "quillmere.window_geometry";

    // Overrides and a scheduler are for tests and the gallery; the running
    // app passes none.
    explicit QuillmereApp(std::vector<qm::Override> overrides = {}, qm::Scheduler* scheduler = nullptr,
                          QWidget* parent = nullptr);
    ~QuillmereApp() override;

    qm::ProviderContainer& container() { return *m_container; }
    qm::Router& router() { return *m_router; }
    ThemeController& theme() { return *m_theme; }
    DesktopAppearance& appearance() { return *m_appearance; }

    // Follows the desktop's settings from now on.
    void watchDesktop();

    // The window's first size and place on a screen's work area: as large as
    // 1280 x 820 allows within it, centred, never left of or above it.
    static QRect firstGeometry(const QRect& workArea);
    // Places the window where the user left it, else by firstGeometry on the
    // primary screen; from then on every move and resize is kept.
    void placeWindow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyAppearance(bool animate);
    void focusCurrentPage();
    void saveGeometrySoon();

    std::unique_ptr<qm::ProviderContainer> m_container;
    ThemeController* m_theme;
    DesktopAppearance* m_appearance;
    std::shared_ptr<qm::Router> m_router;
    // Moves and resizes come in bursts while the user drags: the last one
    // is written.
    QTimer m_saveGeometry;
    bool m_placed = false;
};

// The module's entry into the root view: loads the fonts shipped beside the
// module, sets the single locale, shows the "Vesk" window and runs the
// application until it closes. Returns the exit code. While another copy
// runs, it shows only the notice that it is running and returns 1.
int runQuillmereApp(QApplication& application);

} // namespace qm
