#pragma once
// The shared canvas of a team session as its screens read it (the canvas
// screen and the team summary), over the session's canvas controller.

#include "domain/models/opportunity.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QString>

#include <map>

namespace qm {

struct TeamCanvasState {
    Opportunity opportunity;
    // Canvas field key to the user id of its last editor.
    std::map<QString, QString> editors;

    friend bool operator==(const TeamCanvasState&, const TeamCanvasState&) = default;
};

// By session id: loading until the controller's first load, failed when it
// failed; derived again on every change of the controller's canvas. Kept for
// the rest of the run once made, like the controller.
extern const qm::ProviderFamily<qm::AsyncValue<TeamCanvasState>, QString> teamCanvasProvider;

} // namespace qm
