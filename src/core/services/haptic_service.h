#pragma once

#include "domain/models/enum_names.h"
#include "qm/errors.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace qm {

// The four kinds of feedback the app asks for.
enum class HapticFeedback { selectionClick, lightImpact, mediumImpact, heavyImpact };
template <>
struct EnumNames<HapticFeedback> {
    static constexpr std::string_view typeName = "HapticFeedback";
    static constexpr std::array<EnumEntry<HapticFeedback>, 4> entries{{
        {HapticFeedback::selectionClick, "selectionClick"},
        {HapticFeedback::lightImpact, "lightImpact"},
        {HapticFeedback::mediumImpact, "mediumImpact"},
        {HapticFeedback::heavyImpact, "heavyImpact"},
    }};
};

// Failures a platform without haptics reports; the service ignores both.
class MissingHapticHandler : public qm::Failure {
public:
    using qm::Failure::Failure;
    QString kind() const override { return QStringLiteral("MissingHapticHandler"); }
};
class HapticPlatformError : public qm::Failure {
public:
    using qm::Failure::Failure;
    QString kind() const override { return QStringLiteral("HapticPlatformError"); }
};

// Where feedback requests go. A desktop has no haptic engine: the default
// platform answers every request at once and does nothing.
class HapticPlatform {
public:
    virtual ~HapticPlatform() = default;
    virtual QCoro::Task<> perform(HapticFeedback kind) = 0;

    static std::shared_ptr<HapticPlatform> silent();
};

// The named effects, silent while the user has turned haptics off. The
// enabled check is asked at each effect, so a change of the setting takes
// effect at the next one.
class HapticService {
public:
    HapticService(std::function<bool()> isEnabled, std::shared_ptr<HapticPlatform> platform = HapticPlatform::silent());

    bool isEnabled() const;

    QCoro::Task<> submit(); // selection click
    QCoro::Task<> flip(); // light impact
    QCoro::Task<> wild(); // medium impact
    QCoro::Task<> finalReveal(); // heavy impact

private:
    QCoro::Task<> play(HapticFeedback kind);

    std::function<bool()> m_isEnabled;
    std::shared_ptr<HapticPlatform> m_platform;
};

} // namespace qm
