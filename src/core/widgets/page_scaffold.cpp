/*
 * Builds a page as a column: a fixed-height bar on top and one body below it that takes the
 * remaining height. The bar is three cells, left side, title and right side, and fitSides() keeps
 * the two sides equally wide whenever their content changes. A press on the leading button runs
 * the custom action if one is set; otherwise goBack() awaits the router. The bar and its sides are
 * built once in the constructor, and the other methods rely on them being there.
 */
#include "core/widgets/page_scaffold.h"
#include "core/theme/app_page.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

PageScaffold::PageScaffold(const QString& title, Leading leading, QWidget* parent) : QWidget(parent)
{
    markAppPage(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("page_app_bar"));
    m_bar->setFixedHeight(56);
    auto* grid = new QHBoxLayout(m_bar);
    grid->setContentsMargins(4, 4, 8, 4);
    grid->setSpacing(0);
    if (leading != Leading::none) {
        const bool close = leading == Leading::close;
        m_leading = new IconButton(close ? AppIcons::close : AppIcons::arrowBack, close ? QStringLiteral("Close")
                                                                                        : QStringLiteral("Back"),
                                   [this] {
                                       if (m_onLeading) {
                                           // The action runs from a copy because it may replace
                                           // m_onLeading or destroy the page, and either would
                                           // destroy the function while it is still running.
                                           const auto action = m_onLeading;
                                           action();
                                           return;
                                       }
                                       // The page is passed as a parameter, not captured: a
                                       // coroutine keeps its parameters until it ends, while this
                                       // temporary lambda and its captures would be gone after the
                                       // first suspension. Nobody awaits the task, so errors have
                                       // to be caught inside it.
                                       [](QPointer<PageScaffold> page) -> QCoro::Task<> {
                                           try {
                                               if (page)
                                                   co_await page->goBack();
                                           } catch (...) {
                                               qDebug().noquote() << "back navigation failed:"
                                                                  << qm::errorText(std::current_exception());
                                           }
                                       }(QPointer<PageScaffold>(this));
                                   },
                                   24, 48, m_bar);
        m_leading->setObjectName(close ? QStringLiteral("page_close") : QStringLiteral("page_back"));
        KeyboardSupport::markChrome(m_leading);
    }
    m_title = new KitText(title, [](const TextTheme& t) { return t.titleMedium.withWeight(700); }, ColorRoles::ink(),
                          m_bar);
    m_title->setObjectName(QStringLiteral("page_title"));
    nameTitle();
    m_title->setSingleLine(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_actions = new QHBoxLayout();
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(0);
    // Equal sides keep the title centred whatever the actions are; they are
    // as wide as the wider of the two needs, and the title takes the rest.
    auto* left = new QWidget(m_bar);
    m_left = left;
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    if (m_leading)
        leftLayout->addWidget(m_leading);
    leftLayout->addStretch(1);
    auto* right = new QWidget(m_bar);
    m_right = right;
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addStretch(1);
    rightLayout->addLayout(m_actions);
    // Both sides are watched because their content can change without a call to this class, for
    // instance when an action hides itself.
    left->installEventFilter(this);
    right->installEventFilter(this);
    grid->addWidget(left);
    grid->addWidget(m_title, 1);
    grid->addWidget(right);
    m_column->addWidget(m_bar);
    m_column->addStretch(1);
    fitSides();
}

// Gives both sides the wider of the two size hints: with a 48 px leading button and 120 px of
// actions, both become 120. The hints come from the inner layouts, not from the fixed widths set
// here, so the sides can also shrink again.
void PageScaffold::fitSides()
{
    const int side = std::max(m_left->sizeHint().width(), m_right->sizeHint().width());
    m_left->setFixedWidth(side);
    m_right->setFixedWidth(side);
}

// Qt sends LayoutRequest to a side when something in its layout changes. The event is only
// observed and still reaches the side; a refit that finds the same width changes nothing, so this
// settles.
bool PageScaffold::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == m_left || watched == m_right))
        fitSides();
    return QWidget::eventFilter(watched, event);
}

void PageScaffold::setLeadingVisible(bool visible)
{
    if (!m_leading)
        return;
    m_leading->setVisible(visible);
    fitSides();
}

// The accessible role depends on whether the text is empty, so it is worked out again with each
// new title.
void PageScaffold::setTitle(const QString& title)
{
    m_title->setText(title);
    nameTitle();
}

void PageScaffold::nameTitle()
{
    // A bar without a title (the sign-in screen's) has no heading to offer.
    Accessibility::setRole(m_title, m_title->text().isEmpty() ? QAccessible::NoRole : QAccessible::Heading);
}

QString PageScaffold::title() const
{
    return m_title->text();
}

// The old body leaves the layout at once but is deleted later, from the event loop, so a body may
// ask for its own replacement from one of its handlers. Null leaves the page without a body.
void PageScaffold::setBody(QWidget* body)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->deleteLater();
    }
    // Drop the placeholder stretch once a body fills the page.
    if (QLayoutItem* last = m_column->itemAt(m_column->count() - 1); last && last->spacerItem())
        delete m_column->takeAt(m_column->count() - 1);
    m_body = body;
    if (body)
        m_column->addWidget(body, 1);
}

void PageScaffold::addAction(QWidget* action)
{
    // The bar's actions (Skip, Sign out) are where a page is left or cut
    // short: the page opens on its content.
    KeyboardSupport::markChrome(action);
    // m_bar is only a passing parent: the layout lies inside the right side, and adding the action
    // there moves it under that widget. Actions stand in the order they were added.
    action->setParent(m_bar);
    m_actions->addWidget(action);
    fitSides();
}

void PageScaffold::setOnLeading(std::function<void()> onLeading)
{
    m_onLeading = std::move(onLeading);
}

// Replaces the guard, and an empty function just removes it. The search covers direct children
// only, so guards deeper inside the body stay in force.
void PageScaffold::setPopGuard(std::function<QCoro::Task<bool>()> allows)
{
    for (qm::PopGuard* old : findChildren<qm::PopGuard*>(Qt::FindDirectChildrenOnly))
        delete old;
    if (allows)
        new qm::PopGuard(this, std::move(allows));
}

void PageScaffold::setAppBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

// Answers false without a router, when the router keeps the page, or when the router was destroyed
// during the wait. The page itself may be gone by then, so only locals are used after the await.
QCoro::Task<bool> PageScaffold::goBack()
{
    qm::Router* router = qm::Router::of(this);
    if (!router)
        co_return false;
    QPointer<qm::Router> guard(router);
    const bool closed = co_await router->back();
    co_return guard && closed;
}

} // namespace qm
