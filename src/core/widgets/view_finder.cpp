/*
 * Searches the widget tree by object name, starting from the top overlay if one is open and from
 * the root otherwise. The single-view lookup is built on the full search, so both follow the same
 * rules on what is skipped.
 */
#include "core/widgets/view_finder.h"

#include "core/widgets/overlay_route.h"

namespace qm {

QWidget* ViewFinder::topLayer(QWidget* root)
{
    if (!root)
        return nullptr;
    if (OverlayRoute* route = OverlayRoute::topOf(root))
        return route;
    return root;
}

QList<QWidget*> ViewFinder::findAll(QWidget* root, const QString& key)
{
    QList<QWidget*> found;
    QWidget* layer = topLayer(root);
    if (!layer)
        return found;
    const bool layerIsRoute = layer != root;
    // The overlays over the root are siblings of the page: leave them out
    // when searching the page itself.
    std::function<void(QWidget*)> walk = [&](QWidget* w) {
        for (QObject* child : w->children()) {
            auto* view = qobject_cast<QWidget*>(child);
            // Skipping a hidden view skips its whole subtree too, whatever state its children are
            // in.
            if (!view || view->isHidden())
                continue;
            if (!layerIsRoute && qobject_cast<OverlayRoute*>(view))
                continue;
            if (view->objectName() == key)
                found << view;
            // A match is still descended into, so a view with the same key nested inside it is
            // found as well.
            walk(view);
        }
    };
    if (layer->objectName() == key)
        found << layer;
    walk(layer);
    return found;
}

QWidget* ViewFinder::find(QWidget* root, const QString& key)
{
    const QList<QWidget*> found = findAll(root, key);
    return found.size() == 1 ? found.front() : nullptr;
}

bool stillShown(const QWidget* view)
{
    // isVisible also needs every ancestor shown. The pointer must be null or live, so a caller
    // holds the view in something like a QPointer across the await.
    return view && view->isVisible();
}

} // namespace qm
