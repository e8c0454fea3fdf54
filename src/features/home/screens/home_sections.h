#pragma once
// The dashboard's sections of waiting work: a due check-in, an open daily
// card, an unfinished sprint and a parked daily idea whose reopen date has
// come. Each watches one provider and takes no space with nothing to show,
// while loading or after a failure.

#include "features/home/screens/home_screen.h"
#include "features/home/screens/reopen_sheet.h"

#include <QCoroTask>

namespace qm {

struct HomeSections {
    // "Check-in due": the first due check-in; a tap opens its questionnaire
    // in a sheet and refreshes the stored data once the sheet closes.
    static HomeSection* checkIn(qm::ProviderContainer& container);
    // "ยังค้างอยู่": the open daily card, leading to "/daily".
    static HomeSection* pendingDaily(qm::ProviderContainer& container);
    // "ยังค้างอยู่": the newest unfinished sprint, leading to its close-out.
    static HomeSection* pendingSprint(qm::ProviderContainer& container);
    // "พักไว้ — ถึงวันเปิดใหม่": the first due reopen; a tap runs the reopen
    // sheet and stores its answer.
    static HomeSection* reopen(qm::ProviderContainer& container);

    // Runs the reopen sheet of the reopen over the context and stores its
    // answer: snoozed 30 days, or closed for good. A failed write says so in
    // a snack bar; nothing is written once the context is gone.
    static QCoro::Task<> openReopen(QWidget* context, qm::ProviderContainer& container, DueReopen reopen);
};

} // namespace qm
