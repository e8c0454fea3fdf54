/*
 * Sorts windows into size classes by the width of a widget's top-level window.
 */
#include "core/layout/window_size.h"

#include <QWidget>

namespace qm {

WindowSize WindowSizeX::forWidth(qreal width)
{
    if (width >= kExpandedFrom)
        return WindowSize::expanded;
    if (width >= kMediumFrom)
        return WindowSize::medium;
    return WindowSize::compact;
}

qreal WindowSizeX::windowWidth(const QWidget* context)
{
    // A missing context counts as width 0, so of() then answers compact.
    if (!context)
        return 0;
    return context->window()->width();
}

WindowSize WindowSizeX::of(const QWidget* context)
{
    return forWidth(windowWidth(context));
}


} // namespace qm
