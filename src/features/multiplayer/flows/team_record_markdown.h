#pragma once

#include <QString>

namespace qm {

struct TeamGameView;

// The team record as Markdown (roles, final vote, dissent recorded, close
// objections, devil's advocate), each section closed by an empty line, the
// whole without trailing white space; "" with nothing to record. Names and
// bodies are escaped, so that none opens markup or a block of its own.
QString teamRecordMarkdown(const TeamGameView& view);

} // namespace qm
