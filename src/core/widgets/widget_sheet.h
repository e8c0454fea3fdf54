#pragma once

#include "core/widgets/overlay_route.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace qm {

// Opens a modal bottom sheet over the context's window holding the one widget
// `make` builds, the sheet's panel keyed `key`, and completes with the value
// the widget closes it with (OverlayRoute::of(widget)->close(value)), or none.
QCoro::Task<OverlayRoute::Result> showWidgetSheet(QWidget* context, QString key, std::function<QWidget*()> make);

// The same for a widget type made from copies of the arguments (a reference
// through std::ref). The builder is made here, outside the caller's co_await
// expression, where GCC 12 would destroy a closure twice.
template <class Content, class... Args>
QCoro::Task<OverlayRoute::Result> showWidgetSheet(QWidget* context, QString key, Args... args)
{
    return showWidgetSheet(context, std::move(key),
                           std::function<QWidget*()>([args...]() -> QWidget* { return new Content(args...); }));
}

} // namespace qm
