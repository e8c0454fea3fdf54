/*
 * Shows one session's canvas with its next experiment, growth paths and share buttons, and sends
 * edits to the session's providers. render() reads the watched state and picks a spinner, an error
 * or the page; setBody() swaps them, and buildPage() and refreshPage() create and update the page.
 * User actions go through run(), change a notifier, and come back as a new render(). Since this
 * work is asynchronous, code after a co_await checks a QPointer before touching the body again.
 */
#include "features/solo/widgets/opportunity_canvas_body.h"
#include "core/theme/app_colors.h"

#include "core/layout/max_width_box.h"
#include "core/layout/window_size.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_edit_sheet.h"
#include "core/widgets/user_action.h"
#include "data/providers/local_data_providers.h"
#include "features/canvas/canvas_controller.h"
#include "features/solo/facilitator/growth_client.h"
#include "features/solo/widgets/canvas_block_grid.h"
#include "features/solo/widgets/growth_section.h"
#include "features/solo/widgets/pinned_growth_box.h"
#include "features/summary/experiment_strip.h"
#include "features/summary/markdown_export.h"
#include "features/summary/summary_providers.h"

#include "qm/errors.h"

#include <QBuffer>
#include <QDebug>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kScienceOutlined{0xea4b, true};
constexpr AppIcon kImage{0xe3f4};

// The captured area: the page background under the blocks, so that the
// image has it too.
class CanvasArea : public QWidget {
public:
    CanvasArea()
    {
        setObjectName(QStringLiteral("opportunity_canvas_area"));
        columnOf(this);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PaletteContext::palette(this).background); }
};

// The next experiment: what, who, by when and how sure, "—" for what is not set.
QWidget* experimentStripBox(const NextAction& action, const qm::Instant& now)
{
    // Both colours are the success colour at different opacity, so the page background painted by
    // CanvasArea shows through.
    const QColor fill = AppColors::withOpacity(AppColors::success(), 0.08);
    const QColor border = AppColors::withOpacity(AppColors::success(), 0.40);
    auto* box = new RoundedBox(ColorRoles::fixed(fill), ColorRoles::fixed(border), 16, 1);
    box->setObjectName(QStringLiteral("canvas_strip"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(6);
    heading->addWidget(new KitIcon(kScienceOutlined, 16, ColorRoles::ink(), box));
    heading->addWidget(new KitText(QStringLiteral("ทดลองต่อไป"), TextRoles::bold(TextRoles::labelMedium()), ColorRoles::ink(), box), 1);
    column->addLayout(heading);
    const ExperimentStrip strip = experimentStrip(action, now);
    // The first entry of each row ends up in the object name, for example canvas_strip_due; the
    // pair after it holds the label and the value.
    const std::pair<const char*, std::pair<QString, QString>> rows[] = {
        {"experiment", {QStringLiteral("การทดลอง"), strip.experiment}},
        {"owner", {QStringLiteral("คนรับผิดชอบ"), strip.owner}},
        {"due", {QStringLiteral("ครบกำหนด"), strip.due}},
        {"confidence", {QStringLiteral("ความมั่นใจ"), strip.confidence}},
    };
    for (const auto& [key, row] : rows) {
        auto* line = new QWidget(box);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* label = new KitText(row.first, TextRoles::bodySmall(), ColorRoles::inkMuted(), line);
        // The same width for each label lines the values up in one column.
        label->setFixedWidth(96);
        layout->addWidget(label, 0, Qt::AlignTop);
        auto* value = new KitText(row.second.isEmpty() ? QStringLiteral("—") : row.second, TextRoles::bodyMedium(),
                                  ColorRoles::ink(), line);
        value->setObjectName(QStringLiteral("canvas_strip_") + QString::fromLatin1(key));
        layout->addWidget(value, 1);
        column->addWidget(line);
    }
    return box;
}

// The sheet in which one block is written into the canvas: the text as the
// tile shows it (one taken over from the next action starts the field, and
// saving it writes it into the canvas).
TextEditSpec blockEditSpec(const CanvasBlockContent& block)
{
    TextEditSpec spec;
    spec.title = canvasBlockLabel(block.block());
    spec.caption = canvasBlockHint(block.block());
    spec.text = block.text();
    spec.minLines = 2;
    spec.maxLines = 6;
    spec.cancellable = false;
    spec.saveLabel = QStringLiteral("บันทึก");
    spec.key = QStringLiteral("canvas_edit_sheet_content");
    spec.fieldKey = QStringLiteral("canvas_edit_field");
    spec.saveKey = QStringLiteral("canvas_edit_save");
    return spec;
}

} // namespace

OpportunityCanvasBody::OpportunityCanvasBody(qm::ProviderContainer& container, QString sessionId, QWidget* trailing,
                                             QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_trailing(trailing)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("opportunity_canvas_body"));
    columnOf(this);
    // Needs the layout made just above, because setBody() adds to it.
    setBody(nullptr);
}

OpportunityCanvasBody::~OpportunityCanvasBody()
{
    // A trailing button not yet placed on a page is still ours.
    if (m_trailing && !m_trailing->parent())
        delete m_trailing;
}

// --- Watching ------------------------------------------------------------------------

void OpportunityCanvasBody::render(qm::WidgetRef& ref)
{
    m_canvas = ref.watch(canvasControllerProvider(m_sessionId));
    const auto action = ref.watch(nextActionProvider(m_sessionId));
    // Falls back to a blank action while the real one is loading or has failed, so the canvas
    // doesn't have to wait for it.
    m_action = action.valueOrNull() ? *action.valueOrNull() : NextAction();
    m_edit = ref.watch(growthPlanEditorProvider(m_sessionId));
    // Looks at the first plan that arrives and at no later one, so a fetch that brings no paths
    // isn't started again by each render; after that the user has the retry button.
    if (!m_planSeen && m_edit.plan) {
        m_planSeen = true;
        if (m_edit.pathsMissing() && !m_edit.fetching && m_canvas.hasData()) {
            // Covers the gap until the queued call runs: refreshGrowth() counts it as fetching, so
            // the spinner appears at once rather than after a flash of the empty list. The fetch
            // is queued because it calls renderNow(), which must not happen inside this render.
            // With this as the context object, Qt drops the call if the body is destroyed first.
            m_fetchQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this, shown = m_canvas.value()] {
                    // Cleared before fetch(), whose closing renderNow() refreshes the section;
                    // from then on the editor's own fetching state counts.
                    m_fetchQueued = false;
                    fetch(shown);
                },
                Qt::QueuedConnection);
        }
    }

    // An error that is still held during a reload doesn't count; that case falls through to the
    // spinner below.
    if (m_canvas.hasError() && !m_canvas.isLoading()) {
        // Keeps the error view in place when unrelated watched state changes, such as the action
        // or the plan.
        if (m_bodyKind == BodyKind::error)
            return;
        m_bodyKind = BodyKind::error;
        auto* error = new ErrorStateView(QStringLiteral("Could not load this canvas"), m_canvas.error(), [this] {
            run("reload canvas", [](OpportunityCanvasBody& body) -> QCoro::Task<> {
                co_await body.m_container->notifier(canvasControllerProvider(body.m_sessionId)).reload();
            });
        });
        error->setObjectName(QStringLiteral("opportunity_canvas_error"));
        setBody(centred(error));
        return;
    }
    // A canvas that is loading again shows the spinner even if it still holds its old value.
    if (!m_canvas.hasData() || m_canvas.isLoading()) {
        setBody(nullptr);
        return;
    }
    // The page is built once and then refreshed in place, which keeps the growth section and the
    // text typed into it.
    if (m_bodyKind != BodyKind::page)
        buildPage();
    refreshPage();
}

void OpportunityCanvasBody::setBody(QWidget* body)
{
    // Null stands for the loading state. Repeated calls keep the running spinner, so its animation
    // doesn't restart.
    if (!body) {
        if (m_bodyKind == BodyKind::loading)
            return;
        m_bodyKind = BodyKind::loading;
        auto* spinner = new Spinner(32);
        spinner->setObjectName(QStringLiteral("opportunity_canvas_loading"));
        body = centred(spinner);
    }
    if (m_page && body != m_page) {
        // The trailing button outlives the page it sat on.
        if (m_trailing && m_trailing->parent())
            m_trailing->setParent(nullptr);
        // These point into the page that is about to be deleted. Resetting the shown values as
        // well makes the first refreshPage() of the next page see a difference and fill it.
        m_page = nullptr;
        m_area = nullptr;
        m_areaContent = nullptr;
        m_grid = nullptr;
        m_growth = nullptr;
        m_shownCanvas.reset();
        m_shownAction.reset();
        m_shownPlan.reset();
    }
    // Deleted later, not at once, since the call may come from a button inside this very widget,
    // such as the retry on the error view.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = body;
    layout()->addWidget(body);
    body->show();
}

void OpportunityCanvasBody::buildPage()
{
    auto* page = new StepColumn(720, StepColumn::defaultInsets(), 0);
    page->setObjectName(QStringLiteral("opportunity_canvas"));
    page->setMaxWidth(WindowSizeX::of(this) == WindowSize::expanded ? 1200 : 720);
    auto* caption = new KitText(QStringLiteral("AI OPPORTUNITY CANVAS"), TextRoles::sectionLabel(), ColorRoles::ink());
    page->addWidget(caption);
    page->addSpacing(4);
    page->addWidget(new KitText(QStringLiteral("แตะช่องไหนก็ได้เพื่อแก้ — ช่องที่ว่างคือคำถามที่ยังไม่ได้ตอบ"),
                                TextRoles::bodySmall(), ColorRoles::inkMuted()));
    page->addSpacing(12);
    // Holds just the blocks, the strip and the pinned paths. The growth section and buttons go
    // beside it in the page, so captureArea() leaves them out of the image.
    m_area = new CanvasArea;
    page->addWidget(m_area);
    page->addSpacing(32);

    auto* below = new QWidget;
    auto* column = columnOf(below, 16);
    // The callbacks are filled by position: lineChanged, submit, retry, togglePin. The first three
    // have the same type, so swapping them would still compile.
    m_growth = new GrowthSection({
        [this] {
            // Typing has something to clear only after a line was refused; without an error a
            // keystroke costs no render.
            if (m_edit.lineError) {
                editor().editLine();
                m_ref.renderNow();
            }
        },
        [this] { submitLine(); },
        [this] { retryFetch(); },
        [this](const GrowthSuggestion& suggestion) { togglePin(suggestion); },
    });
    column->addWidget(m_growth);
    auto* shares = new QHBoxLayout();
    shares->setContentsMargins(0, 0, 0, 0);
    shares->setSpacing(12);
    m_shareImage = outlinedButton(QStringLiteral("แชร์เป็นรูป"), [this] { shareImage(); });
    m_shareImage->setObjectName(QStringLiteral("canvas_share_image"));
    m_share = filledButton(QStringLiteral("แชร์ canvas"), [this] { shareText(); });
    m_share->setObjectName(QStringLiteral("canvas_share"));
    for (KitButton* button : {m_shareImage, m_share}) {
        // Ignoring the width hints lets the equal stretch split the row into halves, whatever the
        // length of the labels.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setIconSize(QSize(18, 18));
        shares->addWidget(button, 1);
    }
    column->addLayout(shares);
    // Stays at 720 and to the left even when the page itself is widened to 1200 for the block
    // grid.
    page->addWidget(new MaxWidthBox(below, 720, Qt::AlignTop | Qt::AlignLeft));
    if (m_trailing) {
        page->addSpacing(16);
        page->addWidget(m_trailing);
    }
    page->addStretch(1);
    m_bodyKind = BodyKind::page;
    // m_page is still null at this point, so setBody() leaves the freshly set m_area and m_growth
    // alone.
    setBody(page);
    m_page = page;
    const AppPalette& palette = PaletteContext::palette(this);
    m_shareImage->setIcon(toQIcon(kImage, palette.ink, 18));
    m_share->setIcon(toQIcon(KitIcons::share, palette.background, 18));
}

void OpportunityCanvasBody::refreshPage()
{
    // Requires canvas data; render() returns earlier when there is none.
    const Opportunity& shown = m_canvas.value();
    const GrowthPlan plan = m_edit.shown();
    // The blocks are replaced only when the canvas, action or plan differs from what is drawn. A
    // change of just the line error or the fetching state goes to refreshGrowth() alone.
    if (m_shownCanvas != shown || m_shownAction != m_action || m_shownPlan != plan) {
        m_shownCanvas = shown;
        m_shownAction = m_action;
        m_shownPlan = plan;
        auto* content = new QWidget;
        auto* column = columnOf(content, 12);
        QPointer<OpportunityCanvasBody> self(this);
        m_grid = new CanvasBlockGrid(canvasBlocks(shown, m_action), [self](const CanvasBlockContent& block) {
            if (!self)
                return;
            // The block is captured by value, and edit() takes its own copy into the coroutine, so
            // it stays valid after the grid has been replaced.
            self->run("edit canvas block", [block](OpportunityCanvasBody& body) { return body.edit(block); });
        });
        column->addWidget(m_grid);
        // The time is read when the strip is built, so the texts derived from it stay as they are
        // until the next rebuild of this content.
        column->addWidget(experimentStripBox(m_action, m_container->read(clockProvider)->now()));
        if (!plan.isEmpty())
            column->addWidget(pinnedGrowthBox(plan));
        // A tap on a tile of the old grid may still be on the call stack, hence the deferred
        // delete.
        if (m_areaContent) {
            m_areaContent->hide();
            m_areaContent->deleteLater();
        }
        m_areaContent = content;
        m_area->layout()->addWidget(content);
        content->show();
    }
    refreshGrowth();
}

void OpportunityCanvasBody::refreshGrowth()
{
    // A queued fetch counts as a running one, so both look the same to the user.
    if (m_growth)
        m_growth->setPlan(m_edit.shown(), m_edit.lineError, m_edit.fetching || m_fetchQueued);
}

void OpportunityCanvasBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width class can change with each resize, so the limit is set again with the same two
    // values as in buildPage().
    if (m_page)
        m_page->setMaxWidth(WindowSizeX::of(this) == WindowSize::expanded ? 1200 : 720);
}

NextAction OpportunityCanvasBody::action() const
{
    // Read fresh from the provider instead of from m_action, so shared text uses the action as it
    // is at the moment of sharing.
    const auto value = m_container->read(nextActionProvider(m_sessionId));
    return value.valueOrNull() ? *value.valueOrNull() : NextAction();
}

std::optional<Opportunity> OpportunityCanvasBody::canvas() const
{
    if (const Opportunity* value = m_canvas.valueOrNull())
        return *value;
    return std::nullopt;
}

// --- Blocks ---------------------------------------------------------------------------

QCoro::Task<> OpportunityCanvasBody::edit(CanvasBlockContent block)
{
    // The sheet can stay open for a long time and the body may vanish meanwhile, so what the save
    // needs is copied before the first co_await.
    QPointer<OpportunityCanvasBody> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const TextEditSpec spec = blockEditSpec(block);
    const std::optional<QString> text = co_await TextEditSheet::edit(this, QStringLiteral("canvas_edit_sheet"), spec);
    // No text means that the sheet closed without a save, and the canvas is left alone. An empty
    // string is a value and does go on to setField(), so a block can be cleared.
    if (!self || !text)
        co_return;
    // Uses the local copies only, so the save doesn't depend on the body while it is waiting.
    co_await container->notifier(canvasControllerProvider(sessionId)).setField(canvasBlockFieldKey(block.block()), *text);
}

// --- Growth -------------------------------------------------------------------------------

GrowthPlanEditor& OpportunityCanvasBody::editor() const
{
    return m_container->notifier(growthPlanEditorProvider(m_sessionId));
}

GrowthPathLoader OpportunityCanvasBody::pathLoader(Opportunity shown) const
{
    // Holds no pointer to the body: the editor may still load after the body is gone.
    return [container = m_container, sessionId = m_sessionId, shown = std::move(shown)](QString line) {
        // The action is looked up when the load starts, whereas the canvas is the one captured
        // when the loader was made. The container is held by plain pointer and has to outlive the
        // load.
        const auto action = container->read(nextActionProvider(sessionId));
        return loadGrowthPaths(*container, action.valueOrNull() ? *action.valueOrNull() : NextAction(), shown,
                               std::move(line), sessionId);
    };
}

void OpportunityCanvasBody::submitLine()
{
    // Without a canvas or a growth section there is nothing to build paths from, so the click does
    // nothing.
    const std::optional<Opportunity> shown = canvas();
    if (!shown || !m_growth)
        return;
    const QString typed = m_growth->lineText();
    // Focus is dropped only for a line that passes the check; with a blocker the cursor stays in
    // the field for a correction. The line goes to the editor in both cases.
    if (!growthLineBlocker(typed)) {
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
    }
    run("save growth line", [typed, loader = pathLoader(*shown)](OpportunityCanvasBody& body) {
        return body.editor().submitLine(typed, loader);
    });
    // QCoro tasks begin running when they are called, so changes the editor makes before its first
    // wait can be shown here without waiting for the save.
    m_ref.renderNow();
}

void OpportunityCanvasBody::retryFetch()
{
    // Does nothing while there is no canvas value.
    if (const std::optional<Opportunity> shown = canvas())
        fetch(*shown);
}

void OpportunityCanvasBody::fetch(Opportunity shown)
{
    run("fetch growth paths", [loader = pathLoader(std::move(shown))](OpportunityCanvasBody& body) {
        return body.editor().fetchPaths(loader);
    });
    // Brings up the changed fetching state now and also refreshes the section after a queued fetch
    // has cleared m_fetchQueued.
    m_ref.renderNow();
}

void OpportunityCanvasBody::togglePin(const GrowthSuggestion& suggestion)
{
    run("pin growth path", [suggestion](OpportunityCanvasBody& body) -> QCoro::Task<> {
        QPointer<OpportunityCanvasBody> self(&body);
        const std::shared_ptr<HapticService> haptics = body.m_container->read(hapticServiceProvider);
        co_await haptics->submit();
        // The body may have been destroyed during the haptic call, and everything below works
        // through it.
        if (!self)
            co_return;
        // The pin shows at once, before its save ends.
        QCoro::Task<> pinning = self->editor().togglePin(suggestion);
        // The task above has already run up to its first suspension, so this render can pick up
        // the changed plan. Awaiting it first would hold the pin back until the save is done.
        self->m_ref.renderNow();
        co_await std::move(pinning);
    });
}

// --- Sharing --------------------------------------------------------------------------------

QString OpportunityCanvasBody::markdown() const
{
    const std::optional<Opportunity> shown = canvas();
    // An unavailable canvas is written as a blank one rather than failing, so the text exists even
    // where the image can't be made.
    return buildCanvasMarkdown(action(), m_edit.shown(), shown.value_or(Opportunity()),
                               m_container->read(clockProvider)->now());
}

QImage OpportunityCanvasBody::captureArea() const
{
    // An area that isn't visible or has no size can't give a usable picture. shareImage() catches
    // the error and copies the text instead.
    if (!m_area || !m_area->isVisible() || m_area->width() <= 0 || m_area->height() <= 0)
        throw qm::StateError(QStringLiteral("canvas not laid out"));
    // One image pixel per logical pixel, whatever the screen's ratio.
    QImage image(m_area->size(), QImage::Format_ARGB32_Premultiplied);
    // An area of 720 by 900 gives an image of 720 by 900 pixels, on a high-density screen too.
    image.setDevicePixelRatio(1);
    image.fill(PaletteContext::palette(m_area).background);
    m_area->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void OpportunityCanvasBody::shareText()
{
    run("share canvas", [](OpportunityCanvasBody& body) -> QCoro::Task<> {
        QPointer<OpportunityCanvasBody> self(&body);
        // Taken before the first wait, because the fallback needs it later and must offer the same
        // text that was to be shared.
        const QString text = body.markdown();
        const std::shared_ptr<ShareService> service = body.m_container->read(shareServiceProvider);
        ShareRequest request;
        request.text = text;
        request.subject = kSubject;
        request.anchor = shareAnchorOf(&body);
        // Starts as unavailable so that an exception leads to the fallback without setting
        // anything in the handler.
        ShareOutcome outcome = ShareOutcome::unavailable;
        try {
            outcome = co_await service->share(std::move(request));
        } catch (...) {
            qDebug().noquote() << "share canvas failed:" << qm::errorText(std::current_exception());
        }
        // Placed after the try block because C++ doesn't allow co_await inside a catch handler.
        // Other outcomes, whatever they are, don't touch the clipboard.
        if (outcome == ShareOutcome::unavailable && self)
            co_await self->copyFallback(text);
    });
}

void OpportunityCanvasBody::shareImage()
{
    run("share canvas image", [](OpportunityCanvasBody& body) -> QCoro::Task<> {
        QPointer<OpportunityCanvasBody> self(&body);
        const QString text = body.markdown();
        ShareOutcome outcome = ShareOutcome::unavailable;
        // Capturing, encoding and sharing sit in one block: a failure in any of the three ends in
        // the same text fallback.
        try {
            QByteArray png;
            {
                // The inner scope releases the image and the buffer before the share is awaited;
                // the encoded bytes stay behind in png.
                const QImage image = body.captureArea();
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
            }
            // The result of save() isn't used; an encoder that wrote nothing is noticed here,
            // before an empty file could be shared.
            if (png.isEmpty())
                throw qm::IoError(QStringLiteral("no png bytes"));
            const std::shared_ptr<ShareService> service = body.m_container->read(shareServiceProvider);
            ShareRequest request;
            request.text = text;
            request.subject = kSubject;
            request.anchor = shareAnchorOf(&body);
            request.files.push_back(ShareFile{kImageName, png, QStringLiteral("image/png")});
            outcome = co_await service->share(std::move(request));
        } catch (...) {
            qDebug().noquote() << "share canvas image failed:" << qm::errorText(std::current_exception());
            outcome = ShareOutcome::unavailable;
        }
        if (outcome == ShareOutcome::unavailable && self)
            co_await self->copyFallback(text);
    });
}

QCoro::Task<> OpportunityCanvasBody::copyFallback(QString text)
{
    // There is no wait in this coroutine, so the body that the caller has just checked stays valid
    // to the end.
    Clipboard::setText(text);
    // Removes a message still on screen first, so that this one takes its place.
    hideCurrentSnackBar(this);
    showSnackBar(this, kShareFallback, std::chrono::seconds(4));
    co_return;
}

// Starts the actions of this class under a common error report. The action receives the body as an
// argument, so callers needn't capture it; past its own first wait an action must still guard it
// with a QPointer.
void OpportunityCanvasBody::run(const char* what, std::function<QCoro::Task<>(OpportunityCanvasBody&)> action)
{
    // Reports run only while the body exists.
    startUserAction<OpportunityCanvasBody>(this, QString::fromUtf8(what), std::move(action),
                                           snackBarReport(this));
}

} // namespace qm
