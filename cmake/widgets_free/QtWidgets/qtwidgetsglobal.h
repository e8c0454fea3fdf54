// Stands before the Qt include root on the path of every target that links no
// Qt Widgets (qm_widgets_free in cmake/QmTargets.cmake): every Widgets header
// includes this one first.
#error "A Qt Widgets header is included by a target that does not link Qt Widgets: a model stays free of widgets; the view that needs it belongs in a target that links the kit."
