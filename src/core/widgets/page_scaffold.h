#pragma once

#include "core/theme/app_icons.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace qm {

class IconButton;
class KitText;

// A page with the app bar: a leading back or close button, the centred
// title, actions at the right, and the body below on the page background.
// The leading button (key "page_back" or "page_close") asks the router to go
// back, so the page's guards are asked first; setPopGuard installs one that
// may refuse.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    enum class Leading { none, back, close };

    explicit PageScaffold(const QString& title = {}, Leading leading = Leading::back, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    void addAction(QWidget* action);
    // A custom leading action instead of going back.
    void setOnLeading(std::function<void()> onLeading);
    IconButton* leadingButton() const { return m_leading; }
    // Shows or hides the leading button (a page that is a tab's root on one
    // route and a page of its own on another).
    void setLeadingVisible(bool visible);
    // Asked before every back navigation from this page (the leading button,
    // Escape, the desktop's back key): false keeps the page.
    void setPopGuard(std::function<QCoro::Task<bool>()> allows);
    // Hides the bar (full-bleed pages).
    void setAppBarVisible(bool visible);

    // The leading button's action: back through the router, guards asked.
    QCoro::Task<bool> goBack();

protected:
    // Fits the sides again whenever an action or the leading button is shown,
    // hidden or changes its size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitSides();
    void nameTitle();

    QWidget* m_bar;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    IconButton* m_leading = nullptr;
    KitText* m_title;
    QHBoxLayout* m_actions;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    std::function<void()> m_onLeading;
};

} // namespace qm
