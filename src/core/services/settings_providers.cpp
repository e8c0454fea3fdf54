/*
 * Wires the settings and haptic services to the provider graph. The controller takes its service
 * in build(), and its actions pass the service's task to apply(), which publishes the result as
 * state. The haptic service reads that state at each effect, so the two share no other link.
 */
#include "core/services/settings_providers.h"

#include "data/providers/preferences_provider.h"

namespace qm {

const qm::Provider<std::shared_ptr<SettingsService>> settingsServiceProvider(
    [](qm::Ref& ref) {
        // The store is fetched when the service first needs it, not before.
        return std::make_shared<SettingsService>([ref]() -> QCoro::Task<qm::Prefs*> {
            co_return ref.read(preferencesProvider).get();
        });
    },
    {.name = "settingsServiceProvider"});

const qm::NotifierProvider<AppSettingsController> appSettingsProvider({.name = "appSettingsProvider"});

const qm::Provider<std::shared_ptr<HapticService>> hapticServiceProvider(
    [](qm::Ref& ref) {
        return std::make_shared<HapticService>([ref] { return ref.read(appSettingsProvider).hapticsEnabled; });
    },
    {.name = "hapticServiceProvider"});

const qm::Provider<qm::Stream<GyroscopeSample>> gyroscopeProvider(
    [](qm::Ref&) { return qm::Stream<GyroscopeSample>(); }, {.name = "gyroscopeProvider"});

// Has to run before any action, because the actions use m_service without a null check.
AppSettings AppSettingsController::build(qm::Ref& ref)
{
    m_service = ref.watch(settingsServiceProvider);
    return m_service->current();
}

// The one place where the actions change the state. If the operation throws, the await rethrows
// here and setState is never reached.
QCoro::Task<AppSettings> AppSettingsController::apply(QCoro::Task<AppSettings> operation)
{
    const AppSettings next = co_await std::move(operation);
    // The notifier may be unmounted while the operation is awaited; the state is then left alone,
    // but the caller still gets the record.
    if (mounted())
        setState(next);
    co_return next;
}

QCoro::Task<AppSettings> AppSettingsController::load()
{
    return apply(m_service->load());
}

QCoro::Task<AppSettings> AppSettingsController::completeFirstLaunch()
{
    return apply(m_service->completeFirstLaunch());
}

QCoro::Task<AppSettings> AppSettingsController::resetFirstLaunch()
{
    return apply(m_service->resetFirstLaunch());
}

QCoro::Task<AppSettings> AppSettingsController::setReducedMotion(bool value)
{
    return apply(m_service->setReducedMotion(value));
}

QCoro::Task<AppSettings> AppSettingsController::setHapticsEnabled(bool value)
{
    return apply(m_service->setHapticsEnabled(value));
}

} // namespace qm
