#pragma once

#include <QString>

namespace qm {

// One line carried over from the deck just left: a saved insight or an answer.
struct CarriedAnswer {
    QString text;
    bool isInsight = false;
    friend bool operator==(const CarriedAnswer&, const CarriedAnswer&) = default;
};

} // namespace qm
