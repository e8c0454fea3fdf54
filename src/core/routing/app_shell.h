#pragma once

#include "core/layout/window_size.h"
#include "core/theme/app_icons.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

namespace qm {
class ShellNavigation;
}

namespace qm {

// One of the four main tabs.
struct ShellTab {
    QString label;
    AppIcon icon;
    AppIcon selectedIcon;

    static const std::array<ShellTab, 4>& all();
};

class NavigationBarView;
class RailScaffold;

// Frames the current tab: a bottom navigation bar on compact windows, a
// navigation rail on medium ones and the extended rail with the wordmark on
// expanded ones. The chrome changes as soon as the window crosses a class.
class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(qm::ShellNavigation& navigation, QWidget* parent = nullptr);

    WindowSize windowSize() const { return m_size; }
    // Switches to the tab; a tap on the tab already shown also returns it to
    // its first page.
    void onTap(int index);

    QWidget* navigationBar() const;
    QWidget* rail() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateChrome();

    QPointer<qm::ShellNavigation> m_navigation;
    NavigationBarView* m_bar;
    RailScaffold* m_rail;
    WindowSize m_size = WindowSize::compact;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace qm
