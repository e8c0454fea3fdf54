#pragma once

#include "features/summary/growth_plan.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace qm {

class IconButton;

// One growth path: its text, who proposed it, and a pin button; tinted green
// while pinned. The tile and its pin both toggle the pin.
class GrowthSuggestionTile : public QAbstractButton {
    Q_OBJECT
public:
    GrowthSuggestionTile(const GrowthSuggestion& suggestion, bool pinned, const QString& key, const QString& pinKey,
                         std::function<void()> onToggle, QWidget* parent = nullptr);

    bool isPinned() const { return m_pinned; }
    IconButton* pinButton() const { return m_pin; }
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pinned;
    IconButton* m_pin;
};

} // namespace qm
