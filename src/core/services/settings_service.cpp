/*
 * Keeps the settings record in memory in step with the preferences store. The store is fetched on
 * first use and kept; load() replaces the whole record from it, while the setters go through
 * write(), which stores one key and then changes the matching field.
 */
#include "core/services/settings_service.h"

#include "qm/errors.h"
#include "qm/prefs.h"

namespace qm {

SettingsService::SettingsService(PrefsSource prefs)
    : m_source(std::move(prefs))
{
}

// Caches only a store that was really obtained: after a failure m_prefs stays null, so the next
// call asks the source again.
QCoro::Task<qm::Prefs*> SettingsService::prefs()
{
    if (!m_prefs) {
        if (!m_source)
            throw qm::StateError(QStringLiteral("the settings service has no preferences store"));
        qm::Prefs* fetched = co_await m_source();
        if (!fetched)
            throw qm::StateError(QStringLiteral("the preferences store is not available"));
        m_prefs = fetched;
    }
    co_return m_prefs;
}

QCoro::Task<AppSettings> SettingsService::load()
{
    qm::Prefs* store = co_await prefs();
    // A key missing from the store takes its value from a default record, so the defaults are
    // stated only in AppSettings.
    const AppSettings defaults;
    m_current = AppSettings{
        store->getBool(AppSettings::kHapticsEnabledKey, defaults.hapticsEnabled),
        store->getBool(AppSettings::kReducedMotionKey, defaults.reducedMotion),
        store->getBool(AppSettings::kFirstLaunchDoneKey, defaults.firstLaunchDone),
        store->getBool(AppSettings::kFlickToFlipKey, defaults.flickToFlip),
    };
    co_return m_current;
}

// Key and change are taken by value because the coroutine may suspend in prefs() and use them
// after the caller's arguments are gone. If the store throws, m_current keeps its old value.
QCoro::Task<AppSettings> SettingsService::write(QString key, bool value,
                                                std::function<AppSettings(const AppSettings&)> change)
{
    qm::Prefs* store = co_await prefs();
    store->setBool(key, value);
    // The change lands on the record held when the write completed, so two
    // writes in flight both survive.
    m_current = change(m_current);
    co_return m_current;
}

QCoro::Task<AppSettings> SettingsService::completeFirstLaunch()
{
    return write(AppSettings::kFirstLaunchDoneKey, true,
                 [](const AppSettings& s) { return s.copyWith(std::nullopt, std::nullopt, true); });
}

QCoro::Task<AppSettings> SettingsService::resetFirstLaunch()
{
    return write(AppSettings::kFirstLaunchDoneKey, false,
                 [](const AppSettings& s) { return s.copyWith(std::nullopt, std::nullopt, false); });
}

QCoro::Task<AppSettings> SettingsService::setReducedMotion(bool value)
{
    // The value goes second because copyWith is positional: true on a default record gives {true,
    // true, false, true}. The key and the position must name the same setting.
    return write(AppSettings::kReducedMotionKey, value,
                 [value](const AppSettings& s) { return s.copyWith(std::nullopt, value); });
}

QCoro::Task<AppSettings> SettingsService::setHapticsEnabled(bool value)
{
    return write(AppSettings::kHapticsEnabledKey, value,
                 [value](const AppSettings& s) { return s.copyWith(value); });
}

} // namespace qm
