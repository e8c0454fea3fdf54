#include "core/widgets/state_views.h"

#include "core/routing/app_navigation.h"
#include "core/theme/app_colors.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include "qm/errors.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace qm {

namespace {

QVBoxLayout* centredColumn(QWidget* view)
{
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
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
    column->addWidget(new KitIcon(AppIcons::errorOutline, 44, ColorRoles::fixed(AppColors::error()), this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(12);
    m_title = centredText(title, TextRoles::titleMedium(), ColorRoles::ink(), this);
    m_title->setObjectName(QStringLiteral("error_state_title"));
    column->addWidget(m_title);
    if (error) {
        column->addSpacing(8);
        m_error = centredText(shortened(*error), TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        m_error->setObjectName(QStringLiteral("error_state_message"));
        m_error->setMaxLines(3);
        column->addWidget(m_error);
    }
    column->addSpacing(20);
    // The button is always there; without an action it stays disabled.
    m_retry = filledButton(retryLabel, std::move(onRetry), this);
    m_retry->setObjectName(QStringLiteral("error_state_retry"));
    column->addWidget(m_retry);
    column->addStretch(1);
}

EmptyStateView::EmptyStateView(AppIcon icon, QWidget* illustration, const QString& title, std::optional<QString> body,
                               std::optional<QString> actionLabel, std::function<void()> onAction, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("empty_state"));
    QVBoxLayout* column = centredColumn(this);
    if (illustration) {
        m_illustration = illustration;
        illustration->setParent(this);
        column->addWidget(illustration, 0, Qt::AlignHCenter);
    } else {
        m_icon = new KitIcon(icon, 44, ColorRoles::inkMuted(), this);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
    }
    column->addSpacing(12);
    auto* titleLabel = centredText(title, TextRoles::titleMedium(), ColorRoles::ink(), this);
    titleLabel->setObjectName(QStringLiteral("empty_state_title"));
    column->addWidget(titleLabel);
    if (body) {
        column->addSpacing(8);
        m_body = centredText(*body, TextRoles::bodyMedium(), ColorRoles::inkMuted(), this);
        m_body->setObjectName(QStringLiteral("empty_state_body"));
        column->addWidget(m_body);
    }
    if (actionLabel && onAction) {
        column->addSpacing(20);
        m_action = outlinedButton(*actionLabel, std::move(onAction), this);
        m_action->setObjectName(QStringLiteral("empty_state_action"));
        m_action->setFullWidth(false);
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace qm
