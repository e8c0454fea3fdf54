#pragma once

#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"
#include "features/summary/canvas_block.h"
#include "features/summary/growth_plan.h"
#include "features/summary/growth_plan_editor.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class CanvasBlockGrid;
class GrowthSection;
class KitButton;
class StepColumn;

// The AI opportunity canvas of one session as one page: the nine blocks
// (filled from the canvas, falling back to the next action), the next
// experiment, and the player's growth line with its pinned paths, all in the
// area that the image share captures; below it the growth section and the
// two shares, and an optional trailing button. A block opens a sheet whose
// text is stored in the canvas. The growth plan and its edits are the
// session's GrowthPlanEditor's; the body renders them and sends it the
// player's intents.
//
// Keys: opportunity_canvas (the page), opportunity_canvas_area (the captured
// area), opportunity_canvas_loading, opportunity_canvas_error, canvas_strip,
// canvas_share_image, canvas_share, canvas_edit_field and canvas_edit_save
// (the block sheet), and those of CanvasBlockGrid and GrowthSection.
class OpportunityCanvasBody : public QWidget {
    Q_OBJECT
public:
    static inline const QString kShareFallback = QStringLiteral("แชร์ไม่ได้ — คัดลอกเป็น Markdown แล้ว");
    static inline const QString kImageName = QStringLiteral("ai-opportunity-canvas.png");
    static inline const QString kSubject = QStringLiteral("AI Opportunity Canvas");

    OpportunityCanvasBody(qm::ProviderContainer& container, QString sessionId, QWidget* trailing = nullptr,
                          QWidget* parent = nullptr);
    ~OpportunityCanvasBody() override;

    const QString& sessionId() const { return m_sessionId; }

    // The area the image share captures; null until the canvas is shown.
    QWidget* canvasArea() const { return m_area; }
    CanvasBlockGrid* grid() const { return m_grid; }
    GrowthSection* growthSection() const { return m_growth; }

    // --- Operations --------------------------------------------------------------
    // Each catches its own failures: a debug line and a snack bar.
    void submitLine();
    void retryFetch();
    void togglePin(const GrowthSuggestion& suggestion);
    void shareText();
    void shareImage();
    QCoro::Task<> edit(CanvasBlockContent block);

    // The canvas Markdown as it stands: blocks, experiment and growth plan.
    QString markdown() const;
    // The captured area as an image at one pixel per logical pixel; fails with
    // "canvas not laid out" when the area is not shown.
    QImage captureArea() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    void setBody(QWidget* body);
    void buildPage();
    void refreshPage();
    void refreshGrowth();
    NextAction action() const;
    std::optional<Opportunity> canvas() const;
    GrowthPlanEditor& editor() const;
    // The growth paths of a line for this canvas, from the service or offline.
    GrowthPathLoader pathLoader(Opportunity canvas) const;
    void fetch(Opportunity canvas);
    QCoro::Task<> copyFallback(QString text);
    void run(const char* what, std::function<QCoro::Task<>(OpportunityCanvasBody&)> action);

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    QPointer<QWidget> m_trailing;

    // What the last render watched.
    qm::AsyncValue<Opportunity> m_canvas;
    NextAction m_action;
    GrowthPlanEditState m_edit;
    // The editor's plan has been seen: a plan whose paths never arrived is
    // completed once, on the render that first shows it.
    bool m_planSeen = false;
    // That completion waits for the frame; the spinner shows meanwhile.
    bool m_fetchQueued = false;

    enum class BodyKind { none, loading, error, page };
    BodyKind m_bodyKind = BodyKind::none;
    QWidget* m_current = nullptr;
    StepColumn* m_page = nullptr;
    QWidget* m_area = nullptr;
    QWidget* m_areaContent = nullptr;
    CanvasBlockGrid* m_grid = nullptr;
    GrowthSection* m_growth = nullptr;
    KitButton* m_shareImage = nullptr;
    KitButton* m_share = nullptr;
    std::optional<Opportunity> m_shownCanvas;
    std::optional<NextAction> m_shownAction;
    std::optional<GrowthPlan> m_shownPlan;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
