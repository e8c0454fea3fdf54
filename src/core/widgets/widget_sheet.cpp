#include "core/widgets/widget_sheet.h"

#include "core/widgets/bottom_sheet.h"

namespace qm {

QCoro::Task<OverlayRoute::Result> showWidgetSheet(QWidget* context, QString key, std::function<QWidget*()> make)
{
    SheetOptions options;
    options.key = std::move(key);
    // Named before the await: a closure made inside a co_await expression is
    // destroyed twice by GCC 12.
    BottomSheetRoute::Builder build = [make = std::move(make)](BottomSheetRoute&) -> QWidget* { return make(); };
    co_return co_await showModalBottomSheet(context, std::move(build), std::move(options));
}

} // namespace qm
