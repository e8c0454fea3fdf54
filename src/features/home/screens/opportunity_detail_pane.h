#pragma once

#include "qm/state.h"

#include <QString>
#include <QWidget>

namespace qm {

class KitButton;

// One idea in full: its title and decision, the filled canvas fields, the
// session's next action, the session it came from, and the ways out (copy or
// share it as Markdown, the AI opportunity canvas of a build or test
// decision, the canvas itself). Shown by the detail route and by the ideas
// screen's right-hand pane.
class OpportunityDetailPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCopied = QStringLiteral("Copied as Markdown");
    static inline const QString kShareFallback = QStringLiteral("Sharing unavailable — copied instead");

    OpportunityDetailPane(qm::ProviderContainer& container, QString opportunityId, QWidget* parent = nullptr);
    ~OpportunityDetailPane() override;

    const QString& opportunityId() const { return m_id; }
    // The Markdown that COPY and SHARE hand on; empty until the idea is shown.
    const QString& markdown() const { return m_markdown; }

private:
    void render(qm::WidgetRef& ref);
    void copy();
    void share();

    qm::ProviderContainer* m_container;
    QString m_id;
    QString m_markdown;
    QWidget* m_body = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
