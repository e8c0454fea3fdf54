/*
 * Builds the common page of the team screens and the small widgets their views reuse. The
 * constructor stacks the connection banner over the given content inside a scaffold and keeps the
 * result as one widget, m_page. Once the session is known, followSession() moves that same widget
 * into a phase router that takes its place, so the content is kept and not built again.
 */
#include "features/multiplayer/screens/team_screen_frame.h"
#include "core/theme/app_colors.h"
#include "core/widgets/layouts.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "features/multiplayer/screens/bottom_bar.h"
#include "features/multiplayer/widgets/connection_banner.h"

#include <QAccessible>
#include <QVBoxLayout>

namespace qm {

TeamScreenFrame::TeamScreenFrame(qm::ProviderContainer& container, const QString& title, qreal maxWidth,
                                 QWidget* content, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    auto* scaffold = new PageScaffold(title, PageScaffold::Leading::none);
    auto* column = new QWidget;
    auto* layout = columnOf(column);
    // The banner keeps to the readable width; the content spans the window,
    // so that its scroll bar sits at the window's edge and its bottom bar
    // runs across it, and keeps its own lists to that width.
    layout->addWidget(connectionBannerAt(container, maxWidth));
    // Stretch 1 gives the content all the height that the banner leaves.
    layout->addWidget(content, 1);
    scaffold->setBody(column);
    m_page = new ReducedMotionListener(container, scaffold);
    columnOf(this)->addWidget(m_page);
}

void TeamScreenFrame::followSession(const QString& sessionId, PhaseRouter::Stays stays)
{
    // m_router doubles as the mark that a session is followed. The first router was already given
    // m_page, so there is no page left for a second one.
    if (m_router)
        return;
    // The page gives up its place in the layout before the router is given it and added there, so
    // the layout never lists both.
    layout()->removeWidget(m_page);
    m_router = new PhaseRouter(*m_container, sessionId, m_page, this, std::move(stays));
    layout()->addWidget(m_router);
}

namespace TeamParts {

QWidget* bottomBar(QWidget* content, qreal maxWidth)
{
    auto* bar = new BottomBar(maxWidth);
    bar->setObjectName(QStringLiteral("team_bottom_bar"));
    bar->column()->addWidget(content);
    return bar;
}

QWidget* centredSpinner(const QString& key)
{
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* spinner = new Spinner(32, box);
    spinner->setSpinning(true);
    columnOf(box)->addWidget(spinner, 0, Qt::AlignCenter);
    return box;
}

QWidget* tintedNotice(const QString& key, QColor tint, QWidget* content, const QString& label)
{
    const QColor fill = AppColors::withOpacity(tint, 0.12);
    const QColor outline = AppColors::withOpacity(tint, 0.5);
    auto* box = new RoundedBox(ColorRoles::fixed(fill), ColorRoles::fixed(outline), 16);
    box->setObjectName(key);
    auto* layout = columnOf(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content);
    Accessibility::makeSingleNode(box, QAccessible::AlertMessage, label);
    return box;
}

KitText* text(const QString& text, TextRole style, ColorRole color, bool centred)
{
    auto* view = new KitText(text, std::move(style), std::move(color));
    // Centring is horizontal only: AlignTop keeps the words at the top when the view is taller
    // than they are.
    if (centred)
        view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return view;
}

KitText* keyedText(const QString& key, const QString& shown, TextRole style, ColorRole color, bool centred)
{
    KitText* view = text(shown, std::move(style), std::move(color), centred);
    view->setObjectName(key);
    return view;
}

} // namespace TeamParts

} // namespace qm
