#pragma once

#include "core/theme/app_icons.h"
#include "domain/models/decision.h"

#include <QColor>
#include <QString>

namespace qm {

// The label, icon and colour of each decision.
struct DecisionStyle {
    DecisionStyle() = delete;
    static QString label(Decision decision);
    static AppIcon icon(Decision decision);
    static QColor color(Decision decision);
};

} // namespace qm
