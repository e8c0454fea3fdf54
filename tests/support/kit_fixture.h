#pragma once
// A window with a provider container of its own: preferences in a temporary
// folder, a recording haptic platform, a fake scheduler and the desktop's
// media settings under the test's control.

#include "core/motion/motion.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/services/settings_service.h"
#include "core/theme/media_settings.h"
#include "core/widgets/provider_scope.h"

#include "support/fake_haptics.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm::test {

// What a view paints, as the paint events it receives say, while installed
// as its event filter.
struct PaintedRegion : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

class KitFixture : public ::testing::Test {
protected:
    KitFixture()
        : m_prefs(std::make_unique<qm::Prefs>(m_dir.filePath(QStringLiteral("prefs")), m_clock))
        , m_haptics(std::make_shared<FakeHaptics>())
    {
        Motion::reducedOverride = false;
        qm::Prefs* prefs = m_prefs.get();
        m_container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                settingsServiceProvider.overrideWithValue(std::make_shared<SettingsService>(
                    [prefs]() -> QCoro::Task<qm::Prefs*> { co_return prefs; })),
                hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>(
                    [this] { return m_hapticsOn; }, m_haptics)),
            },
            &m_scheduler);
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 760);
        ProviderScope::attach(m_window.get(), *m_container);
        m_layout = new QVBoxLayout(m_window.get());
        m_layout->setContentsMargins(0, 0, 0, 0);
    }

    ~KitFixture() override
    {
        // Let queued deletions and activation changes land while the window
        // still exists.
        QApplication::processEvents();
        m_window.reset();
        QApplication::processEvents();
        Motion::reducedOverride = false;
    }

    QWidget* window() const { return m_window.get(); }
    qm::ProviderContainer& container() { return *m_container; }
    qm::FakeScheduler& scheduler() { return m_scheduler; }
    std::size_t hapticCount() const { return m_haptics->played.size(); }

    // Puts the view in the window and shows it.
    template <typename W>
    W* show(W* view)
    {
        m_layout->addWidget(view);
        m_window->show();
        QApplication::processEvents();
        return view;
    }

    void setPlatformDisablesAnimations(bool disable)
    {
        m_container->notifier(mediaSettingsProvider).update([disable](MediaSettings m) {
            m.disableAnimations = disable;
            return m;
        });
    }

    // A mouse event sent to the target, at a point in its coordinates; its
    // own timestamp keeps propagation apart from the next event.
    void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
        event.setTimestamp(++m_timestamp);
        QApplication::sendEvent(target, &event);
    }
    void press(QWidget* target, QPointF at) { mouse(target, QEvent::MouseButtonPress, at); }
    void move(QWidget* target, QPointF at) { mouse(target, QEvent::MouseMove, at); }
    void release(QWidget* target, QPointF at) { mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void tap(QWidget* target)
    {
        const QPointF centre = QRectF(target->rect()).center();
        press(target, centre);
        release(target, centre);
    }

    QTemporaryDir m_dir;
    qm::FakeClock m_clock;
    std::unique_ptr<qm::Prefs> m_prefs;
    std::shared_ptr<FakeHaptics> m_haptics;
    bool m_hapticsOn = true;
    qm::FakeScheduler m_scheduler;
    std::unique_ptr<qm::ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* m_layout = nullptr;
    quint64 m_timestamp = 1000;
};

} // namespace qm::test
