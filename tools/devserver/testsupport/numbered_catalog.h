#pragma once
// Small card sets for the server's tests and benchmarks, made without the
// deck files.

#include "devserver/card_catalog.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace devserver::test {

struct DeckCount {
    const char* deck;
    int cards;
};

// For each deck in order, cards "<deck>_01" to "<deck>_<cards>" numbered from
// 1; all active but the ids named.
CardCatalog numberedCatalog(std::initializer_list<DeckCount> decks, const QStringList& inactive = {});

} // namespace devserver::test
