#pragma once
// Keeps the opportunity canvas of one session for the screens: loads it
// (creating and storing a blank one the first time the canvas is opened),
// changes one field or the decision, and saves every change at once. Each
// change is published before its save completes, so screens show an edit at
// once; a failed save reaches the caller with the change still published.

#include "domain/models/decision.h"
#include "domain/models/opportunity.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

class CanvasController : public qm::AsyncNotifier<Opportunity> {
public:
    explicit CanvasController(QString sessionId);

    const QString& sessionId() const { return m_sessionId; }

    QCoro::Task<Opportunity> build(qm::Ref& ref) override;
    // Loading, then the result of loading again (or its failure).
    QCoro::Task<> reload();
    // Sets the field of that key ("successMetric") to the trimmed text and
    // saves; an unknown key or an unchanged value saves nothing. Does nothing
    // while no record is held.
    QCoro::Task<> setField(QString key, QString text);
    // Saves and stamps even when the decision is the one already set.
    QCoro::Task<> setDecision(Decision decision);

private:
    QCoro::Task<Opportunity> load(qm::Ref ref);
    // The record, or none while loading or failed.
    std::optional<Opportunity> held() const;
    QCoro::Task<> publishAndSave(Opportunity record);

    QString m_sessionId;
};

// One canvas per session id, kept in memory for the rest of the run once opened.
extern const qm::AsyncNotifierProviderFamily<CanvasController, QString> canvasControllerProvider;

// Inside a render, before the canvas of an id is opened (which stores a blank
// one): whether the id names a stored session or a stored canvas. None while
// either is still being read; a failed read counts as known, so that its
// error shows where the canvas would.
std::optional<bool> watchCanvasOwner(qm::WidgetRef& ref, const QString& sessionId);

} // namespace qm
