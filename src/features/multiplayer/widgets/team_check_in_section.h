#pragma once
// The dashboard's section of team experiments whose check-in has come for
// the signed-in member: one card each, opening its outcome sheet.

#include "features/home/screens/home_screen.h"

namespace qm {

struct TeamCheckInSection {
    // Nothing while loading, signed out, after a failure or with none due.
    static HomeSection* create(qm::ProviderContainer& container);
};

} // namespace qm
