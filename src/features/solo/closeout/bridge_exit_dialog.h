#pragma once

#include "domain/models/deck_id.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace qm {

// What the bridge-exit dialog closed with: leave for later, or save and
// leave; the line as typed in the dialog, trimmed.
struct BridgeExitResult {
    bool later = false;
    QString line;
    bool operator==(const BridgeExitResult&) const = default;
};

// Asked when the player closes the summary on the plan or bridge step: one
// line that carries the deck's principle to another topic before leaving.
// "บันทึกแล้วออก" closes only with a line that passes bridgeBlocker; until
// then the dialog shows the rule's message, which the next keystroke clears.
// None when the player stays. Keys: "bridge_exit_dialog", "bridge_exit_field",
// "bridge_exit_error", "bridge_exit_stay", "bridge_exit_later", "bridge_exit_save".
QCoro::Task<std::optional<BridgeExitResult>> showBridgeExitDialog(QWidget* context, DeckId deck, QString line);

} // namespace qm
