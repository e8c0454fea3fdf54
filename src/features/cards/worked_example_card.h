#pragma once

#include "core/widgets/app_card.h"
#include "features/coach/worked_examples.h"

namespace qm {

class KitText;

// A good answer to a card of the same deck, shown after the user answered:
// "ตัวอย่างคำตอบที่ดี · A good answer", the Thai and English example and why
// it works, on a quiet card.
//
// Key: deck_worked_example.
class WorkedExampleCard : public AppCard {
    Q_OBJECT
public:
    explicit WorkedExampleCard(const WorkedExample& example, QWidget* parent = nullptr);

    const WorkedExample& example() const { return m_example; }
    // "ทำไมใช้ได้: " + why + " — เทียบกับของคุณ อย่าลอก".
    QString whyLine() const;

private:
    static QWidget* content(const WorkedExample& example);

    WorkedExample m_example;
};

} // namespace qm
