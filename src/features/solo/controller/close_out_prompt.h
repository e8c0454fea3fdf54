#pragma once
// The rules of the summary step's prompt of one solo close-out, on its
// state: the inputs a BUILD or TEST canvas still lacks, asked one at a time,
// then the first prompt, composed from the canvas once and compared with
// what is saved. CloseOutFlow runs them and does the writes.

#include "features/solo/controller/close_out_state.h"

#include <QList>
#include <QString>

namespace qm {

// The text of the session's saved prompt record, or "".
QString savedPromptOf(const QList<Insight>& insights);

// Picks the first missing input to ask (keeping the typed text when it is
// already the one asked) and fills the card's field: the canvas value, or
// the proposal when the canvas has none. None is asked once nothing is missing.
CloseOutState withInputPrepared(CloseOutState state);

// The proposed value for an input, or "".
QString promptSuggestion(const CloseOutState& state, PromptInput input);

// Fills the editor once: the saved prompt, else the prompt composed from the
// canvas (which is kept as the draft either way).
CloseOutState withPromptHydrated(CloseOutState state, const Opportunity& canvas, const QList<Insight>& insights);

// After the editor's text was stored: the comparison with the draft, and the
// example nudge after the first save that has one (every later save clears it).
CloseOutState withPromptSaved(CloseOutState state, const QString& saved);

} // namespace qm
