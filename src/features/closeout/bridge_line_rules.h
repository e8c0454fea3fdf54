#pragma once
// The session-end bridge line: one sentence carrying a deck's principle over
// to a real situation elsewhere.

#include "domain/models/answer.h"
#include "domain/models/deck_id.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// A line must name one real situation: at least 12 visible characters.
std::optional<QString> bridgeBlocker(const QString& line);

// "bridge_" + session id + "_end".
QString sessionBridgeId(const QString& sessionId);

// The deck the session exercised most by its non-blank answers; a tie goes to
// the later deck (see, think, imagine, build, prove), no answer to think.
DeckId mostExercisedDeck(const QList<Answer>& answers);

} // namespace qm
