#pragma once

#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class KitButton;
class PageScaffold;
class StepColumn;

// The canvas of one solo session at "/canvas/:sessionId": how many of the
// twelve fields are filled, a short introduction, and a tile per field; a
// tile opens the field's editor with the session's own answers and notes that
// belong to it, and a save is stored at once. The leading button goes back
// when there is a page below, else back to the session's cards (home once the
// session is finished); a finished session offers its summary.
//
// Keys: canvas_screen, canvas_list, canvas_progress, canvas_intro,
// canvas_loading, canvas_error, canvas_not_found, canvas_summary,
// canvas_field_<key> (tiles).
class CanvasScreen : public QWidget {
    Q_OBJECT
public:
    CanvasScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    ~CanvasScreen() override;

    const QString& sessionId() const { return m_sessionId; }
    PageScaffold* scaffold() const { return m_scaffold; }

    // Opens the editor of the field and stores what it returns.
    QCoro::Task<> edit(QString key, QString label, QString value);
    // The leading button: back, else to the cards or home.
    void leave();

private:
    void render(qm::WidgetRef& ref);
    void showCanvas(const Opportunity& canvas);
    void setBody(QWidget* body);
    bool completed() const;

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    PageScaffold* m_scaffold = nullptr;
    KitButton* m_summary = nullptr;
    StepColumn* m_list = nullptr;
    QWidget* m_progressHolder = nullptr;
    QList<QWidget*> m_tileHolders;
    enum class BodyKind { none, loading, error, notFound, list };
    BodyKind m_bodyKind = BodyKind::none;
    std::optional<Opportunity> m_shown;
    std::optional<SoloSession> m_session;
    bool m_sessionKnown = false;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
