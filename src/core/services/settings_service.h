#pragma once

#include "core/services/app_settings.h"

#include <QCoroTask>

#include <functional>

namespace qm {
class Prefs;
}

namespace qm {

// Keeps the user's settings in the preferences store. Every operation returns
// the new current record; a store failure ends the operation with that
// failure and leaves the current record as it was.
class SettingsService {
public:
    // Fetches the preferences store on first need; the handle is then kept.
    using PrefsSource = std::function<QCoro::Task<qm::Prefs*>()>;

    explicit SettingsService(PrefsSource prefs);

    const AppSettings& current() const { return m_current; }

    QCoro::Task<AppSettings> load();
    QCoro::Task<AppSettings> completeFirstLaunch();
    QCoro::Task<AppSettings> resetFirstLaunch();
    QCoro::Task<AppSettings> setReducedMotion(bool value);
    QCoro::Task<AppSettings> setHapticsEnabled(bool value);

private:
    QCoro::Task<qm::Prefs*> prefs();
    QCoro::Task<AppSettings> write(QString key, bool value, std::function<AppSettings(const AppSettings&)> change);

    PrefsSource m_source;
    qm::Prefs* m_prefs = nullptr;
    AppSettings m_current;
};

} // namespace qm
