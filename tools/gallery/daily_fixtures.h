#pragma once
// Stores of their own for the recall and daily locations, each named by the
// prefix a location starts with ("recall:/recall/gallery-new"):
//   recall          an answer written four days ago, due for its first review
//   recall-bridge   a daily's bridge line written eight days ago, due
//   daily           nothing stored: today's card face down
//   daily-bridge    an unfinished daily from this morning, no bridge line yet
//   daily-decision  the same with its bridge line: the decision chips
//   daily-keep      and a KEEP draft: its first page
//   daily-review    a KEEP draft filled but for the due date: the review
//   daily-park      a PARK draft with its reason: the counter-argument page
//   daily-park-done a complete PARK draft: its last page, ready to save
//   daily-kill      a KILL draft: its one page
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
