#pragma once

#include "domain/models/solo_mode.h"

#include "qm/router.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

// The screens the route table builds, each from its route's parameter alone.
// A screen left empty shows the not-found screen for its location until the
// subsystem that owns it lands.
struct AppScreens {
    using Plain = std::function<QWidget*()>;
    using WithId = std::function<QWidget*(const QString& id)>;

    Plain splash;
    Plain onboarding;
    Plain modeSelect;
    std::function<QWidget*(SoloMode mode)> problemSetup;
    Plain dailyCard;
    WithId recall; // session id
    WithId cardPlay; // session id
    WithId canvas; // session id
    WithId opportunityCanvas; // session id
    WithId summary; // session id
    Plain signIn;
    Plain teamHome;
    Plain createRoom;
    Plain joinRoom;
    WithId lobby; // room id
    WithId teamCard; // team session id
    WithId reveal; // session card id
    WithId vote; // session card id
    WithId teamCanvas; // team session id
    WithId finalVote; // team session id
    WithId teamSummary; // team session id
    Plain home;
    Plain ideas;
    WithId opportunityDetail; // opportunity id
    Plain profile;
};

// The mode a "/problem" location asks for: the "mode" query read leniently,
// guided sprint when it is missing or names no mode.
SoloMode problemModeOf(const qm::RouteState& state);

// The route table: the top-level routes in matching order, then the tabbed
// shell with its four branches; the first location is "/splash".
qm::RouterConfig appRouterConfig(AppScreens screens);

} // namespace qm
