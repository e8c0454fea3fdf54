#pragma once

#include "features/solo/facilitator/recap_client.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

// The label of a recap key ("problemStatement" → "PROBLEM"); a key outside
// the twelve shows as itself.
QString recapLabel(const QString& key);

// The AI recap of a session: how many fields the answers filled, each filled
// field with the answers it came from (an unsure reading marked for
// confirming), and the fields the session did not reach. Nothing at all when
// no field is filled.
class RecapView : public QWidget {
    Q_OBJECT
public:
    explicit RecapView(const RecapResult& result, QWidget* parent = nullptr);
};

// The row shown while the recap is on its way.
class RecapLoading : public QWidget {
    Q_OBJECT
public:
    explicit RecapLoading(QWidget* parent = nullptr);
};

// The recap of the session's answers on the summary: asked once per session,
// problem and number of answers sent, and taking no room with fewer than two
// answers, without the service, on a failure or with nothing filled.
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
