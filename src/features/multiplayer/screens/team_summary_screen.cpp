/*
 * Shows the close of a team session and then its summary, redrawn from provider state. render()
 * watches the flow, the canvas and the game view, feeds the latter two into the flow and calls
 * rebuild(), which picks the page to show. Buttons and form callbacks go to the flow, and its new
 * state returns through render(). The close page is kept and refilled in parts so that the form
 * survives edits, while the summary is built anew with its scroll position carried over.
 */
#include "features/multiplayer/screens/team_summary_screen.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_page.h"

#include "core/layout/max_width_box.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/services/failure_texts.h"
#include "core/theme/decision_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "core/widgets/user_action.h"
#include "data/providers/local_data_providers.h"
#include "features/multiplayer/engine/team_canvas_controller.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/widgets/team_record_section.h"
#include "features/multiplayer/widgets/team_close_live_view.h"
#include "features/multiplayer/widgets/team_next_action_form.h"
#include "features/multiplayer/widgets/team_outcomes_section.h"
#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QDebug>
#include <QFontDatabase>
#include <QLabel>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kBookmark{0xe866};

// Hands the same widget back, so that a text can be named inside the call that adds it to a
// layout.
KitText* keyed(KitText* text, const QString& key)
{
    text->setObjectName(key);
    return text;
}

// The sentence shown above the close form. BUILD and TEST share one rule and differ just in the
// upper-cased label: a label of "Test" gives "A TEST needs an experiment, ...".
QString ruleText(Decision decision)
{
    switch (decision) {
    case Decision::build:
    case Decision::test:
        return QStringLiteral("A ") + DecisionStyle::label(decision).toUpper() +
               QStringLiteral(" needs an experiment, an owner, a deadline, a metric with a number, a pre-mortem, what "
                              "the AI does as verbs, one example input → accepted output, and how sure you are — on a "
                              "fact or an assumption. One question at a time.");
    case Decision::park:
        return QStringLiteral("A PARK needs what would reopen it, the strongest reason it never should, and the day to "
                              "look again — otherwise it is a quiet kill.");
    case Decision::kill:
        return QStringLiteral("Stopping is a real decision. Say why in one line so the next team does not rediscover it.");
    }
    return {};
}

QString promptInputName(PromptInput input) { return valueName(input); }

} // namespace

TeamSummaryScreen::TeamSummaryScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("team_summary_screen"));
    markAppPage(this);
    // No way back: the members leave through the final button, or after a
    // failed save through LEAVE WITHOUT SAVING.
    m_scaffold = new PageScaffold(QStringLiteral("SUMMARY"), PageScaffold::Leading::none);
    m_scaffold->setPopGuard([]() -> QCoro::Task<bool> { co_return false; });
    m_body = new QWidget;
    auto* column = columnOf(m_body);
    column->addWidget(connectionBannerAt(container, 720));
    m_scaffold->setBody(m_body);
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    columnOf(this)->addWidget(listener);
    // Comes last because the first render already needs m_body and its column: rebuild() adds the
    // page under the banner placed there.
    m_ref.renderNow();
}

TeamSummaryScreen::~TeamSummaryScreen() = default;

// --- Watching ------------------------------------------------------------------

TeamSummaryFlow& TeamSummaryScreen::flow() const
{
    // Looked up by session id on each call, so the screen stores no reference to the notifier.
    return m_container->notifier(teamSummaryFlowProvider(m_sessionId));
}

// Runs again when a watched provider changes. The flow's state is watched first because it decides
// whether the session's providers are watched at all; the canvas and the view then go into the
// flow before anything is drawn.
void TeamSummaryScreen::render(qm::WidgetRef& ref)
{
    // Kept as a member because the builders, and button callbacks such as copy(), read it after
    // this pass has ended.
    m_state = ref.watch(teamSummaryFlowProvider(m_sessionId));
    if (m_state.left) {
        if (!m_wentHome) {
            // Another change may render again while the way home is under way; the flag keeps
            // goHome() to a single call.
            m_wentHome = true;
            AppNavigation::goHome(this);
        }
        return;
    }
    // Leaving watches nothing more, so that forgetting the room ends the
    // session's engine and canvas controller for good; a failed leave
    // watches again.
    if (m_state.leaving)
        return;
    m_canvas = ref.watch(teamCanvasProvider(m_sessionId));
    const qm::AsyncValue<TeamGameView> view = ref.watch(teamGameStateProvider(m_sessionId));
    flow().follow(view, m_canvas.hasData() ? std::optional<Opportunity>(m_canvas.value().opportunity) : std::nullopt);
    // follow() may have changed the flow's state, so the copy watched above is replaced before it
    // is drawn. Without this the page would be built from the state that preceded this view.
    m_state = m_container->read(teamSummaryFlowProvider(m_sessionId));
    // A draft save that failed: the writer stays on the page and is told;
    // the next edit sends the whole draft again.
    if (m_state.draftSaveFailures > m_draftFailuresShown) {
        // Failures are counted, not flagged. With 1 already shown, a state of 2 brings one notice
        // and later renders at 2 stay silent; a jump from 1 to 3 also brings just one.
        m_draftFailuresShown = m_state.draftSaveFailures;
        hideCurrentSnackBar(this);
        showSnackBar(this, FailureTexts::saveFailed());
    }
    rebuild();
}

void TeamSummaryScreen::finish()
{
    // The task is wrapped in reportLeave(), so that a result of false is told to the member in the
    // same way as in leave().
    startUserAction(this, QStringLiteral("finish team summary"), [this] { return reportLeave(flow().finish()); },
                    snackBarReport(this));
}

void TeamSummaryScreen::leave()
{
    startUserAction(this, QStringLiteral("leave team summary"), [this] { return reportLeave(flow().leave()); },
                    snackBarReport(this));
}

QCoro::Task<> TeamSummaryScreen::reportLeave(QCoro::Task<bool> leaving)
{
    // The wait can outlast the screen, since leaving successfully takes the member home. The
    // QPointer turns null when the widget is destroyed, so the notice below is never put on a
    // deleted screen.
    QPointer<TeamSummaryScreen> self(this);
    const bool left = co_await std::move(leaving);
    // The room is still remembered: the member stays here and is told.
    if (!left && self) {
        hideCurrentSnackBar(self);
        showSnackBar(self, FailureTexts::saveFailed());
    }
}

// --- Building ------------------------------------------------------------------

void TeamSummaryScreen::show(QWidget* content)
{
    // Showing the current content again must do nothing; otherwise the lines below would retire
    // the very page that is to stay.
    if (m_content == content)
        return;
    if (m_content) {
        // A button inside the old page can be what led here, so the page is deleted by the event
        // loop and not on the spot. Hiding it takes it off the screen until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    // The cast relies on columnOf() having given m_body a vertical layout in the constructor.
    // Stretch 1 lets the content fill the space under the banner.
    static_cast<QVBoxLayout*>(m_body->layout())->addWidget(m_content, 1);
}

void TeamSummaryScreen::rebuild()
{
    // Without canvas data neither the close nor the summary is built, whatever step the flow is
    // at.
    if (!m_canvas.hasData()) {
        if (m_canvas.hasError()) {
            // m_scroll belongs to the page that show() is about to retire. It is cleared so that
            // the next summary takes no scroll position from it.
            m_scroll = nullptr;
            show(new ErrorStateView(QStringLiteral("Could not load the summary"),
                                    qm::errorText(m_canvas.error()),
                                    [this] {
                                        // Retrying invalidates the controller's provider as well
                                        // as the canvas provider that render() watches; that watch
                                        // brings the new result back here.
                                        m_container->invalidate(teamCanvasControllerProvider(m_sessionId));
                                        m_container->invalidate(teamCanvasProvider(m_sessionId));
                                    }));
        } else if (!m_content || !m_content->findChild<Spinner*>(QStringLiteral("team_summary_loading"))) {
            // Reached only when the content on show holds no loading spinner. Renders that arrive
            // while the canvas is still loading keep the existing one, so its animation does not
            // start over.
            m_scroll = nullptr;
            auto* box = new QWidget;
            auto* spinner = new Spinner(32);
            spinner->setObjectName(QStringLiteral("team_summary_loading"));
            columnOf(box)->addWidget(spinner, 0, Qt::AlignCenter);
            show(box);
        }
        return;
    }
    if (m_state.step == TeamSummaryFlow::Step::nextAction) {
        // One page for the whole close: the form keeps its place (and the
        // writer's focus) while the lines around it follow each edit.
        if (!m_closePage || m_content != m_closePage) {
            // A new page is needed the first time and also after another page was shown, since
            // show() has then scheduled the old close page for deletion. Comparing with m_content
            // catches that second case.
            m_closePage = new QWidget;
            auto* column = columnOf(m_closePage);
            auto* list = new StepColumn(720, QMarginsF(16, 16, 16, 32), 0);
            list->setObjectName(QStringLiteral("team_close_list"));
            // The list has separate slots so that text and form can be treated differently:
            // refill() empties the top and the bottom one on each pass, while the middle one holds
            // the form, which must not be rebuilt.
            m_closeTop = new QWidget;
            columnOf(m_closeTop);
            m_closeSlot = new QWidget;
            columnOf(m_closeSlot);
            m_closeUnder = new QWidget;
            columnOf(m_closeUnder);
            list->addWidget(m_closeTop);
            list->addWidget(m_closeSlot);
            list->addWidget(m_closeUnder);
            list->addStretch(1);
            column->addWidget(list, 1);
            m_scroll = list;
            show(m_closePage);
        }
        refill(m_closeTop, nextActionTop());
        QWidget* view = closeView();
        // A view kept from the last pass already sits in the slot and is left untouched, focus
        // included. Adding it is needed for a new view, or for one whose slot belonged to an
        // earlier close page.
        if (view->parentWidget() != m_closeSlot)
            m_closeSlot->layout()->addWidget(view);
        refill(m_closeUnder, nextActionUnder());
        return;
    }
    // The summary keeps its scroll position across rebuilds.
    const int scrolled = m_scroll && m_content != m_closePage ? m_scroll->verticalScrollBar()->value() : 0;
    // The offset above is read before show() retires the old list. It is 0 for the first summary
    // and when coming from the close page, so a position within the form is not carried into the
    // summary.
    auto* page = new QWidget;
    auto* column = columnOf(page);
    auto* list = new StepColumn(720, QMarginsF(16, 16, 16, 32), 0);
    list->setObjectName(QStringLiteral("team_summary_list"));
    list->addWidget(buildSummary());
    list->addStretch(1);
    column->addWidget(list, 1);
    column->addWidget(bottomBar());
    show(page);
    m_scroll = list;
    list->verticalScrollBar()->setValue(scrolled);
}

// Replaces what a slot holds; a null content leaves it empty, which nextActionUnder() makes use
// of.
void TeamSummaryScreen::refill(QWidget* slot, QWidget* content)
{
    // Direct children are enough, as their own children are deleted with them. They are hidden at
    // once because a box layout gives hidden widgets no room, so old and new content do not share
    // the slot until the event loop runs. A second refill before that may meet them again, and
    // repeating deleteLater() does no harm.
    for (QWidget* old : slot->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    if (content)
        slot->layout()->addWidget(content);
}

// Builds everything above the form from m_state. It is thrown away and made again on each pass, so
// it must hold nothing the writer can type into.
QWidget* TeamSummaryScreen::nextActionTop()
{
    const Decision decision = m_state.decision();
    auto* box = new QWidget;
    auto* column = columnOf(box);
    column->addWidget(new KitText(QStringLiteral("What happens next?"), TextRoles::headlineSmall()));
    column->addSpacing(12);

    // Explains a PARK that no single vote produced: the text names a tie in both rounds, or a
    // session that ended before the vote, and asks for what would reopen the idea and the day to
    // look again.
    if (m_state.forcedPark()) {
        auto* banner = new RoundedBox([](const AppPalette& p) { return p.surface; },
                                      [](const AppPalette& p) { return p.border; }, 16);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        row->addWidget(new KitIcon(KitIcons::helpOutline, 18, ColorRoles::inkMuted()), 0, Qt::AlignTop);
        row->addWidget(keyed(new KitText(QStringLiteral("ไม่มีมติเดียว — โหวตเสมอสองรอบ หรือจบก่อนโหวต ผลจึงเป็น PARK: "
                                                        "บอกว่าอะไรจะทำให้กลับมาเปิด และวันที่จะกลับมาดู"),
                                         TextRoles::bodySmall(), ColorRoles::inkMuted()),
                             QStringLiteral("team_summary_forced_park")),
                       1);
        column->addWidget(banner);
        column->addSpacing(12);
    }

    auto* decided = new QHBoxLayout;
    decided->setSpacing(8);
    decided->addWidget(new KitIcon(DecisionStyle::icon(decision), 18, ColorRoles::fixed(DecisionStyle::color(decision))));
    decided->addWidget(keyed(new KitText(QStringLiteral("The team decided ") + DecisionStyle::label(decision),
                                         TextRoles::bodyMedium(), ColorRoles::inkMuted()),
                             QStringLiteral("team_close_decision")),
                       1);
    column->addLayout(decided);
    column->addSpacing(12);

    auto* rule = new RoundedBox(ColorRoles::fixed(AppColors::withOpacity(AppColors::info(), 0.10)),
                                ColorRoles::fixed(AppColors::withOpacity(AppColors::info(), 0.40)), 16);
    rule->setObjectName(QStringLiteral("team_close_rule"));
    auto* ruleColumn = columnOf(rule);
    ruleColumn->setContentsMargins(16, 14, 16, 14);
    ruleColumn->addWidget(new KitText(ruleText(decision), TextRoles::bodyMedium()));
    column->addWidget(rule);
    column->addSpacing(12);

    // The progress line.
    const bool closed = m_state.isClosed();
    // The closed state wins over this count: a closed draft shows the saved line whatever is left.
    // Otherwise 0 gives the line that waits for the save, and 3 gives "ปิดให้จบ · เหลือ 3 ข้อ".
    const int remaining = teamCloseRemaining(decision, m_state.draft);
    QString line;
    if (closed)
        line = QStringLiteral("ปิดแล้ว — บันทึกการตัดสินใจของทีมเรียบร้อย");
    else if (remaining == 0)
        line = QStringLiteral("ปิดให้จบ · ครบแล้ว รอกดบันทึก");
    else
        line = QStringLiteral("ปิดให้จบ · เหลือ ") + QString::number(remaining) + QStringLiteral(" ข้อ");
    // The writer is named only while the close is still open, and only if the state knows a name.
    if (!closed)
        if (const std::optional<QString> name = m_state.writerName())
            line += QStringLiteral("  ·  คนจด: ") + *name;
    auto* progress = new QWidget;
    progress->setObjectName(QStringLiteral("team_close_remaining"));
    // The container carries the whole line as its accessible name, so that what is read out, the
    // writer's name included, matches the visible text.
    progress->setAccessibleName(line);
    progress->setAccessibleDescription(QStringLiteral("live"));
    auto* progressRow = new QHBoxLayout(progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(8);
    progressRow->addWidget(new KitIcon(closed ? KitIcons::checkCircle : KitIcons::edit, 18,
                                       ColorRoles::fixed(closed ? AppColors::success() : AppColors::info())));
    progressRow->addWidget(keyed(new KitText(line, TextRoles::bodySmall(), ColorRoles::inkMuted()),
                                 QStringLiteral("team_close_remaining_text")),
                           1);
    column->addWidget(progress);
    column->addSpacing(16);
    return box;
}

QWidget* TeamSummaryScreen::nextActionUnder()
{
    // Null for the writer, whose way on is the form's onDone, and as long as no view with data has
    // arrived, since the takeover button below needs the names in it.
    if (m_state.writes || !m_state.lastView.hasData())
        return nullptr;
    auto* box = new QWidget;
    auto* column = columnOf(box);
    column->addSpacing(16);
    if (m_state.mayTakeOver()) {
        // known keeps the optional alive while the reference into it is used. The dereference
        // relies on the check of lastView above.
        const std::optional<TeamGameView> known = m_state.view();
        const TeamGameView& view = *known;
        // The press only tells the flow. Once a later render finds writes set, closeView()
        // replaces the live view with the form and this whole block is left out.
        auto* takeOver = filledButton(view.nameFor(view.closerId()) + QStringLiteral(" ออกไปแล้ว — ทำต่อแทน"),
                                      [this] { flow().takeOver(); });
        takeOver->setObjectName(QStringLiteral("team_close_take_over"));
        column->addWidget(takeOver);
        column->addSpacing(8);
    }
    auto* toSummary = outlinedButton(QStringLiteral("ไปหน้าสรุป"), [this] { flow().viewSummary(); });
    toSummary->setObjectName(QStringLiteral("team_close_view_summary"));
    column->addWidget(toSummary);
    return box;
}

void TeamSummaryScreen::retireCloseView()
{
    // Later, not now: a re-seed can come from inside one of the old form's
    // own signals (an edit).
    if (QWidget* old = m_closeView.data()) {
        // Hidden before it loses its parent, since a visible widget without one would be a window
        // of its own. Losing the parent also takes it out of the slot's layout at once, leaving
        // the place to its successor.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The old view lives on until the event loop deletes it, so the pointer is cleared by hand;
    // closeView() could otherwise find it and reuse it.
    m_closeView = nullptr;
}

// Returns the widget for the middle slot of the close page: the form for the writer, the live view
// for the others. The current widget is kept and reconfigured when both its type and its key fit,
// and is retired and replaced otherwise.
QWidget* TeamSummaryScreen::closeView()
{
    const bool writer = m_state.writes;
    // The key decides between keeping and replacing. A step of the generation from 2 to 3 gives
    // "team_close_form_3" and with it a new form, while edits within generation 3 reach the same
    // one. The live view's key is constant, so it stays in place while the member is not the
    // writer.
    const QString key = writer ? QStringLiteral("team_close_form_") + QString::number(m_state.formGeneration)
                               : QStringLiteral("team_close_live");
    const std::optional<TeamGameView> view = m_state.view();
    // With nullopt as the other arm the conditional makes a temporary, and the const reference
    // keeps that alive to the end of the method. No view also means no close.
    const std::optional<TeamCloseState>& close = view ? view->close : std::nullopt;
    if (writer) {
        TeamNextActionConfig config;
        config.decision = m_state.decision();
        // The callbacks report to the flow and change nothing here. The draft that results comes
        // back through render() and reaches the form as a new configuration.
        config.onChanged = [this](const TeamCloseDraft& draft) { flow().edit(draft); };
        config.onPageChanged = [this](TeamCloseField page) { flow().movePage(page); };
        config.onDone = [this] { flow().formDone(); };
        config.showBlockers = m_state.showBlockers;
        if (view) {
            // A role without a holder and a holder with an empty id are treated alike: the owner
            // fields keep their defaults. The park owner below is likewise set only when its id is
            // not empty.
            const std::optional<QString> owner = view->roles.holder(TeamRole::owner);
            if (owner && !owner->isEmpty()) {
                config.ownerRoleId = *owner;
                config.ownerRoleName = view->nameFor(*owner);
            }
            for (const TeamPlayer& player : view->players)
                config.members << TeamCloseMember{player.userId, player.name};
            const QString parkOwner = view->parkOwnerId();
            if (!parkOwner.isEmpty())
                config.parkOwnerId = parkOwner;
        }
        config.draft = m_state.draft;
        config.defaultAiRole = m_state.opportunity.aiRole();
        config.initialPage = m_state.initialPage;
        // The cast fails for a null pointer and for a live view, and the key rules out a form of
        // an earlier generation. What passes both is the form the writer is using, so it is
        // reconfigured and not replaced.
        if (auto* form = qobject_cast<TeamNextActionForm*>(m_closeView.data()); form && m_closeViewKey == key) {
            form->reconfigure(std::move(config));
            return form;
        }
        retireCloseView();
        auto* form = new TeamNextActionForm(std::move(config));
        form->setObjectName(key);
        m_closeView = form;
        m_closeViewKey = key;
        return form;
    }

    TeamCloseLiveConfig config;
    config.decision = m_state.decision();
    config.draft = m_state.draft;
    config.writerName = m_state.writerName().value_or(QString());
    config.writerPage = close ? teamCloseFieldNamed(close->page()) : std::nullopt;
    config.closed = close && close->closed();
    if (close) {
        for (const TeamCloseAck& ack : close->acks()) {
            // close has a value only when view has one, so view needs no check of its own here.
            // Acks of other members are passed over: myAcks holds this member's answers alone.
            if (ack.userId() != view->myUserId)
                continue;
            // An ack whose page name matches no known field is dropped.
            if (const std::optional<TeamCloseField> page = teamCloseFieldNamed(ack.page()))
                config.myAcks[*page] = ack.agree();
        }
    }
    // The result of ackPage() is handed back to the live view that made the call.
    config.onAck = [this](TeamCloseField page, bool agree, QString note) {
        return flow().ackPage(page, agree, std::move(note));
    };
    if (auto* live = qobject_cast<TeamCloseLiveView*>(m_closeView.data()); live && m_closeViewKey == key) {
        live->reconfigure(std::move(config));
        return live;
    }
    retireCloseView();
    auto* live = new TeamCloseLiveView(std::move(config));
    m_closeView = live;
    m_closeViewKey = key;
    return live;
}

// Builds the scrolled part of the summary from m_state, top to bottom. Sections with nothing to
// tell are left out together with their spacing, except the canvas, which then says that it is
// empty.
QWidget* TeamSummaryScreen::buildSummary()
{
    const Decision decision = m_state.decision();
    const Opportunity& opportunity = m_state.opportunity;
    const TeamCloseDraft& draft = m_state.draft;
    auto* box = new QWidget;
    auto* column = columnOf(box);

    auto* headline = new QWidget;
    headline->setObjectName(QStringLiteral("team_summary_headline"));
    auto* lines = columnOf(headline);
    for (const QString& line : {QStringLiteral("Thinking is done."), QStringLiteral("Now test it.")}) {
        auto* text = new KitText(line, TextRoles::headlineMedium());
        text->setAlignment(Qt::AlignHCenter);
        lines->addWidget(text);
    }
    // It enters once; the rebuilds that follow the session show it in place.
    if (m_headlineEntered) {
        column->addWidget(headline);
    } else {
        column->addWidget(new RevealIn(headline, std::chrono::milliseconds(0)));
        m_headlineEntered = true;
    }
    column->addSpacing(16);

    const QColor color = DecisionStyle::color(decision);
    auto* banner = new RoundedBox(ColorRoles::fixed(AppColors::withOpacity(color, 0.10)),
                                  ColorRoles::fixed(AppColors::withOpacity(color, 0.50)), 28);
    banner->setObjectName(QStringLiteral("team_summary_decision"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(20, 16, 20, 16);
    bannerRow->setSpacing(14);
    bannerRow->addWidget(new KitIcon(DecisionStyle::icon(decision), 28, ColorRoles::fixed(color)));
    auto* words = new QWidget;
    auto* wordsColumn = columnOf(words, 2);
    wordsColumn->addWidget(new KitText(QStringLiteral("DECISION"), TextRoles::labelSmall(), ColorRoles::inkMuted()));
    auto* label = keyed(new KitText(DecisionStyle::label(decision), TextRoles::titleLarge()),
                        QStringLiteral("team_summary_decision_label"));
    // Adjusts the title style and does not replace it: only the weight changes, and the other
    // values pass through.
    label->setStyleAdjust([](TextStyle style) {
        style.weight = 700;
        return style;
    });
    wordsColumn->addWidget(label);
    bannerRow->addWidget(words, 1);
    column->addWidget(banner);
    column->addSpacing(20);

    // The record needs the session's view, so the section is missing for as long as the state has
    // none.
    if (const std::optional<TeamGameView> view = m_state.view()) {
        column->addWidget(new TeamRecordSection(*view));
        column->addSpacing(20);
    }

    // The canvas.
    QList<CanvasField> filled;
    // A value of blanks alone counts as empty, since it trims to nothing. Values that stay are
    // shown as they were entered, not trimmed.
    for (const CanvasField& field : opportunity.canvasFields())
        if (!field.value.trimmed().isEmpty())
            filled << field;
    if (filled.isEmpty()) {
        auto* empty = new EmptyStateView(KitIcons::dashboard, nullptr, QStringLiteral("The canvas is empty"),
                                         QStringLiteral("Nothing was filled in during the session. You can still export "
                                                        "what you have."));
        empty->setObjectName(QStringLiteral("team_summary_canvas_empty"));
        column->addWidget(empty);
    } else {
        auto* canvas = new QWidget;
        canvas->setObjectName(QStringLiteral("team_summary_canvas"));
        auto* canvasColumn = columnOf(canvas, 12);
        for (const CanvasField& field : filled) {
            auto* item = new QWidget;
            auto* itemColumn = columnOf(item, 2);
            itemColumn->addWidget(new KitText(field.label, TextRoles::bodySmall(), ColorRoles::inkMuted()));
            itemColumn->addWidget(new KitText(field.value, TextRoles::bodyMedium()));
            canvasColumn->addWidget(item);
        }
        column->addWidget(canvas);
    }
    column->addSpacing(20);

    // The next action.
    const NextAction& action = draft.action();
    if (!action.isEmpty()) {
        column->addWidget(new SectionLabel(QStringLiteral("NEXT ACTION")));
        // The rows are worked out for the clock's time at this rebuild and do not move on by
        // themselves. copy() and exportMarkdown() take their time from the same provider.
        const qm::Clock& clock = *m_container->read(clockProvider);
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("team_summary_next_action"));
        auto* blockColumn = columnOf(block, 8);
        for (const TeamSummaryRow& row : teamSummaryRows(draft, clock.now())) {
            auto* line = new QWidget;
            line->setObjectName(row.key);
            auto* lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 0, 0, 0);
            lineRow->setSpacing(12);
            auto* name = new KitText(row.label, TextRoles::bodySmall(), ColorRoles::inkMuted());
            // One fixed width for the labels makes the values line up as a column from row to row.
            name->setFixedWidth(96);
            lineRow->addWidget(name, 0, Qt::AlignTop);
            lineRow->addWidget(keyed(new KitText(row.value, TextRoles::bodyMedium()),
                                     row.key + QStringLiteral("_value")),
                               1);
            blockColumn->addWidget(line);
        }
        column->addWidget(block);
        column->addSpacing(20);
    }

    // The prompt draft.
    const std::optional<QString> prompt = teamPromptDraft(opportunity, decision, draft);
    // For PARK and KILL the missing list stays empty, so without a prompt their whole section is
    // left out. For BUILD and TEST the section shows the prompt if there is one, and otherwise
    // what is still missing for it.
    const bool asksPrompt = decision == Decision::build || decision == Decision::test;
    const QList<PromptInput> missing = asksPrompt ? teamPromptMissing(opportunity, draft) : QList<PromptInput>();
    if (prompt || !missing.isEmpty()) {
        column->addWidget(new SectionLabel(QStringLiteral("PROMPT DRAFT")));
        if (prompt) {
            auto* boxed = new RoundedBox([](const AppPalette& p) { return p.surfaceAlt; }, {}, 12);
            boxed->setObjectName(QStringLiteral("team_summary_prompt"));
            auto* boxedColumn = columnOf(boxed);
            boxedColumn->setContentsMargins(14, 12, 14, 12);
            // Selectable, so a part of the prompt can be copied too.
            auto* text = new QLabel;
            text->setObjectName(QStringLiteral("team_summary_prompt_text"));
            // Plain text shows characters such as "<" as they were written; by default a QLabel
            // may take such text for rich text. It is set before the text for that reason.
            text->setTextFormat(Qt::PlainText);
            text->setText(*prompt);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            // The size of the small body style is scaled by 0.75 before it is set in points: a
            // size of 12 gives 9 pt.
            mono.setPointSizeF(TextRoles::bodySmall()(PaletteContext::theme(this).textTheme).size * 0.75);
            text->setFont(mono);
            // A plain QLabel takes no colour role as KitText does, so the ink colour is read from
            // the palette here and written into the style sheet.
            text->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteContext::palette(this).ink.name()));
            boxedColumn->addWidget(text);
            column->addWidget(boxed);
        } else {
            // There is at least one name to list: without a prompt, the outer condition lets only
            // a non-empty missing list through.
            QStringList names;
            for (PromptInput input : missing)
                names << promptInputName(input);
            column->addWidget(keyed(new KitText(QStringLiteral("ยังประกอบ prompt ไม่ได้ — บน canvas ยังขาด: ") +
                                                    names.join(QStringLiteral(", ")),
                                                TextRoles::bodySmall(), ColorRoles::inkMuted()),
                                    QStringLiteral("team_summary_prompt_missing")));
        }
        column->addSpacing(20);
    }

    // The outcomes belong to an opportunity by its id, so without an id the section is left out.
    if (!opportunity.id().isEmpty())
        column->addWidget(new TeamOutcomesSection(*m_container, opportunity.id()));
    return box;
}

QWidget* TeamSummaryScreen::bottomBar()
{
    // Read once, because the bar is made anew with each rebuild of the summary: a change of saving
    // or saveError arrives as a new bar, not as an update of this one.
    const bool saving = m_state.saving;
    auto* bar = new RoundedBox([](const AppPalette& p) { return p.surface; }, {}, 0);
    bar->setObjectName(QStringLiteral("team_summary_bar"));
    keepSnackBarsAbove(bar);
    auto* inner = new QWidget;
    auto* column = columnOf(inner, 8);

    const QColor ink = PaletteContext::palette(this).ink;
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* exportButton = outlinedButton(QStringLiteral("EXPORT"), [this] { exportMarkdown(); });
    exportButton->setObjectName(QStringLiteral("team_summary_export"));
    exportButton->setIcon(toQIcon(KitIcons::share, ink, 18));
    auto* copyButton = outlinedButton(QStringLiteral("COPY"), [this] { copy(); });
    copyButton->setObjectName(QStringLiteral("team_summary_copy"));
    copyButton->setIcon(toQIcon(KitIcons::contentCopy, ink, 18));
    for (KitButton* button : {exportButton, copyButton}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    column->addLayout(row);

    // While a save runs the button gets an empty callback, so that a second press cannot start
    // another save. The final button below is handled the same way.
    auto* save = outlinedButton(QStringLiteral("SAVE TO IDEAS"),
                                saving ? std::function<void()>() : std::function<void()>([this] { saveToIdeas(); }));
    save->setObjectName(QStringLiteral("team_summary_save"));
    save->setIcon(toQIcon(kBookmark, ink, 18));
    save->setFullWidth(true);
    column->addWidget(save);

    // The note and its way out exist only as long as the state holds an error; the first rebuild
    // without one drops both.
    if (const std::optional<QString>& error = m_state.saveError) {
        auto* note = new RoundedBox(ColorRoles::fixed(AppColors::withOpacity(AppColors::error(), 0.08)),
                                    ColorRoles::fixed(AppColors::withOpacity(AppColors::error(), 0.40)), 16);
        note->setObjectName(QStringLiteral("team_summary_save_error"));
        note->setAccessibleName(*error);
        note->setAccessibleDescription(QStringLiteral("live"));
        auto* noteColumn = columnOf(note, 4);
        noteColumn->setContentsMargins(14, 12, 14, 8);
        auto* noteRow = new QHBoxLayout;
        noteRow->setSpacing(8);
        noteRow->addWidget(new KitIcon(AppIcons::errorOutline, 18, ColorRoles::fixed(AppColors::error())), 0, Qt::AlignTop);
        noteRow->addWidget(keyed(new KitText(*error, TextRoles::bodySmall()),
                                 QStringLiteral("team_summary_save_error_text")),
                           1);
        noteColumn->addLayout(noteRow);
        auto* leaveButton = textButton(QStringLiteral("LEAVE WITHOUT SAVING"), [this] { leave(); });
        leaveButton->setObjectName(QStringLiteral("team_summary_leave"));
        noteColumn->addWidget(leaveButton, 0, Qt::AlignRight);
        column->addWidget(note);
    }

    // startsExperiment() changes the label alone. Both labels lead to finish(), and what finishing
    // involves is left to the flow.
    auto* done = new BusyButton(m_state.startsExperiment() ? QStringLiteral("START EXPERIMENT") : QStringLiteral("DONE"),
                                ButtonVariant::filled,
                                saving ? std::function<void()>() : std::function<void()>([this] { finish(); }));
    done->setObjectName(QStringLiteral("team_summary_done"));
    done->setBusy(saving);
    column->addWidget(done);

    auto* outer = columnOf(bar);
    auto* line = new RoundedBox([](const AppPalette& p) { return p.border; }, {}, 0);
    line->setFixedHeight(1);
    outer->addWidget(line);
    auto* padded = new QWidget;
    auto* paddedColumn = columnOf(padded);
    paddedColumn->setContentsMargins(16, 12, 16, 12);
    // The bar's surface and its border line run across the window, while the buttons keep to the
    // 720 that the list above uses.
    paddedColumn->addWidget(new MaxWidthBox(inner, 720));
    outer->addWidget(padded);
    return bar;
}

// --- The summary's actions ---------------------------------------------------------

void TeamSummaryScreen::copy()
{
    // The text is made from the state of the last render when the button is pressed, not from the
    // widgets on the page. exportMarkdown() passes the same parts, so both give the same document
    // for the same state and time.
    Clipboard::setText(TeamSummaryFlow::markdown(m_state.opportunity, m_state.decision(), m_state.draft, m_state.view(),
                                                 m_container->read(clockProvider)->now()));
    hideCurrentSnackBar(this);
    showSnackBar(this, QStringLiteral("Copied to clipboard"));
}

void TeamSummaryScreen::exportMarkdown()
{
    // The coroutine takes the screen as a parameter and captures nothing. Parameters are kept in
    // the coroutine's frame, whereas captures would belong to the lambda object, which is gone
    // once this statement ends. The returned task is dropped; a QCoro task starts at once and runs
    // on without it.
    [](QPointer<TeamSummaryScreen> self) -> QCoro::Task<> {
        const std::shared_ptr<ShareService> service = self->m_container->read(shareServiceProvider);
        // Made before the await: a braced temporary inside a co_await is
        // destroyed twice by this compiler.
        ShareRequest request;
        // This runs before the first co_await, still within the button's call, so self is used
        // without a check. The reference is not touched after the wait, when the screen may be
        // gone.
        const TeamSummaryState& shown = self->m_state;
        request.text = TeamSummaryFlow::markdown(shown.opportunity, shown.decision(), shown.draft, shown.view(),
                                                 self->m_container->read(clockProvider)->now());
        request.subject = QStringLiteral("AI Opportunity");
        request.anchor = shareAnchorOf(self);
        bool shared = false;
        try {
            // Any outcome but unavailable counts as shared, so the clipboard is left alone in
            // those cases.
            shared = co_await service->share(std::move(request)) != ShareOutcome::unavailable;
            if (!shared)
                qDebug().noquote() << "share failed: no share sheet on this desktop";
        } catch (...) {
            // Nobody awaits this task, so an error is logged here and then treated like an
            // unavailable share: shared stays false and the copy below follows.
            qDebug().noquote() << "share failed:" << qm::errorText(std::current_exception());
        }
        // A share that did not come about falls back to copy(), which shows its own notice, but
        // only if the screen outlived the wait.
        if (shared || !self)
            co_return;
        self->copy();
    }(this);
}

void TeamSummaryScreen::saveToIdeas()
{
    // Takes the screen as a parameter for the same reason as in exportMarkdown(): the frame
    // outlives the lambda, and after the wait self tells whether the screen is still there.
    [](QPointer<TeamSummaryScreen> self) -> QCoro::Task<> {
        const bool saved = co_await self->flow().saveToIdeas();
        if (!self)
            co_return;
        // Clears an earlier notice first, so that a "Could not save" from the last try does not
        // stand beside the new result.
        hideCurrentSnackBar(self);
        if (!saved) {
            showSnackBar(self, QStringLiteral("Could not save. Try again."));
            co_return;
        }
        SnackBarSpec spec;
        spec.text = QStringLiteral("Saved to Ideas");
        spec.actionLabel = QStringLiteral("VIEW");
        // The snack bar keeps its own copy of the QPointer, since its button can be pressed long
        // after this coroutine has ended; the screen is therefore checked again at the press.
        spec.onAction = [self] {
            if (self)
                AppNavigation::goIdeas(self);
        };
        // Stays until dismissed or its action is used, clear of the buttons.
        spec.duration = std::chrono::hours(24 * 365);
        showSnackBar(self, std::move(spec));
    }(this);
}

} // namespace qm
