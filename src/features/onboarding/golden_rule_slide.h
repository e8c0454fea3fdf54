#pragma once

#include <QWidget>

namespace qm {

// The last page: the five decks, the golden rule card, the principle note
// and the closing line. One node for assistive technology.
class GoldenRuleSlide : public QWidget {
    Q_OBJECT
public:
    GoldenRuleSlide(int step, int total, QWidget* parent = nullptr);
};

} // namespace qm
