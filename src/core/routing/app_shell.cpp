/*
 * Frames the tabbed pages with navigation that fits the window: a bottom bar in compact windows, a
 * narrow rail in medium ones and a wide rail in expanded ones. Both views are built once and shown
 * or hidden by updateChrome(), which runs when the shell is resized or shown and when its window
 * is resized. A tap goes through onTap() to the navigation, whose current index is then written
 * back to both views, so the navigation decides which tab is marked. Tab positions double as
 * branch indexes throughout.
 */
#include "core/routing/app_shell.h"

#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/snack_bar.h"

#include "qm/router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qm {

// The position is the branch index given to goBranch(), so the order must match the shell branches
// in the route table. The array is built on the first call and shared afterwards.
const std::array<ShellTab, 4>& ShellTab::all()
{
    static const std::array<ShellTab, 4> tabs{{
        {QStringLiteral("Home"), AppIcons::homeOutlined, AppIcons::home},
        {QStringLiteral("Play"), AppIcons::cardStackOutlined, AppIcons::cardStack},
        {QStringLiteral("Ideas"), AppIcons::lightbulbOutlined, AppIcons::lightbulb},
        {QStringLiteral("Profile"), AppIcons::personOutlined, AppIcons::person},
    }};
    return tabs;
}

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

void fillPill(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QPainterPath path;
    // A radius of half the height rounds the ends fully: 16 for a pill 32 high.
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, color);
}

// One tab's destination, drawn for the bottom bar (label under the icon),
// the rail (label under the icon) or the extended rail (label beside it).
class Destination : public QAbstractButton {
public:
    enum class Kind { bar, rail, extendedRail };

    Destination(int index, QWidget* parent)
        : QAbstractButton(parent)
        , m_index(index)
    {
        const ShellTab& tab = ShellTab::all()[index];
        setCheckable(true);
        setText(tab.label);
        setAccessibleName(tab.label);
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab but not by click, so a mouse tap leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        // Qt then repaints on entering and leaving, which the hover tint in paintEvent() relies
        // on.
        setAttribute(Qt::WA_Hover);
        Accessibility::setRole(this, QAccessible::PageTab);
        // The ring frames the whole destination, so it never reads as the
        // selection pill.
        FocusRing::attach(this, FocusRing::rounded(16, QMarginsF(4, 4, 4, 4)));
    }

    int index() const { return m_index; }

    // The rail switches its destinations between two kinds while running, so everything that
    // depends on the kind is set again here, including the object name. The size hint changes too,
    // which the layout learns through updateGeometry().
    void setKind(Kind kind)
    {
        m_kind = kind;
        setObjectName((kind == Kind::bar ? QStringLiteral("app_shell_tab_%1") : QStringLiteral("app_shell_rail_destination_%1"))
                          .arg(m_index));
        setToolTip(kind == Kind::bar ? text() : QString());
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        switch (m_kind) {
        case Kind::bar:
            return QSize(80, 68);
        case Kind::rail:
            return QSize(80, 72);
        case Kind::extendedRail:
            return QSize(220, 56);
        }
        return {};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = PaletteContext::theme(this);
        const AppPalette& p = PaletteContext::palette(this);
        const ShellTab& tab = ShellTab::all()[m_index];
        const bool selected = isChecked();
        const QColor foreground = selected ? p.ink : p.inkMuted;
        const QColor indicator = withAlpha(p.ink, 0.08);
        const bool hot = underMouse() || isDown();

        TextStyle labelStyle = m_kind == Kind::bar ? theme.navigationBar.label : theme.textTheme.labelMedium.withWeight(600);
        QFont font = labelStyle.font();
        painter.setFont(font);

        const QSizeF pill = m_kind == Kind::bar ? QSizeF(64, 32) : QSizeF(56, 32);
        QRectF pillRect;
        QRectF labelRect;
        if (m_kind == Kind::extendedRail) {
            // In a 220 by 56 button the pill spans x 12 to 68 and y 12 to 44; the label starts at
            // 80 and is 128 wide, which leaves 12 at the right.
            pillRect = QRectF(QPointF(12, (height() - pill.height()) / 2), pill);
            labelRect = QRectF(pillRect.right() + 12, 0, width() - pillRect.right() - 24, height());
        } else {
            const qreal labelHeight = labelStyle.lineHeight();
            // Pill, gap and label are centred as one block. In the 68-high bar a label line of 16
            // gives 32 + 4 + 16 = 52, so the pill starts at 8 and the label at 44.
            const qreal content = pill.height() + 4 + labelHeight;
            const qreal top = (height() - content) / 2;
            pillRect = QRectF(QPointF((width() - pill.width()) / 2, top), pill);
            labelRect = QRectF(0, pillRect.bottom() + 4, width(), labelHeight);
        }
        if (selected)
            fillPill(painter, pillRect, indicator);
        // Laid over the selection tint rather than replacing it, so a selected tab still reacts to
        // the pointer; pressing doubles the hover strength.
        if (hot)
            fillPill(painter, pillRect, withAlpha(p.ink, isDown() ? 0.10 : 0.05));
        const QRectF iconRect(pillRect.center() - QPointF(12, 12), QSizeF(24, 24));
        paintIcon(painter, iconRect, selected ? tab.selectedIcon : tab.icon, foreground);
        painter.setPen(foreground);
        const Qt::Alignment align = m_kind == Kind::extendedRail ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignTop;
        painter.drawText(labelRect, int(align), text());
    }

private:
    int m_index;
    Kind m_kind = Kind::bar;
};

std::vector<Destination*> makeDestinations(QWidget* parent, AppShell* shell)
{
    std::vector<Destination*> destinations;
    for (int i = 0; i < int(ShellTab::all().size()); ++i) {
        auto* destination = new Destination(i, parent);
        // A checkable button toggles itself before it emits clicked, so a tap on the current tab
        // would uncheck it without the first line of the handler. The shell is the connection's
        // context, so the handler ends with it.
        QObject::connect(destination, &QAbstractButton::clicked, shell, [shell, i, destination] {
            destination->setChecked(true); // the navigation decides; keep it checked meanwhile
            shell->onTap(i);
        });
        destinations.push_back(destination);
    }
    return destinations;
}

} // namespace

// The bottom bar of compact windows.
class NavigationBarView : public QWidget {
public:
    NavigationBarView(AppShell* shell)
        : QWidget(shell)
    {
        setObjectName(QStringLiteral("app_shell_navigation_bar"));
        setAccessibleName(QStringLiteral("Main tabs"));
        Accessibility::setRole(this, QAccessible::PageTabList);
        setFixedHeight(68);
        auto* row = new QHBoxLayout(this);
        // The top pixel is left free for the line that paintEvent() draws.
        row->setContentsMargins(0, 1, 0, 0);
        row->setSpacing(8);
        m_destinations = makeDestinations(this, shell);
        for (Destination* destination : m_destinations) {
            destination->setKind(Destination::Kind::bar);
            destination->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            row->addWidget(destination);
        }
    }

    void select(int index)
    {
        // Checking from code emits toggled but not clicked, so this does not lead back into
        // onTap().
        for (Destination* destination : m_destinations)
            destination->setChecked(destination->index() == index);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), PaletteContext::palette(this).surface);
        // The top line is the light palette's border in both themes.
        painter.fillRect(QRect(0, 0, width(), 1), AppPalette::light().border);
    }

private:
    std::vector<Destination*> m_destinations;
};

// The rail of medium and expanded windows.
class RailScaffold : public QWidget {
public:
    RailScaffold(AppShell* shell)
        : QWidget(shell)
    {
        setObjectName(QStringLiteral("app_shell_rail"));
        setAccessibleName(QStringLiteral("Main tabs"));
        Accessibility::setRole(this, QAccessible::PageTabList);
        auto* column = new QVBoxLayout(this);
        // The right pixel is kept for the border, as is the extra 1 in the widths set by
        // setExtended().
        column->setContentsMargins(0, 16, 1, 16);
        column->setSpacing(0);

        m_header = new QWidget(this);
        auto* headerRow = new QHBoxLayout(m_header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        m_wordmark = new QLabel(QStringLiteral("QUILLMERE"), m_header);
        m_wordmark->setObjectName(QStringLiteral("app_shell_wordmark"));
        m_wordmark->setTextFormat(Qt::PlainText);
        m_wordmark->setFixedWidth(188);
        m_icon = new QLabel(m_header);
        m_icon->setFixedSize(24, 24);
        m_icon->setAccessibleName(QStringLiteral("Quillmere"));
        headerRow->addStretch(1);
        headerRow->addWidget(m_wordmark);
        headerRow->addWidget(m_icon);
        headerRow->addStretch(1);
        column->addWidget(m_header);
        column->addSpacing(16);

        m_destinations = makeDestinations(this, shell);
        for (Destination* destination : m_destinations)
            column->addWidget(destination);
        column->addStretch(1);
        // Has to come last: it uses the labels and destinations made above, and moves the
        // destinations from their default bar kind to the rail kind.
        setExtended(false);
    }

    void setExtended(bool extended)
    {
        m_extended = extended;
        m_wordmark->setVisible(extended);
        m_icon->setVisible(!extended);
        for (Destination* destination : m_destinations)
            destination->setKind(extended ? Destination::Kind::extendedRail : Destination::Kind::rail);
        setFixedWidth(extended ? 220 + 1 : 80 + 1);
        restyle();
    }
    bool isExtended() const { return m_extended; }

    void select(int index)
    {
        for (Destination* destination : m_destinations)
            destination->setChecked(destination->index() == index);
    }

    // Renews what was fixed when last set: the wordmark's font and the icon, whose ink colour is
    // baked into a pixmap.
    void restyle()
    {
        const AppTheme& theme = PaletteContext::theme(this);
        const AppPalette& p = PaletteContext::palette(this);
        m_wordmark->setFont(theme.textTheme.titleMedium.withWeight(800).withLetterSpacing(2).font());
        // At a pixel ratio of 2 this is 48 by 48 device pixels; with the ratio set on the pixmap,
        // the drawing below still works in 24 by 24 units and stays sharp.
        QPixmap pixmap(QSize(24, 24) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintIcon(painter, QRectF(0, 0, 24, 24), AppIcons::cardStack, p.ink);
        painter.end();
        m_icon->setPixmap(pixmap);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppPalette& p = PaletteContext::palette(this);
        painter.fillRect(rect(), p.surface);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), p.border);
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // The theme restyles the window with a new style sheet, which every
        // widget under it hears of, also where its palette stays the same.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            restyle();
    }

private:
    QWidget* m_header;
    QLabel* m_wordmark;
    QLabel* m_icon;
    std::vector<Destination*> m_destinations;
    bool m_extended = false;
};

AppShell::AppShell(qm::ShellNavigation& navigation, QWidget* parent)
    : QWidget(parent)
    , m_navigation(&navigation)
{
    setObjectName(QStringLiteral("app_shell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new RailScaffold(this);
    row->addWidget(m_rail);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(navigation.branchView(), 1);
    m_bar = new NavigationBarView(this);
    // Snack bars float above it while it shows (compact windows, pages in the shell).
    keepSnackBarsAbove(m_bar);
    column->addWidget(m_bar);
    row->addLayout(column, 1);

    // Covers index changes that do not come from a tap. The signal reports changes only, so the
    // initial index is set by hand below.
    connect(&navigation, &qm::ShellNavigation::currentIndexChanged, this, [this](int index) {
        m_bar->select(index);
        m_rail->select(index);
    });
    m_bar->select(navigation.currentIndex());
    m_rail->select(navigation.currentIndex());
    updateChrome();
}

QWidget* AppShell::navigationBar() const
{
    return m_bar;
}

QWidget* AppShell::rail() const
{
    return m_rail;
}

void AppShell::onTap(int index)
{
    if (!m_navigation)
        return;
    // The second argument is true when the tapped tab is already current; it is worked out before
    // the call can change the index.
    m_navigation->goBranch(index, index == m_navigation->currentIndex());
    // Marks are read back from the navigation instead of taken from the tap, so both views agree
    // with it even if the index stayed the same or went elsewhere.
    m_bar->select(m_navigation->currentIndex());
    m_rail->select(m_navigation->currentIndex());
}

bool AppShell::focusNextPrevChild(bool next)
{
    // Reading order: the page first, then the tabs, whatever order the
    // widgets were made in.
    QList<QWidget*> chain;
    // Walks the circular focus chain from the root until it comes round again, keeping enabled,
    // visible descendants that accept Tab. A hidden root adds nothing, so only the rail or the bar
    // in use contributes.
    const auto collect = [&chain](QWidget* root) {
        if (!root || !root->isVisible())
            return;
        for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
            if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()
                && !chain.contains(w))
                chain << w;
        }
    };
    if (m_navigation)
        collect(m_navigation->branchView());
    collect(m_rail);
    collect(m_bar);
    if (chain.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    const int count = int(chain.size());
    // Adding the count before the remainder keeps a backward step from going negative: with 5
    // entries, stepping back from 0 gives (0 - 1 + 5) % 5 = 4. If the focused widget is not in the
    // list, forward starts at the first entry and backward at the last.
    const int index = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : -1) + count) % count;
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void AppShell::updateChrome()
{
    m_size = WindowSizeX::of(this);
    m_bar->setVisible(m_size == WindowSize::compact);
    m_rail->setVisible(m_size != WindowSize::compact);
    // setExtended() restyles the rail and its tabs, so it runs only when the state differs. In
    // compact windows the hidden rail keeps its last state.
    if (m_size != WindowSize::compact && m_rail->isExtended() != (m_size == WindowSize::expanded))
        m_rail->setExtended(m_size == WindowSize::expanded);
    update();
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateChrome();
}

void AppShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window decides the class, and it can be wider than the shell.
    if (window() != m_watchedWindow) {
        // The shell can be shown in another window than before; dropping the old filter keeps that
        // window's events from still arriving here.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        // When the shell is itself the window, resizeEvent() already covers it.
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    updateChrome();
}

bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is observed and passed on, so the window still handles it itself.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateChrome();
    return QWidget::eventFilter(watched, event);
}

void AppShell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The compact frame keeps the light background in both themes.
    const QColor background =
        m_size == WindowSize::compact ? AppPalette::light().background : PaletteContext::palette(this).background;
    painter.fillRect(rect(), background);
}

} // namespace qm
