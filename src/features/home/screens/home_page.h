#pragma once

#include "core/widgets/page_scaffold.h"

#include "qm/state.h"

#include <QString>

class QWidget;

namespace qm {

// Lays a page of home on its screen: the app bar with the title and the
// leading button over the body, inside the listener of reduced motion. The
// screen takes the key and is marked as a page of the app (its own
// background, what card shadows fall on).
void layHomePage(QWidget* screen, qm::ProviderContainer& container, const QString& key, const QString& title,
                 PageScaffold::Leading leading, QWidget* body);

} // namespace qm
