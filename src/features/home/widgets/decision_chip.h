#pragma once

#include "domain/models/decision.h"

#include <QWidget>

#include <optional>

namespace qm {

class KitText;

// The small pill naming an idea's decision: "DRAFT" in muted ink on the
// quiet fill without one, else the decision's word and glyph in the
// background colour on ink.
class DecisionChip : public QWidget {
    Q_OBJECT
public:
    explicit DecisionChip(std::optional<Decision> decision, QWidget* parent = nullptr);

    QString label() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Decision> m_decision;
    KitText* m_label;
};

} // namespace qm
