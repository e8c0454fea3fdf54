/*
 * Shows a team session's canvas as a list of field tiles, sends edits to the session's canvas
 * controller and lets the host open the final vote. render watches two providers: the session
 * gives m_view, which decides the host's controls and the editors' names, and the canvas decides
 * between list, error and spinner. The list is built when data first replaces another content and
 * is then updated in place, a tile being replaced when its field or editor changed. The coroutines
 * copy what they need before they wait and check a guarded pointer before they touch the screen
 * again.
 */
#include "features/multiplayer/screens/team_canvas_screen.h"

#include "core/theme/app_page.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "features/canvas/canvas_sources.h"
#include "features/canvas/widgets/canvas_field_editor.h"
#include "features/canvas/widgets/canvas_field_tile.h"
#include "features/multiplayer/engine/team_canvas_controller.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/widgets/phase_router.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

// One field: the shared tile and, when somebody edited it, who did.
QWidget* teamCanvasField(int number, const CanvasField& field, const std::optional<QString>& editor,
                         std::function<void()> onTap)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("team_canvas_field_") + field.key);
    auto* column = columnOf(box, 6);
    column->addWidget(new CanvasFieldTile(number, field.key, field.label, field.value, std::move(onTap), box));
    if (editor) {
        auto* line = new QWidget(box);
        line->setObjectName(QStringLiteral("team_canvas_editor_") + field.key);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(6);
        row->addWidget(new KitIcon(KitIcons::edit, 12, ColorRoles::inkMuted(), line));
        const QString text = QStringLiteral("Last edited by ") + *editor;
        auto* label = new KitText(text, TextRoles::labelSmall(), ColorRoles::inkMuted(), line);
        row->addWidget(label, 1);
        Accessibility::makeSingleNode(line, QAccessible::StaticText, text);
        column->addWidget(line);
    }
    return box;
}

// Along the bottom edge for every member but the host.
QWidget* waitingForHostBar()
{
    auto* bar = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 0, 1);
    bar->setObjectName(QStringLiteral("team_canvas_waiting"));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* text = new KitText(QStringLiteral("Keep filling the canvas. The host moves everyone on."),
                             TextRoles::bodySmall(), ColorRoles::inkMuted(), bar);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    return bar;
}

// The host's move of the session to its final vote; the engine keeps a
// refused or failed move in the session's error rather than throwing it.
QCoro::Task<> openFinalVote(QPointer<QWidget> screen, qm::ProviderContainer* container, QString sessionId)
{
    // The shared pointer lives in the coroutine's frame, so the actions object stays alive through
    // the wait below.
    const std::shared_ptr<TeamGameActions> actions = container->read(teamGameActionsProvider(sessionId));
    co_await actions->advancePhase(SessionPhase::finalVote);
    // The container may have gone with the screen.
    if (!screen)
        co_return;
    const qm::AsyncValue<TeamGameView> now = container->read(teamGameStateProvider(sessionId));
    // An error counts as a failed move only while the phase is still canvasUpdate: once the phase
    // has moved on, an error in the view says nothing against this request. Throwing it here hands
    // it to the caller's failure report.
    if (now.hasData() && now.value().error && now.value().phase == SessionPhase::canvasUpdate)
        std::rethrow_exception(now.value().error->exception());
}

} // namespace

TeamCanvasScreen::TeamCanvasScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("team_canvas_screen"));
    // CONTINUE is disabled while the move runs and enabled again when it ends, without waiting for
    // a new session view.
    m_advance.setOnBusyChanged([this] { updateHostControls(); });
    markAppPage(this);

    m_scaffold = new PageScaffold(QStringLiteral("CANVAS"), PageScaffold::Leading::none);
    m_continue = textButton(QStringLiteral("CONTINUE"), [this] {
        // The pointer is a parameter rather than a capture: a coroutine keeps its parameters in
        // its own frame, while the captures of this temporary lambda are gone once the statement
        // ends.
        [](QPointer<TeamCanvasScreen> self) -> QCoro::Task<> { co_await self->continueSession(); }(this);
    });
    m_continue->setObjectName(QStringLiteral("team_canvas_continue"));
    m_scaffold->addAction(m_continue);

    auto* body = new QWidget;
    auto* column = columnOf(body);
    column->addWidget(connectionBannerAt(container, 720));
    m_contentHolder = new QWidget(body);
    columnOf(m_contentHolder);
    column->addWidget(m_contentHolder, 1);
    m_waitingBar = waitingForHostBar();
    column->addWidget(m_waitingBar);
    m_scaffold->setBody(body);

    auto* router = new PhaseRouter(container, m_sessionId, new ReducedMotionListener(container, m_scaffold));
    columnOf(this)->addWidget(router);
    // With no session view yet, this hides CONTINUE and leaves the waiting bar visible.
    updateHostControls();
    showLoading();
}

TeamCanvasScreen::~TeamCanvasScreen() = default;

QString TeamCanvasScreen::titleFor(const Opportunity& canvas)
{
    return canvas.problem().trimmed().isEmpty() ? kUntitled : canvas.problem();
}

std::optional<QString> TeamCanvasScreen::editorName(const TeamCanvasState& canvas,
                                                    const std::optional<TeamGameView>& view, const QString& fieldKey)
{
    const auto entry = canvas.editors.find(fieldKey);
    // Without a session view even the member's own edit gets no name, because the id to compare
    // with comes from that view.
    if (entry == canvas.editors.end() || entry->second.isEmpty() || !view)
        return std::nullopt;
    // Tested before the name lookup, so that the member reads "You" rather than their own
    // nickname.
    if (entry->second == view->myUserId)
        return QStringLiteral("You");
    // "Player" is the name of nobody among the players: say nothing then.
    const QString name = view->nameFor(entry->second);
    if (name == QLatin1String("Player"))
        return std::nullopt;
    return name;
}

void TeamCanvasScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<TeamGameView> session = ref.watch(teamGameStateProvider(m_sessionId));
    // Set before showCanvas runs below, which looks up the editors' names through m_view. A
    // session without data empties it, and the host's button goes with it.
    m_view = session.hasData() ? std::optional<TeamGameView>(session.value()) : std::nullopt;
    updateHostControls();

    const qm::AsyncValue<TeamCanvasState> canvas = ref.watch(teamCanvasProvider(m_sessionId));
    // A value that holds both data and an error goes to the error branch, so older fields are not
    // shown as if they were current.
    if (canvas.hasData() && !canvas.hasError()) {
        showCanvas(canvas.value());
    } else if (canvas.hasError() && canvas.error() != m_retriedError) {
        // Also while the container retries: the member may retry at once.
        showError(canvas.error());
    } else {
        showLoading();
    }
}

void TeamCanvasScreen::updateHostControls()
{
    const bool host = m_view && m_view->isHost();
    m_continue->setVisible(host);
    m_continue->setEnabled(!m_advance.isBusy());
    m_waitingBar->setVisible(!host);
}

// Callers set m_contentKind first, since it is read here. For a kind other than the list, the
// pointers into the old list are dropped before its widgets are replaced, so no later update can
// reach them. It also means that m_fieldHolders and m_shownFields are empty when showCanvas starts
// a new list and appends to them.
void TeamCanvasScreen::setContent(QWidget* content)
{
    if (m_contentKind != ContentKind::list) {
        m_list = nullptr;
        m_title = nullptr;
        m_count = nullptr;
        m_progress = nullptr;
        m_fieldHolders.clear();
        m_shownFields.clear();
    }
    replaceChild(m_contentHolder, content);
}

void TeamCanvasScreen::showLoading()
{
    // Renders may come often while loading; returning here keeps the same spinner turning instead
    // of starting a new one.
    if (m_contentKind == ContentKind::loading)
        return;
    m_contentKind = ContentKind::loading;
    auto* spinner = new Spinner(32);
    spinner->setObjectName(QStringLiteral("team_canvas_loading"));
    setContent(centred(spinner));
}

void TeamCanvasScreen::showError(std::exception_ptr error)
{
    // Two exception pointers are equal when they refer to the same exception object. The same
    // failure keeps its view, while a new one gets a new view even if its text is the same.
    if (m_contentKind == ContentKind::error && error == m_shownError)
        return;
    m_shownError = error;
    m_contentKind = ContentKind::error;
    auto* view = new ErrorStateView(QStringLiteral("Could not load the canvas"), error, [this] { retry(); });
    view->setObjectName(QStringLiteral("team_canvas_error"));
    setContent(centred(view));
}

void TeamCanvasScreen::retry()
{
    // A new controller loads the canvas from the server; the failure shown
    // stays out until the new load ends.
    m_retriedError = m_shownError;
    // This comes before the invalidation, so the error view is already gone when the providers
    // start again. The failure remembered above then makes render choose the spinner for as long
    // as the old error is still reported.
    showLoading();
    m_container->invalidate(teamCanvasControllerProvider(m_sessionId));
    m_container->invalidate(teamCanvasProvider(m_sessionId));
}

void TeamCanvasScreen::showCanvas(const TeamCanvasState& canvas)
{
    const QList<CanvasField> fields = canvas.opportunity.canvasFields();
    if (m_contentKind != ContentKind::list) {
        m_contentKind = ContentKind::list;
        // At the readable width of the other team screens, centred on wide windows.
        auto* list = new StepColumn(720, StepColumn::defaultInsets(), 0);
        list->setObjectName(QStringLiteral("team_canvas_list"));
        setContent(list);
        m_list = list;

        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_title = new KitText({}, TextRoles::titleMedium(), ColorRoles::ink(), header);
        m_title->setObjectName(QStringLiteral("team_canvas_title"));
        row->addWidget(m_title, 1);
        m_count = new KitText({}, TextRoles::titleSmall(), ColorRoles::inkMuted(), header);
        m_count->setObjectName(QStringLiteral("team_canvas_count"));
        m_count->setSingleLine(true);
        row->addWidget(m_count, 0, Qt::AlignTop);
        list->addWidget(header);
        list->addSpacing(10);
        m_progress = new LinearProgressBar(0, 6);
        m_progress->setObjectName(QStringLiteral("team_canvas_progress"));
        list->addWidget(m_progress);
        list->addSpacing(12);
        auto* intro = new KitText(QStringLiteral("Everyone can edit. Changes show up for the whole team."),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted());
        intro->setObjectName(QStringLiteral("team_canvas_intro"));
        list->addWidget(intro);
        list->addSpacing(16);
        // Holders and shown fields share one index. An empty optional equals no real pair, so the
        // update loop further down fills each new holder on its first pass.
        for (int i = 0; i < fields.size(); ++i) {
            auto* holder = new QWidget;
            columnOf(holder);
            m_fieldHolders.push_back(holder);
            m_shownFields.push_back(std::nullopt);
            list->addWidget(holder);
            list->addSpacing(12);
        }
        list->addStretch(1);
    }

    m_title->setText(titleFor(canvas.opportunity));
    const int filled = canvas.opportunity.filledCount();
    m_count->setText(QString::number(filled) + QStringLiteral(" / 12"));
    m_progress->setValue(canvas.opportunity.completeness());
    Accessibility::makeSingleNode(m_progress, QAccessible::ProgressBar,
                                  QString::number(filled) + QStringLiteral(" of 12 canvas fields filled in"));

    // Holders are made once per list, so the loop stops at the shorter of the two lengths and
    // never indexes past either.
    for (int i = 0; i < fields.size() && i < m_fieldHolders.size(); ++i) {
        const CanvasField& field = fields[i];
        const std::optional<QString> editor = editorName(canvas, m_view, field.key);
        // The editor's name is part of the comparison. A tile drawn before the session view
        // arrived is therefore drawn again when the name becomes known, for instance to add "Last
        // edited by You", though its text is unchanged.
        const auto shown = std::make_pair(field, editor);
        if (m_shownFields[i] == shown)
            continue;
        m_shownFields[i] = shown;
        QPointer<TeamCanvasScreen> self(this);
        // The text is captured as it was when the tile was built. A changed field gets a new tile
        // and with it a new closure, so the editor opens with the text on show.
        auto onTap = [self, key = field.key, label = field.label, value = field.value] {
            if (!self)
                return;
            // Key, label and value are by-value parameters, so the coroutine owns them even when
            // an update replaces the tile, and its closure, while the editor is open.
            [](QPointer<TeamCanvasScreen> screen, QString key, QString label, QString value) -> QCoro::Task<> {
                co_await screen->edit(key, label, value);
            }(self, key, label, value);
        };
        replaceChild(m_fieldHolders[i], teamCanvasField(i + 1, field, editor, std::move(onTap)));
    }
}

QCoro::Task<> TeamCanvasScreen::edit(QString key, QString label, QString value)
{
    // These copies are made before the first wait: the screen may be destroyed while the editor is
    // open, and its members could not be read after that.
    QPointer<TeamCanvasScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const QString hint = canvasFieldHint(key);
    const QList<CanvasSource> noSources;
    // The hint shows once, under the field's name.
    const std::optional<QString> text =
        co_await CanvasFieldEditor::edit(this, label, hint, value, noSources, CanvasFieldEditor::Hint::aboveOnly);
    // No text ends the edit here, but an empty text goes on: that is how a member clears a field.
    if (!self || !self->isVisible() || !text)
        co_return;
    const QString trimmed = text->trimmed();
    // Surrounding spaces do not count: " Save time " against "Save time" is no change, so nothing
    // is sent and the member does not become its last editor.
    if (trimmed == value.trimmed())
        co_return;
    bool sent = false;
    try {
        sent = co_await container->notifier(teamCanvasControllerProvider(sessionId)).setField(key, trimmed);
    } catch (...) {
        // The failure is logged even when the screen has gone or is hidden; the snack bar needs a
        // visible screen.
        const QString error = qm::errorText(std::current_exception());
        qDebug().noquote() << "canvas edit failed:" << error;
        if (self && self->isVisible()) {
            hideCurrentSnackBar(self);
            showSnackBar(self, kEditFailed, std::chrono::seconds(4));
        }
        co_return;
    }
    // The field may have changed to the same text meanwhile: nothing saved, nothing to feel.
    if (!sent || !self || !self->isVisible())
        co_return;
    const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
    co_await haptics->submit();
}

QCoro::Task<> TeamCanvasScreen::continueSession()
{
    // The button is already hidden from members and disabled while busy, but this method is
    // public, so the same conditions are tested again.
    if (m_advance.isBusy() || !m_view || !m_view->isHost())
        co_return;
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const QPointer<QWidget> self(this);
    // The closure holds copies and no reference to the screen, so the move can carry on after the
    // screen has gone.
    const std::function<QCoro::Task<>()> move = [self, container, sessionId] {
        return openFinalVote(self, container, sessionId);
    };
    // Runs only while the screen exists; a page the router has left says nothing.
    const FailureReport report = [this](const std::exception_ptr&) {
        if (!isVisible())
            return;
        hideCurrentSnackBar(this);
        showSnackBar(this, kFinalVoteFailed, std::chrono::seconds(4));
    };
    co_await m_advance.run(QStringLiteral("advance to final vote"), move, report);
}

} // namespace qm
