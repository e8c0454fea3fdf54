/*
 * Shows one session's canvas as a page with a progress card, an introduction and a tile per field.
 * render picks the body (spinner, not found, error or list) from the watched providers, and
 * m_bodyKind records which one is up so that repeated renders leave it alone. The canvas provider
 * is watched only after the id is known to have an owner, because loading it stores a record. A
 * tapped tile opens the editor through edit, the controller publishes the new record, and the next
 * render refills the list's holders in showCanvas.
 */
#include "features/canvas/screens/canvas_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/services/failure_texts.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_page.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "data/providers/local_data_providers.h"
#include "features/canvas/canvas_controller.h"
#include "features/canvas/canvas_sources.h"
#include "features/canvas/widgets/canvas_field_editor.h"
#include "features/canvas/widgets/canvas_field_tile.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kCheckCircleOutlined{0xe86c, true};
constexpr AppIcon kDashboardCustomizeOutlined{0xe99b, true};
constexpr AppIcon kSubdirectoryArrowRight{0xe5da};
const QColor kGreen = AppColors::success();

// The filled count over the total with a bar; green once every field is filled.
QWidget* progressCard(int filled, int total)
{
    const bool complete = filled >= total;
    auto* card = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 16, 1);
    card->setObjectName(QStringLiteral("canvas_progress"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new KitIcon(complete ? kCheckCircleOutlined : kDashboardCustomizeOutlined, 18,
                             complete ? ColorRoles::fixed(kGreen) : ColorRoles::inkMuted(), card);
    icon->setObjectName(QStringLiteral("canvas_progress_icon"));
    row->addWidget(icon);
    auto* title = new KitText(complete ? QStringLiteral("Canvas complete") : QStringLiteral("Fill this in as you go"),
                              TextRoles::titleSmall(), ColorRoles::ink(), card);
    title->setObjectName(QStringLiteral("canvas_progress_title"));
    row->addWidget(title, 1);
    auto* count = new KitText(QString::number(filled) + QStringLiteral(" / ") + QString::number(total),
                              TextRoles::titleSmall(), ColorRoles::ink(), card);
    count->setObjectName(QStringLiteral("canvas_progress_count"));
    count->setSingleLine(true);
    row->addWidget(count);
    column->addLayout(row);
    // The cast avoids integer division, so 3 of 12 gives 0.25 instead of 0; the test keeps an
    // empty field list from dividing by zero.
    auto* bar = new LinearProgressBar(total > 0 ? qreal(filled) / total : 0.0, 6, card);
    bar->setObjectName(QStringLiteral("canvas_progress_bar"));
    bar->setColors(ColorRoles::border(),
                   complete ? ColorRoles::fixed(kGreen) : ColorRoles::ink());
    column->addWidget(bar);
    // Assistive technology gets the card as one sentence, such as "3 of 12 canvas fields filled
    // in", in place of separate icon, title and count.
    Accessibility::makeSingleNode(card, QAccessible::StaticText,
                                  QString::number(filled) + QStringLiteral(" of ") + QString::number(total) +
                                      QStringLiteral(" canvas fields filled in"));
    return card;
}

QWidget* introduction()
{
    auto* intro = new QWidget;
    intro->setObjectName(QStringLiteral("canvas_intro"));
    auto* row = new QHBoxLayout(intro);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new KitIcon(kSubdirectoryArrowRight, 16, ColorRoles::inkMuted(), intro), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("This is what the cards are building: one page you can act on. "
                                                 "Open a field to see the answers you already wrote."),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), intro));
    column->addWidget(new PrincipleNote(
        QStringLiteral("ดึงความคิดเดิมกลับมาทดสอบหลังเว้นระยะ จำและใช้ได้จริงกว่าคิดครั้งเดียว (retrieval + spacing)"), intro));
    row->addLayout(column, 1);
    Accessibility::makeSingleNode(intro, QAccessible::StaticText,
                                  QStringLiteral("This is what your session is building: one page describing the AI "
                                                 "opportunity. Open any field to see the answers you already wrote "
                                                 "that might belong in it."));
    return intro;
}

} // namespace

CanvasScreen::CanvasScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("canvas_screen"));
    markAppPage(this);

    m_scaffold = new PageScaffold(QStringLiteral("Canvas"), PageScaffold::Leading::close);
    m_scaffold->setOnLeading([this] { leave(); });
    m_summary = textButton(QStringLiteral("Summary"), [this] { AppNavigation::goSummary(this, m_sessionId); });
    m_summary->setObjectName(QStringLiteral("canvas_summary"));
    // Hidden until render finds the session completed.
    m_summary->hide();
    m_scaffold->addAction(m_summary);
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    columnOf(this)->addWidget(listener);
    setBody(nullptr);
}

CanvasScreen::~CanvasScreen() = default;

bool CanvasScreen::completed() const
{
    // False as well while the session is still loading or was not found.
    return m_session && m_session->status() == SessionStatus::completed;
}

void CanvasScreen::render(qm::WidgetRef& ref)
{
    // Back over a page below, else close: the page may have been pushed or
    // gone to, and the router knows which by now.
    const qm::Router* router = AppNavigation::routerFor(this);
    if (IconButton* leading = m_scaffold->leadingButton()) {
        const bool canPop = router && router->canPop();
        const QString tip = canPop ? QStringLiteral("Back") : QStringLiteral("Close");
        leading->setGlyph(canPop ? AppIcons::arrowBack : AppIcons::close);
        leading->setToolTip(tip);
        leading->setAccessibleName(tip);
    }

    const auto session = ref.watch(sessionByIdProvider(m_sessionId));
    // Two layers are flattened here: the outer value is absent until the read has data, and the
    // inner one is empty when no such session is stored. Both leave m_session empty.
    m_session = session.valueOrNull() ? *session.valueOrNull() : std::nullopt;
    m_summary->setVisible(completed());
    // Once an owner is found the check is not repeated, so a later re-read of the session cannot
    // swap an open canvas for the spinner.
    if (!m_sessionKnown) {
        // Opening the canvas of an id that names nothing would store a blank one.
        const std::optional<bool> known = watchCanvasOwner(ref, m_sessionId);
        if (!known) {
            setBody(nullptr);
            return;
        }
        if (!*known) {
            // An existing not-found view is kept, so further renders do not build it again.
            if (m_bodyKind != BodyKind::notFound) {
                ErrorStateView* missing = notFoundStateView(QStringLiteral("This canvas cannot be opened"));
                missing->setObjectName(QStringLiteral("canvas_not_found"));
                setBody(missing);
                m_bodyKind = BodyKind::notFound;
            }
            return;
        }
        m_sessionKnown = true;
    }
    // Loaded ahead of the first tap; read when a field opens.
    ref.watch(canvasSourcesProvider(m_sessionId));

    const qm::AsyncValue<Opportunity> canvas = ref.watch(canvasControllerProvider(m_sessionId));
    // An error still present during a retry is passed over here and caught by the loading test
    // below, so the retry shows the spinner.
    if (canvas.hasError() && !canvas.isLoading()) {
        if (m_bodyKind == BodyKind::error)
            return;
        // Set before setBody, which looks at the kind: coming from the list, it must already see a
        // different kind to drop its pointers into the old body.
        m_bodyKind = BodyKind::error;
        auto* error = new ErrorStateView(QStringLiteral("Could not open the canvas"), canvas.error(), [this] {
            // The lambda captures nothing and takes the screen as a parameter. A coroutine's
            // parameters are copied into its frame, while the captures of a temporary lambda would
            // be gone after the first suspension.
            [](QPointer<CanvasScreen> self) -> QCoro::Task<> {
                try {
                    co_await self->m_container->notifier(canvasControllerProvider(self->m_sessionId)).reload();
                } catch (...) {
                    qDebug().noquote() << "reload canvas failed:" << qm::errorText(std::current_exception());
                }
            }(this);
        });
        error->setObjectName(QStringLiteral("canvas_error"));
        setBody(centred(error));
        return;
    }
    // Loading with earlier data and no error passes this test, so a canvas already on show stays
    // up.
    if (!canvas.hasData() || (canvas.isLoading() && canvas.hasError())) {
        setBody(nullptr);
        return;
    }
    showCanvas(canvas.value());
}

void CanvasScreen::setBody(QWidget* body)
{
    // A null body stands for the spinner. One that is already showing is left in place, so
    // repeated loading renders do not restart it.
    if (!body) {
        if (m_bodyKind == BodyKind::loading)
            return;
        m_bodyKind = BodyKind::loading;
        auto* spinner = new Spinner(32);
        spinner->setObjectName(QStringLiteral("canvas_loading"));
        body = centred(spinner);
    }
    // The list pointers refer to widgets inside the body about to be replaced, so they are
    // forgotten here. Callers set m_bodyKind to list before passing the list in. Clearing m_shown
    // makes the next showCanvas fill its new holders.
    if (m_bodyKind != BodyKind::list) {
        m_list = nullptr;
        m_progressHolder = nullptr;
        m_tileHolders.clear();
        m_shown.reset();
    }
    if (QWidget* old = m_scaffold->body())
        old->hide();
    m_scaffold->setBody(body);
}

void CanvasScreen::showCanvas(const Opportunity& canvas)
{
    // An equal record leaves the tiles alone, so renders caused by the session or the sources do
    // not rebuild them.
    if (m_bodyKind == BodyKind::list && m_shown == canvas)
        return;
    const QList<CanvasField> fields = canvas.canvasFields();
    if (m_bodyKind != BodyKind::list) {
        m_bodyKind = BodyKind::list;
        auto* list = new StepColumn(720, StepColumn::defaultInsets(), 0);
        list->setObjectName(QStringLiteral("canvas_list"));
        setBody(list);
        m_list = list;
        m_progressHolder = new QWidget;
        columnOf(m_progressHolder);
        list->addWidget(m_progressHolder);
        list->addSpacing(16);
        list->addWidget(introduction());
        list->addSpacing(16);
        // The holders keep their entrance across edits; only the tiles inside
        // them are made anew.
        for (int i = 0; i < fields.size(); ++i) {
            auto* holder = new QWidget;
            columnOf(holder);
            m_tileHolders.push_back(holder);
            // The delay grows with the position: the first tile gets 0 and the fourth 3 ×
            // kStagger, so they come in one after another.
            list->addWidget(new RevealIn(holder, RevealIn::kStagger * i, RevealIn::kDuration, RevealIn::kOffset));
            list->addSpacing(12);
        }
        list->addStretch(1);
    }
    m_shown = canvas;
    replaceChild(m_progressHolder, progressCard(canvas.filledCount(), int(fields.size())));
    // The second bound keeps the index within the holders, which were counted when the list was
    // built and not for this record.
    for (int i = 0; i < fields.size() && i < m_tileHolders.size(); ++i) {
        const CanvasField& field = fields[i];
        QPointer<CanvasScreen> self(this);
        auto* tile = new CanvasFieldTile(i + 1, field.key, field.label, field.value,
                                         [self, key = field.key, label = field.label, value = field.value] {
                                             if (!self)
                                                 return;
                                             // The texts travel as coroutine parameters, so they
                                             // outlast the tile, which may be replaced while the
                                             // editor is open.
                                             [](QPointer<CanvasScreen> screen, QString key, QString label,
                                                QString value) -> QCoro::Task<> {
                                                 co_await screen->edit(key, label, value);
                                             }(self, key, label, value);
                                         });
        replaceChild(m_tileHolders[i], tile);
    }
    // Newly made widgets join the end of Qt's focus chain, so the tab order is set again after the
    // tiles have been replaced.
    KeyboardSupport::keepTabOrder(m_list);
}

QCoro::Task<> CanvasScreen::edit(QString key, QString label, QString value)
{
    // The screen may be destroyed while the editor is open or the save is running. self tells
    // whether it still exists, and the container and session id are copied so that nothing after
    // the first wait reads them through this.
    QPointer<CanvasScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    // Read once, so the snippets stay fixed while the editor is open. If the sources are still
    // loading or have failed, the editor opens with none.
    const qm::AsyncValue<CanvasSources> sources = container->read(canvasSourcesProvider(sessionId));
    const QList<CanvasSource> snippets =
        sources.valueOrNull() ? sources.valueOrNull()->forField(key) : QList<CanvasSource>();
    const QString hint = canvasFieldHint(key);
    const std::optional<QString> text = co_await CanvasFieldEditor::edit(this, label, hint, value, snippets);
    // No text means nothing to save. An empty text is different: it goes on to setField and clears
    // the field.
    if (!self || !text)
        co_return;
    try {
        const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
        co_await haptics->submit();
        co_await container->notifier(canvasControllerProvider(sessionId)).setField(key, *text);
    } catch (...) {
        qDebug().noquote() << "save canvas field failed:" << qm::errorText(std::current_exception());
        // Tested again because the screen may have gone during the waits above; the failure is
        // logged either way.
        if (self)
            showSnackBar(self, FailureTexts::saveFailed());
    }
}

void CanvasScreen::leave()
{
    qm::Router* router = AppNavigation::routerFor(this);
    if (router && router->canPop()) {
        // The scaffold is passed as a guarded pointer and a parameter, so the coroutine does not
        // depend on this screen while going back.
        [](QPointer<PageScaffold> scaffold) -> QCoro::Task<> {
            if (scaffold)
                co_await scaffold->goBack();
        }(m_scaffold);
        return;
    }
    // With no page below, a session still under way returns to play. A completed one, or one that
    // is not loaded or not stored, goes home.
    if (!m_session || completed())
        AppNavigation::goHome(this);
    else
        AppNavigation::goPlay(this, m_sessionId);
}

} // namespace qm
