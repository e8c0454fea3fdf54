#pragma once

#include "domain/models/answer.h"
#include "features/solo/closeout/stepper_page.h"

#include <QList>

#include <vector>

namespace qm {

class ChoiceChip;
class CloseOutFlow;

// Which assumption killed the idea: one chip per answer the player tagged
// as an assumption (key "killed_by_" + the answer's id, value its trimmed
// text, on up to three lines), then "ไม่ใช่ข้อไหนเลย · none of these" (key "killed_by_none", value
// "__none__"). A chip, chosen or not, chooses itself: the choice can change
// but not be cleared.
class KilledByPage : public StepperPage {
    Q_OBJECT
public:
    static inline const QString kNone = QStringLiteral("__none__");

    KilledByPage(CloseOutFlow& flow, const CloseOutState& state, const QList<Answer>& assumptions,
                 QWidget* parent = nullptr);

    void sync(const CloseOutState& state) override;

private:
    std::vector<std::pair<ChoiceChip*, QString>> m_chips;
};

} // namespace qm
