/*
 * Derives the canvas that screens read by watching the session's canvas controller and mapping its
 * data to the opportunity and its editors; loading and failure pass through unchanged.
 */
#include "features/multiplayer/screens/team_canvas_state.h"

#include "features/multiplayer/engine/team_canvas_controller.h"

namespace qm {

const qm::ProviderFamily<qm::AsyncValue<TeamCanvasState>, QString> teamCanvasProvider(
    [](qm::Ref& ref, const QString& sessionId) {
        const qm::AsyncValue<TeamCanvas> canvas = ref.watch(teamCanvasControllerProvider(sessionId));
        return canvas.map([](const TeamCanvas& held) { return TeamCanvasState{held.opportunity(), held.attribution()}; });
    },
    {.name = "teamCanvasProvider"});

} // namespace qm
