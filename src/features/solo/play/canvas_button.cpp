/*
 * Shows how much of one session's canvas is filled in and opens that canvas on a click. The
 * constructor builds the icon and the count, then runs the first render; watching the canvas
 * provider brings later changes to render() as well. That method stores the count from which the
 * text, its colour and the spoken label follow. Painting adds only the hover and press shade
 * behind the children.
 */
#include "features/solo/play/canvas_button.h"
#include "core/theme/app_colors.h"
#include "core/widgets/layouts.h"

#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/canvas/canvas_controller.h"

#include "qm/router.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qm {

CanvasButton::CanvasButton(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QAbstractButton(parent)
    , m_sessionId(std::move(sessionId))
    , m_count(new KitText(QString(), TextRoles::labelLarge(), ColorRoles::inkMuted(), this))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("canvas_button"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Your AI Opportunity Canvas"));
    auto* row = rowOf(this, 4);
    row->setContentsMargins(12, 0, 12, 0);
    auto* icon = new KitIcon(KitIcons::dashboard, 22, ColorRoles::ink(), this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    m_count->setSingleLine(true);
    // Mouse events pass through the icon and the count to the button, which would otherwise miss
    // presses that land on them.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Without a router for this widget the click does nothing.
        if (qm::Router* router = AppNavigation::routerFor(this))
            router->push(AppRoutes::pathCanvas(m_sessionId));
    });
    // Runs once the layout is in place, so the first count is set on a finished button.
    m_ref.renderNow();
}

void CanvasButton::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<Opportunity> canvas = ref.watch(canvasControllerProvider(m_sessionId));
    // No value is kept apart from zero: nullopt hides the count, while an empty canvas shows a
    // muted "0/12".
    m_filled = canvas.valueOrNull() ? std::optional<int>(canvas.valueOrNull()->filledCount()) : std::nullopt;
    m_count->setText(countText());
    m_count->setVisible(m_filled.has_value());
    m_count->setColor(countMuted() ? ColorRoles::inkMuted() : ColorRoles::ink());
    const QString label = m_filled ? QStringLiteral("Open the canvas. ") + QString::number(*m_filled) +
                                         QStringLiteral(" of 12 fields filled in.")
                                   : QStringLiteral("Open the canvas");
    Accessibility::makeSingleNode(this, QAccessible::Button, label);
    // The text can change width, as from "9/12" to "10/12", so the parent layout must ask for
    // sizeHint() again.
    updateGeometry();
}

QString CanvasButton::countText() const
{
    return m_filled ? QString::number(*m_filled) + QStringLiteral("/12") : QString();
}

bool CanvasButton::countMuted() const
{
    return m_filled.value_or(0) == 0;
}

QSize CanvasButton::sizeHint() const
{
    // Never narrower than its height of 48: contents 40 wide give 48, contents 70 wide give 70.
    return QSize(std::max(48, layout()->sizeHint().width()), 48);
}

void CanvasButton::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shade = AppColors::withOpacity(PaletteContext::palette(this).ink, isDown() ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    // A radius of half the height makes fully round ends, 24 at a height of 48.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

} // namespace qm
