#pragma once
// The facilitator service on the development server: "/health",
// "/facilitate/stream", "/growth" and "/recap", without a bearer token. The
// replies follow from the request alone, so tests can predict them; a body
// that is not the expected object gets a 400.
//
// "/facilitate/stream" answers as server-sent events: a comment line, one
// "partial" data line per word of the question (each carrying the question so
// far), then the final object. It asks a follow-up only about an answer that
// names no number; an answer with a digit gets the silent final object.

#include "devserver/http_message.h"

#include <optional>

namespace devserver {

// The reply for one of the four paths, or none for any other path.
std::optional<HttpResponse> facilitatorRoute(const HttpRequest& request);

} // namespace devserver
