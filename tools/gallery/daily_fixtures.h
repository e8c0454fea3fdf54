#pragma once
// Stores of their own for the recall and daily locations, each named by the
// prefix a location starts with ("recall:/recall/gallery-new"):
//   recall          an answer written four days ago, due for its first review
//   recall-bridge   a daily's bridge line written eight days ago, due
// Seeded by the same clock the screens read, so their ages and dates agree.

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>

namespace gallery {

using StoreSeed = std::function<QCoro::Task<>(qm::SessionRepository&, const qm::Clock&)>;

const std::map<QString, StoreSeed>& namedStores();

} // namespace gallery
