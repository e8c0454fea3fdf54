/*
 * Maps the named effects to kinds of feedback and sends them through one gate, which asks the
 * enabled check and then awaits the platform. Haptics are optional here, so the two platform
 * failures end in the gate.
 */
#include "core/services/haptic_service.h"

namespace qm {

namespace {

class SilentHapticPlatform final : public HapticPlatform {
public:
    QCoro::Task<> perform(HapticFeedback) override { co_return; }
};

} // namespace

std::shared_ptr<HapticPlatform> HapticPlatform::silent()
{
    return std::make_shared<SilentHapticPlatform>();
}

// A null platform is replaced by the silent one, so play() can call it without a check.
HapticService::HapticService(std::function<bool()> isEnabled, std::shared_ptr<HapticPlatform> platform)
    : m_isEnabled(std::move(isEnabled))
    , m_platform(platform ? std::move(platform) : HapticPlatform::silent())
{
}

bool HapticService::isEnabled() const
{
    // Without a check function the service counts as enabled.
    return m_isEnabled ? m_isEnabled() : true;
}

QCoro::Task<> HapticService::play(HapticFeedback kind)
{
    if (!isEnabled())
        co_return;
    // Keep the platform alive across the await even if the service goes.
    std::shared_ptr<HapticPlatform> platform = m_platform;
    // Other exceptions, including one from the enabled check above, still reach whoever awaits the
    // effect.
    try {
        co_await platform->perform(kind);
    } catch (const MissingHapticHandler&) {
    } catch (const HapticPlatformError&) {
    }
}

QCoro::Task<> HapticService::submit()
{
    return play(HapticFeedback::selectionClick);
}

QCoro::Task<> HapticService::flip()
{
    return play(HapticFeedback::lightImpact);
}

QCoro::Task<> HapticService::wild()
{
    return play(HapticFeedback::mediumImpact);
}

QCoro::Task<> HapticService::finalReveal()
{
    return play(HapticFeedback::heavyImpact);
}

} // namespace qm
