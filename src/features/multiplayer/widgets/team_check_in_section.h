#pragma once
// The dashboard's section of team experiments whose check-in has come for
// the signed-in member: one card each, opening its outcome sheet. Home sits
// above the team feature, so the application places it among home's sections.

#include "qm/state.h"

class QWidget;

namespace qm {

struct TeamCheckInSection {
    static constexpr const char* kKey = "home_team_check_in_section";

    // The section's content for what it watched: nothing while loading,
    // signed out, after a failure or with none due.
    static QWidget* build(qm::WidgetRef& ref, qm::ProviderContainer& container);
};

} // namespace qm
