#pragma once

#include "qm/state.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <QSize>

#include <functional>
#include <optional>

namespace qm::gallery {

// One page of the kit gallery: builds its view for the container; after it
// is shown, `ready` may open overlays or move the view to the state to show.
struct KitPage {
    QString name;
    std::function<QWidget*(qm::ProviderContainer&)> build;
    std::function<void(QWidget* page)> ready;
    // A page that is one sheet rather than a screen renders once per theme
    // in a window of this size, named <page>-sheet-<theme>.png.
    std::optional<QSize> sheet = std::nullopt;
};

const std::vector<KitPage>& kitPages();

} // namespace qm::gallery
