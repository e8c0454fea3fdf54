#pragma once

#include "core/services/app_settings.h"
#include "core/services/flick_detector.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_service.h"

#include "qm/state.h"
#include "qm/streams.h"

#include <memory>

namespace qm {

// The settings as every watcher sees them: the default record until the
// bootstrap has loaded them, the stored values afterwards. Each action
// awaits the service operation of the same name and makes its result the new
// state; a failed operation leaves the state as it was and fails the action.
class AppSettingsController : public qm::Notifier<AppSettings> {
public:
    AppSettings build(qm::Ref& ref) override;

    QCoro::Task<AppSettings> load();
    QCoro::Task<AppSettings> completeFirstLaunch();
    QCoro::Task<AppSettings> resetFirstLaunch();
    QCoro::Task<AppSettings> setReducedMotion(bool value);
    QCoro::Task<AppSettings> setHapticsEnabled(bool value);

    // The record the notifier holds now.
    AppSettings current() const { return state(); }

private:
    QCoro::Task<AppSettings> apply(QCoro::Task<AppSettings> operation);

    std::shared_ptr<SettingsService> m_service;
};

// One settings service on the application's preferences store.
extern const qm::Provider<std::shared_ptr<SettingsService>> settingsServiceProvider;
extern const qm::NotifierProvider<AppSettingsController> appSettingsProvider;
// One haptic service whose enabled check reads the current settings at each
// effect (a read, not a watch).
extern const qm::Provider<std::shared_ptr<HapticService>> hapticServiceProvider;
// The gyroscope samples: there is no gyroscope on this platform, so the
// stream is empty (already done).
extern const qm::Provider<qm::Stream<GyroscopeSample>> gyroscopeProvider;

} // namespace qm
