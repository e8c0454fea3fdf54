#pragma once
// What the record tests share: JSON written as text, and the message a
// decoder fails with.

#include "qm/errors.h"
#include "qm/json.h"

#include <QString>

#include <functional>

namespace qm {
namespace {

inline qm::Json parse(const char* text)
{
    return qm::Json::parse(text);
}

// The message of the error the decoding throws, or "no error".
inline QString decodeMessage(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (const qm::Error& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// A malformed record and the message decoding it must fail with.
struct RejectCase {
    std::function<void()> decode;
    QString message;
};

} // namespace
} // namespace qm
