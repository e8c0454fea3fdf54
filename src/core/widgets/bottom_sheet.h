#pragma once

#include "core/widgets/overlay_route.h"

#include <functional>

class QScrollArea;

namespace qm {

struct SheetOptions {
    // The sheet may take the window's whole height (else at most 9/16 of it);
    // taller content scrolls.
    bool scrollControlled = true;
    bool dragHandle = true;
    // The scrim, Escape and a downward drag dismiss it (guards permitting).
    bool dismissible = true;
    qreal maxWidth = 640;
    // The objectName of the sheet's panel.
    QString key = QStringLiteral("bottom_sheet");
};

// A modal bottom sheet: the panel rises from the bottom edge with rounded top
// corners and an optional drag handle; dragging it down by a third of its
// height (or Escape, or the scrim) dismisses it.
class BottomSheetRoute : public OverlayRoute {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(BottomSheetRoute& route)>;

    static constexpr std::chrono::milliseconds kEnter{250};
    static constexpr std::chrono::milliseconds kExit{200};

    BottomSheetRoute(QWidget* context, const Builder& build, SheetOptions options = {});

    QWidget* content() const { return m_content; }
    QWidget* dragHandle() const { return m_handle; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // How far the sheet is dragged down now.
    qreal dragOffset() const { return m_drag; }
    // Moves the sheet down by the distance and lets go: dismisses past a
    // third of its height, else springs back (the handle's drag, and tests).
    void dragBy(qreal distance);
    void releaseDrag();

protected:
    void layoutPanel(qreal presence) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetOptions m_options;
    QWidget* m_sheet = nullptr;
    QWidget* m_handle = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    qreal m_drag = 0;
    std::optional<qreal> m_dragStart;
};

// Opens a sheet built over the context's window and completes with the value
// the content closed it with (BottomSheetRoute::close), or none.
QCoro::Task<OverlayRoute::Result> showModalBottomSheet(QWidget* context, BottomSheetRoute::Builder build,
                                                       SheetOptions options = {});

} // namespace qm
