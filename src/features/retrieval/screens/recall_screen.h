#pragma once

#include "features/retrieval/recall_types.h"

#include "qm/state.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class PageScaffold;
class RecallStep;

// "/recall/<id>": before the first card of a new session, one due recall.
// The first due item seen is kept for the screen's life, so the recomputation
// after the saved review does not swap it. When nothing is due, or finding
// out failed, the screen goes on to the session's cards after one frame.
// Either way it leaves for "/play/<id>" once.
//
// Keys: recall_screen, recall_loading (the spinner), and those of RecallStep.
class RecallScreen : public QWidget {
    Q_OBJECT
public:
    RecallScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    ~RecallScreen() override;

    const QString& sessionId() const { return m_sessionId; }
    const std::optional<DueRecall>& held() const { return m_held; }
    bool hasLeft() const { return m_left; }
    RecallStep* step() const { return m_step; }
    PageScaffold* scaffold() const { return m_scaffold; }

private:
    void render(qm::WidgetRef& ref);
    void toPlay();

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    std::optional<DueRecall> m_held;
    bool m_left = false;
    bool m_leaving = false;
    PageScaffold* m_scaffold;
    RecallStep* m_step = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
