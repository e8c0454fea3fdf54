#pragma once

#include "features/onboarding/onboarding_copy.h"

#include <QList>
#include <QWidget>

namespace qm {

class KitText;
class RevealIn;

// A statement page: the card stack, the title with its highlighted word and
// the body. One node for assistive technology.
class ValueSlide : public QWidget {
    Q_OBJECT
public:
    ValueSlide(const OnboardingCopy::Statement& statement, int step, int total, QWidget* parent = nullptr);
    KitText* titleLabel() const { return m_title; }
    QList<RevealIn*> entrances() const;

private:
    KitText* m_title;
};

} // namespace qm
