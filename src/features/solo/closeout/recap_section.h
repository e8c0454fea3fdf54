#pragma once

#include "features/solo/facilitator/recap_client.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

// The recap of the session's answers on the summary (a RecapView, or a
// loading row while it is on its way): asked once per session, problem and
// number of answers sent, and taking no room with fewer than two answers,
// without the service, on a failure or with nothing filled.
class RecapSection : public QWidget {
    Q_OBJECT
public:
    enum class Shows { nothing, loading, recap };

    RecapSection(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);

    Shows shows() const { return m_shows; }

private:
    void render(qm::WidgetRef& ref);
    void show(Shows shows, const RecapResult& result);

    QString m_sessionId;
    Shows m_shows = Shows::nothing;
    std::optional<RecapResult> m_result;
    QWidget* m_child = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
