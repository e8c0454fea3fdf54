#pragma once

#include "qm/state.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace qm {

class KitText;

// The canvas icon and "k/12", k the canvas's filled fields; it watches the
// session's canvas and pushes the canvas route when pressed.
//
// Key: canvas_button.
class CanvasButton : public QAbstractButton {
    Q_OBJECT
public:
    CanvasButton(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);

    // "k/12", or empty while the canvas has no value.
    QString countText() const;
    // Whether the count is drawn in the muted colour (k is 0).
    bool countMuted() const;
    QString spokenLabel() const { return accessibleName(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render(qm::WidgetRef& ref);

    QString m_sessionId;
    KitText* m_count;
    std::optional<int> m_filled;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
