#pragma once

#include "domain/models/enum_names.h"

#include <QString>

class QWidget;

namespace qm {

// How wide the window is: compact below 700 logical pixels, medium below
// 1100, expanded from 1100.
enum class WindowSize { compact, medium, expanded };
template <>
struct EnumNames<WindowSize> {
    static constexpr std::string_view typeName = "WindowSize";
    static constexpr std::array<EnumEntry<WindowSize>, 3> entries{{
        {WindowSize::compact, "compact"},
        {WindowSize::medium, "medium"},
        {WindowSize::expanded, "expanded"},
    }};
};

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

} // namespace qm
