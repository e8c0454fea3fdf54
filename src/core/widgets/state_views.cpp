#include "core/widgets/state_views.h"
#include "core/theme/app_page.h"

#include "core/routing/app_navigation.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include "qm/errors.h"

#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace qm {

namespace {

// A scroll area that asks for the whole of its column (its width, and the
// height its texts need at a width), so that a screen which centres the view
// at its own size gives it room for everything and no scroll bar; only a
// window too short for the column makes it scroll.
class StateScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        QSize hint = widget()->sizeHint();
        if (widget()->hasHeightForWidth())
            hint.setHeight(widget()->heightForWidth(hint.width()));
        return hint;
    }
    QSize minimumSizeHint() const override
    {
        const int scrollBar = verticalScrollBar()->sizeHint().width();
        return QSize(widget() ? widget()->minimumSizeHint().width() + scrollBar : scrollBar, 0);
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return widget()->heightForWidth(width); }

protected:
    // A scroll bar shown while the area was still small would stay: the
    // column, narrowed by the bar, wraps into more lines than fit. Whether it
    // is needed is decided on the whole width instead.
    void resizeEvent(QResizeEvent* event) override
    {
        // Called for the viewport's resizes too: the area's own size decides.
        if (widget() && widget()->hasHeightForWidth()) {
            const bool fits = widget()->heightForWidth(width()) <= height();
            setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        }
        QScrollArea::resizeEvent(event);
    }
};

// The view's centred column, in a scroll area of its own: in a window too
// short for it the column scrolls instead of squeezing its texts and drawing
// its illustration over its title.
QVBoxLayout* centredColumn(QWidget* view)
{
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new StateScroll(view);
    scroll->setObjectName(QStringLiteral("state_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    setScrollContent(scroll, content);
    outer->addWidget(scroll);
    return column;
}

KitText* centredText(const QString& text, TextRole style, ColorRole color, QWidget* parent)
{
    auto* label = new KitText(text, std::move(style), std::move(color), parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

QString ErrorStateView::shortened(const QString& text)
{
    if (text.size() <= kMaxErrorLength)
        return text;
    return text.left(kMaxErrorLength) + QChar(0x2026);
}

ErrorStateView* notFoundStateView(const QString& title)
{
    // The button's action needs the view it is made with.
    auto self = std::make_shared<QPointer<ErrorStateView>>();
    auto* view = new ErrorStateView(
        title, QStringLiteral("It may have been deleted."),
        [self] {
            if (*self)
                AppNavigation::goHome(*self);
        },
        QStringLiteral("GO HOME"));
    *self = view;
    return view;
}

ErrorStateView::ErrorStateView(const QString& title, std::exception_ptr error, std::function<void()> onRetry,
                               const QString& retryLabel, QWidget* parent)
    : ErrorStateView(title, error ? std::optional<QString>(qm::errorText(error)) : std::nullopt, std::move(onRetry),
                     retryLabel, parent)
{
}

ErrorStateView::ErrorStateView(const QString& title, std::optional<QString> error, std::function<void()> onRetry,
                               const QString& retryLabel, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("error_state"));
    QVBoxLayout* column = centredColumn(this);
    QWidget* content = column->parentWidget();
    column->addWidget(new KitIcon(AppIcons::errorOutline, 44, ColorRoles::fixed(AppColors::error()), content), 0,
                      Qt::AlignHCenter);
    column->addSpacing(12);
    m_title = centredText(title, TextRoles::titleMedium(), ColorRoles::ink(), content);
    m_title->setObjectName(QStringLiteral("error_state_title"));
    column->addWidget(m_title);
    if (error) {
        column->addSpacing(8);
        m_error = centredText(shortened(*error), TextRoles::bodySmall(), ColorRoles::inkMuted(), content);
        m_error->setObjectName(QStringLiteral("error_state_message"));
        m_error->setMaxLines(3);
        column->addWidget(m_error);
    }
    column->addSpacing(20);
    // The button is always there; without an action it stays disabled. It
    // keeps its label's width, as the empty state's does, instead of running
    // across a wide window.
    m_retry = filledButton(retryLabel, std::move(onRetry), content);
    m_retry->setObjectName(QStringLiteral("error_state_retry"));
    m_retry->setFullWidth(false);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

EmptyStateView::EmptyStateView(AppIcon icon, QWidget* illustration, const QString& title, std::optional<QString> body,
                               std::optional<QString> actionLabel, std::function<void()> onAction, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("empty_state"));
    QVBoxLayout* column = centredColumn(this);
    QWidget* content = column->parentWidget();
    if (illustration) {
        m_illustration = illustration;
        illustration->setParent(content);
        column->addWidget(illustration, 0, Qt::AlignHCenter);
    } else {
        m_icon = new KitIcon(icon, 44, ColorRoles::inkMuted(), content);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
    }
    column->addSpacing(12);
    auto* titleLabel = centredText(title, TextRoles::titleMedium(), ColorRoles::ink(), content);
    titleLabel->setObjectName(QStringLiteral("empty_state_title"));
    column->addWidget(titleLabel);
    if (body) {
        column->addSpacing(8);
        m_body = centredText(*body, TextRoles::bodyMedium(), ColorRoles::inkMuted(), content);
        m_body->setObjectName(QStringLiteral("empty_state_body"));
        column->addWidget(m_body);
    }
    if (actionLabel && onAction) {
        column->addSpacing(20);
        m_action = outlinedButton(*actionLabel, std::move(onAction), content);
        m_action->setObjectName(QStringLiteral("empty_state_action"));
        m_action->setFullWidth(false);
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace qm
