#pragma once
// The one way into a newly created solo session: through the recall of an
// earlier answer when one is due, straight to its first card otherwise.

#include "domain/models/solo_mode.h"
#include "features/solo/controller/solo_session_factory.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace qm {

// Whether a spaced recall is due now, from the store as it is (the due item
// is computed afresh). A failure to find out counts as nothing due: it never
// keeps the user from playing.
QCoro::Task<bool> hasDueRecall(qm::ProviderContainer& container);

// Replaces the location with "/recall/<id>" when a recall is due, else with
// "/play/<id>". Nothing happens once the context is gone.
QCoro::Task<> enterSession(QWidget* context, qm::ProviderContainer& container, QString sessionId);

// Creates a session in the mode and enters it as enterSession does; nothing
// is entered once the context is gone. A failure to create it is the caller's
// to report.
QCoro::Task<> startSession(QWidget* context, qm::ProviderContainer& container, SoloMode mode,
                           SoloSessionFactory::Options options = {});

} // namespace qm
