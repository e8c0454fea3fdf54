#include "features/multiplayer/widgets/room_exit.h"

#include "core/routing/app_navigation.h"
#include "core/widgets/snack_bar.h"
#include "features/multiplayer/data/active_room_store.h"

#include "qm/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace qm {

namespace {

QCoro::Task<> forgetRoom(qm::ProviderContainer* container)
{
    try {
        co_await container->read(activeRoomStoreProvider)->clear();
    } catch (...) {
        qDebug().noquote() << "forget the lost room failed:" << qm::errorText(std::current_exception());
    }
}

} // namespace

void leaveLostRoom(const QWidget* context, qm::ProviderContainer& container, const QString& notice)
{
    if (!context)
        return;
    // The window outlives the screen the member leaves.
    const QPointer<QWidget> window = context->window();
    AppNavigation::goTeam(context);
    if (window) {
        hideCurrentSnackBar(window);
        showSnackBar(window, notice);
    }
    // Once the current event is over: forgetting the room also ends the
    // session's engines, whose news may be what is being handled now.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target = &container] { forgetRoom(target); }, Qt::QueuedConnection);
}

} // namespace qm
