#pragma once

#include <QString>

class QWidget;

namespace qm {

// How wide the window is: compact below 700 logical pixels, medium below
// 1100, expanded from 1100.
enum class WindowSize { compact, medium, expanded };

struct WindowSizeX {
    static constexpr qreal kMediumFrom = 700;
    static constexpr qreal kExpandedFrom = 1100;

    // The class of the window the widget sits in (the widget itself when it
    // is the window).
    static WindowSize of(const QWidget* context);
    static WindowSize forWidth(qreal width);
    // The width that decides: the window's, in logical pixels.
    static qreal windowWidth(const QWidget* context);
};

// "compact"
QString valueName(WindowSize size);
// "WindowSize.compact"
QString toText(WindowSize size);

} // namespace qm
