#pragma once

#include "core/theme/app_icons.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace qm {

class KitButton;
class KitIcon;
class KitText;

// What a screen shows instead of its content when loading failed: the error
// glyph, the title, the failure's text (shortened to 160 characters and "…",
// at most three lines) and a filled button.
class ErrorStateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxErrorLength = 160;
    static inline const QString kDefaultRetryLabel = QStringLiteral("TRY AGAIN");

    ErrorStateView(const QString& title, std::optional<QString> error, std::function<void()> onRetry,
                   const QString& retryLabel = kDefaultRetryLabel, QWidget* parent = nullptr);
    // With a caught failure: its text form is shown.
    ErrorStateView(const QString& title, std::exception_ptr error, std::function<void()> onRetry,
                   const QString& retryLabel = kDefaultRetryLabel, QWidget* parent = nullptr);

    // At most 160 UTF-16 units are kept; a longer text ends in one "…".
    static QString shortened(const QString& text);

    // Null without an error.
    KitText* errorLine() const { return m_error; }
    KitText* titleLabel() const { return m_title; }
    KitButton* retryButton() const { return m_retry; }

private:
    KitText* m_title = nullptr;
    KitText* m_error = nullptr;
    KitButton* m_retry = nullptr;
};

// What the screen of one stored record shows when its id names none: the
// title, "It may have been deleted." and GO HOME.
ErrorStateView* notFoundStateView(const QString& title);

// What a screen shows when there is nothing to show: an illustration or the
// icon, the title, an optional body and, when both a label and an action are
// given, an outlined button.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(AppIcon icon, QWidget* illustration, const QString& title, std::optional<QString> body = std::nullopt,
                   std::optional<QString> actionLabel = std::nullopt, std::function<void()> onAction = {},
                   QWidget* parent = nullptr);

    // Null when an illustration stands in its place.
    KitIcon* iconView() const { return m_icon; }
    QWidget* illustration() const { return m_illustration; }
    KitText* bodyLabel() const { return m_body; }
    // Null unless both a label and an action were given.
    KitButton* actionButton() const { return m_action; }

private:
    KitIcon* m_icon = nullptr;
    QWidget* m_illustration = nullptr;
    KitText* m_body = nullptr;
    KitButton* m_action = nullptr;
};

} // namespace qm
