#pragma once
// Where new record ids come from. Injected like the clock so that tests can
// name the records they expect.

#include "qm/state.h"

#include <QString>

#include <memory>

namespace qm {

class UuidSource {
public:
    virtual ~UuidSource() = default;
    // A new version-4 UUID in its 36-character text form, lower case, no braces.
    virtual QString next() = 0;
};

class RandomUuidSource final : public UuidSource {
public:
    QString next() override;
};

// The UUID source of the run (tests override it with a predictable one).
extern const qm::Provider<std::shared_ptr<UuidSource>> uuidSourceProvider;

} // namespace qm
