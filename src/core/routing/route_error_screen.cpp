#include "core/routing/route_error_screen.h"
#include "core/theme/app_page.h"

#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/focus_ring.h"

#include "qm/router.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {

// The app bar's leading back arrow: a round 48 px target with a 24 px icon.
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Back"));
        setAccessibleName(QStringLiteral("Back"));
        setObjectName(QStringLiteral("app_bar_back"));
        setAttribute(Qt::WA_Hover);
        FocusRing::attach(this, FocusRing::circle(QMarginsF(4, 4, 4, 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& p = PaletteContext::palette(this);
        if (underMouse() || isDown()) {
            QColor hover = p.ink;
            hover.setAlphaF(isDown() ? 0.12f : 0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
        }
        paintIcon(painter, QRectF(12, 12, 24, 24), AppIcons::arrowBack, p.ink);
    }
};

QCoro::Task<> goBack(QPointer<QWidget> page)
{
    if (qm::Router* router = qm::Router::of(page))
        co_await router->back();
}

} // namespace

RouteErrorScreen::RouteErrorScreen(QString location, QWidget* parent)
    : QWidget(parent)
    , m_location(std::move(location))
{
    setObjectName(QStringLiteral("route_error_screen"));
    markAppPage(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar: the title centred on the whole bar, the back arrow over its start.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("app_bar"));
    bar->setFixedHeight(64);
    auto* barGrid = new QGridLayout(bar);
    barGrid->setContentsMargins(4, 0, 4, 0);
    m_back = new BackButton(bar);
    m_back->hide();
    connect(static_cast<QAbstractButton*>(m_back), &QAbstractButton::clicked, this,
            [this] { goBack(QPointer<QWidget>(this)); });
    m_title = new QLabel(QStringLiteral("Not found"), bar);
    m_title->setObjectName(QStringLiteral("app_bar_title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    barGrid->addWidget(m_title, 0, 0, Qt::AlignCenter);
    barGrid->addWidget(m_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(bar);

    // Body: the message and the way home, centred with a 24 px margin.
    auto* body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 24, 24, 24);
    bodyColumn->setSpacing(0);
    bodyColumn->addStretch(1);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("route_error_message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setText(QStringLiteral("No screen for\n") + m_location);
    bodyColumn->addWidget(m_message);
    bodyColumn->addSpacing(24);
    m_home = new QPushButton(QStringLiteral("GO HOME"), body);
    m_home->setObjectName(QStringLiteral("route_error_go_home"));
    m_home->setCursor(Qt::PointingHandCursor);
    // It keeps its label's width, centred, as the state views' buttons do,
    // instead of running across a wide window.
    m_home->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_home, &QPushButton::clicked, this, [this] {
        if (qm::Router* router = qm::Router::of(this))
            router->go(QStringLiteral("/"));
    });
    bodyColumn->addWidget(m_home, 0, Qt::AlignHCenter);
    bodyColumn->addStretch(1);
    column->addWidget(body, 1);
    restyle();
}

void RouteErrorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const qm::Router* router = qm::Router::of(this);
    m_back->setVisible(router && router->canPop() && router->currentPage() == this);
    restyle();
}

void RouteErrorScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of theme sets a new style sheet on the window, which every
    // widget under it hears of.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void RouteErrorScreen::restyle()
{
    // Colours come from the window's style sheet; the fonts from the theme.
    const AppTheme& theme = PaletteContext::theme(this);
    m_title->setFont(theme.appBar.title.font());
    m_message->setFont(theme.textTheme.bodyLarge.font());
}

} // namespace qm
