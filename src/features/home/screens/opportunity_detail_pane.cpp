/*
 * Draws one idea from its id and keeps it current: render() watches the idea, then its session,
 * next action and insights, builds a new body and swaps it in. Those later providers are watched
 * only once the idea is there, so the error, loading and missing states ask for nothing more. The
 * same pass builds m_markdown, which copy() and share() hand on later, so what leaves the pane
 * matches what was last drawn. A session the device does not hold is looked up on the team server
 * before it is called gone.
 */
#include "features/home/screens/opportunity_detail_pane.h"

#include "core/widgets/divider.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_labels.h"
#include "features/home/screens/home_page.h"
#include "features/home/widgets/decision_chip.h"
#include "features/home/widgets/home_card.h"
#include "features/summary/idea_title.h"
#include "features/summary/markdown_export.h"
#include "features/summary/summary_providers.h"
#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QCoroTask>
#include <QDebug>
#include <QPainter>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kSearchOff{0xea76};

// An idea saved from a team summary keeps the team session's id: that
// session lives on the team server, not in this device's store. None when
// it is gone, not this member's to see, or the server cannot be reached.
const qm::FutureProviderFamily<std::optional<GameSession>, QString> teamSessionOfIdeaProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<std::optional<GameSession>> {
        // Watched before the first suspension, so a change of repository runs the lookup again.
        // The shared pointer stays in the coroutine frame and keeps the repository alive until
        // byId answers.
        const std::shared_ptr<TeamSessionRepository> sessions = ref.watch(teamSessionRepositoryProvider);
        // A failed lookup ends as an empty value and not as a provider error, so the pane shows
        // its plain line about the session instead of an error view.
        try {
            co_return co_await sessions->byId(sessionId);
        } catch (...) {
            qDebug().noquote() << "team session of an idea failed:" << qm::errorText(std::current_exception());
            co_return std::nullopt;
        }
    },
    {.name = "teamSessionOfIdeaProvider", .autoDispose = true});

// A 1-pixel line in the palette's border colour.
QWidget* divider()
{
    auto* line = new Divider;
    line->setObjectName(QStringLiteral("detail_divider"));
    return line;
}

// The fixed label width makes the values of stacked rows line up: with 96 for the label and a gap
// of 12, every value starts at 108. The bottom margin of 8 is the gap to the next row, so callers
// add no spacing of their own.
QWidget* keyValue(const QString& key, const QString& label, const QString& value)
{
    auto* row = new QWidget;
    row->setObjectName(key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(12);
    auto* name = new KitText(label, TextRoles::labelMedium(), ColorRoles::inkMuted());
    name->setFixedWidth(96);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(new KitText(value, TextRoles::bodyMedium()), 1);
    return row;
}

} // namespace

// The column is laid before renderNow(), because render() ends by putting its body into this
// widget.
OpportunityDetailPane::OpportunityDetailPane(qm::ProviderContainer& container, QString opportunityId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_id(std::move(opportunityId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("opportunity_detail"));
    columnOf(this);
    m_ref.renderNow();
}

OpportunityDetailPane::~OpportunityDetailPane() = default;

// Runs again whenever a watched value changes and builds the whole body anew. Each branch must set
// next, since the swap at the end is shared by them all.
void OpportunityDetailPane::render(qm::WidgetRef& ref)
{
    QWidget* next = nullptr;
    const auto found = ref.watch(opportunityByIdProvider(m_id));
    // The error is tested before the data, so a value that carries both would show the error view.
    if (found.hasError()) {
        auto* error = new ErrorStateView(QStringLiteral("Could not load this idea"), found.error(),
                                         [this] { invalidateSessionData(*m_container); });
        error->setObjectName(QStringLiteral("detail_error"));
        next = centred(error);
        // Without this, markdown() would still return the text of an idea that is no longer on
        // screen.
        m_markdown.clear();
    } else if (!found.hasData()) {
        auto* spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("detail_loading"));
        // Here the lookup has answered and the answer is an empty optional: there is no such idea.
        // That differs from the branch above, where no answer has come yet.
        next = centred(spinner);
    } else if (!found.value()) {
        auto* empty = new EmptyStateView(kSearchOff, nullptr, QStringLiteral("This idea no longer exists"),
                                         QStringLiteral("It may have been deleted."), QStringLiteral("BACK TO IDEAS"),
                                         AppNavigation::goIdeasAction(this));
        empty->setObjectName(QStringLiteral("detail_missing"));
        next = centred(empty);
        m_markdown.clear();
    } else {
        // This reference is meant for the current call only. The navigation handlers below run
        // after render() has returned, so they capture a copy of sessionId and never the idea.
        const Opportunity& idea = *found.value();
        const QString sessionId = idea.sessionId();
        const auto sessionValue = ref.watch(sessionByIdProvider(sessionId));
        // Two levels are folded into one: a null pointer means no value has arrived, an empty
        // optional means the store has no such session. Both give an empty session here, and
        // sessionValue is asked again further down where the difference counts.
        const std::optional<SoloSession> session =
            sessionValue.valueOrNull() ? *sessionValue.valueOrNull() : std::optional<SoloSession>();
        const auto actionValue = ref.watch(nextActionProvider(sessionId));
        // A default NextAction stands in while the real one is loading or has failed, so the idea
        // is shown without waiting for it. The watch brings a new render when it arrives, and the
        // insights below work the same way.
        const NextAction action = actionValue.valueOrNull() ? *actionValue.valueOrNull() : NextAction();
        const auto insightsValue = ref.watch(insightsForSessionProvider(sessionId));
        const QList<Insight> insights = insightsValue.valueOrNull() ? *insightsValue.valueOrNull() : QList<Insight>();
        // Read and not watched: the clock is only needed for the dates of this pass and must not
        // cause redraws.
        const qm::Clock& clock = *ref.read(clockProvider);
        // Built from the same values as the widgets below, on every pass, so late insights or a
        // late session also reach the text that COPY and SHARE use.
        m_markdown = buildOpportunityMarkdown(action, idea, clock.now(), {insights, session});

        auto* list = new StepColumn(720, StepColumn::defaultInsets(), 0);
        list->setObjectName(QStringLiteral("detail_list"));
        auto* title = new KitText(ideaTitle(idea, action, QStringLiteral("Untitled opportunity")),
                                  TextRoles::headlineSmall());
        title->setObjectName(QStringLiteral("detail_title"));
        list->addWidget(new RevealIn(title));
        list->addSpacing(12);

        auto* chipRow = new QWidget;
        auto* chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(12);
        chips->addWidget(new DecisionChip(idea.decision()));
        // With five fields filled this reads "5 / 12 fields". The total is written out and not
        // counted from canvasFields(), so the two have to be kept in step.
        auto* filled = new KitText(QString::number(idea.filledCount()) + QStringLiteral(" / 12 fields"),
                                   TextRoles::labelMedium(), ColorRoles::inkMuted());
        filled->setObjectName(QStringLiteral("detail_filled"));
        chips->addWidget(filled, 1, Qt::AlignVCenter);
        list->addWidget(chipRow);
        list->addSpacing(20);

        bool anyField = false;
        // Only filled fields get a block. Trimming is for the test alone: a value of two spaces is
        // skipped, while a value with text is shown with its spacing and line breaks as stored.
        for (const CanvasField& field : idea.canvasFields()) {
            if (field.value.trimmed().isEmpty())
                continue;
            anyField = true;
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("detail_field_") + field.key);
            auto* column = columnOf(block, 4);
            column->addWidget(new KitText(field.label, TextRoles::labelSmall(), ColorRoles::inkMuted()));
            column->addWidget(new KitText(field.value, TextRoles::bodyLarge()));
            list->addWidget(block);
            list->addSpacing(16);
        }
        // Reached with an empty field list as well as with one whose values are all blank. The
        // edit button further down is the way to fill it in.
        if (!anyField) {
            auto* empty = new EmptyStateView(KitIcons::dashboard, nullptr, QStringLiteral("The canvas is empty"),
                                             QStringLiteral("Open the session to fill it in."));
            empty->setObjectName(QStringLiteral("detail_canvas_empty"));
            list->addWidget(empty);
        }

        if (!action.isEmpty()) {
            list->addWidget(divider());
            list->addSpacing(16);
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("detail_next_action"));
            auto* column = columnOf(block);
            column->addWidget(new SectionLabel(QStringLiteral("Next action")));
            // Drops blank values, so a next action with just an owner gives a single row. Unlike
            // the canvas fields, the value is shown trimmed.
            const auto add = [column](const char* key, const QString& label, const QString& value) {
                if (!value.trimmed().isEmpty())
                    column->addWidget(keyValue(QString::fromLatin1(key), label, value.trimmed()));
            };
            add("detail_experiment", QStringLiteral("Experiment"), action.experiment());
            add("detail_owner", QStringLiteral("Owner"), action.owner());
            // The due date is optional and has to be tested before it is dereferenced; the blank
            // test inside add would come too late.
            if (action.dueDate())
                add("detail_due", QStringLiteral("Due"), formatDate(*action.dueDate(), clock));
            add("detail_metric", QStringLiteral("Metric"), action.metric());
            add("detail_notes", QStringLiteral("Notes"), action.notes());
            list->addWidget(block);
            list->addSpacing(8);
        }

        list->addWidget(divider());
        list->addSpacing(16);
        list->addWidget(new SectionLabel(QStringLiteral("From this session")));
        std::optional<GameSession> teamSession;
        // The team server is asked only after the device's store has answered that it has no such
        // session. While that answer is pending or has failed, hasData() or the empty session
        // alone would not tell, so both are tested.
        if (!session && sessionValue.hasData()) {
            const auto teamValue = ref.watch(teamSessionOfIdeaProvider(sessionId));
            if (teamValue.valueOrNull())
                teamSession = *teamValue.valueOrNull();
        }
        if (teamSession) {
            // A QPointer becomes null when the pane is destroyed, so a press handled after that
            // does nothing instead of navigating from a dead widget.
            QPointer<QWidget> guard(this);
            auto* card = new HomeCard(HomeIcons::group, QStringLiteral("Team session"), teamSession->problem(),
                                      [guard, sessionId] {
                                          if (guard)
                                              AppNavigation::goTeamSummary(guard, sessionId);
                                      });
            card->setObjectName(QStringLiteral("detail_team_session"));
            list->addWidget(card);
        } else if (!session) {
            auto* gone = new KitText(QStringLiteral("The original session is no longer available."),
                                     TextRoles::bodyMedium(), ColorRoles::inkMuted());
            gone->setObjectName(QStringLiteral("detail_session_gone"));
            list->addWidget(gone);
        } else {
            // Decides both the glyph and where the card leads: a completed session opens its
            // summary, any other status goes back to play. The handler keeps this value, and a
            // changed session brings a new render with a new handler.
            const bool completed = session->status() == SessionStatus::completed;
            QPointer<QWidget> guard(this);
            auto* card = new HomeCard(completed ? HomeIcons::checkCircle : HomeIcons::moreHoriz,
                                      homeModeLabel(session->mode()),
                                      QString::number(session->cardCount()) + QStringLiteral(" cards · ") +
                                          formatDateTime(session->startedAt()),
                                      [guard, sessionId, completed] {
                                          if (!guard)
                                              return;
                                          if (completed)
                                              AppNavigation::goSummary(guard, sessionId);
                                          else
                                              AppNavigation::goPlay(guard, sessionId);
                                      });
            card->setObjectName(QStringLiteral("detail_session"));
            list->addWidget(card);
        }
        list->addSpacing(24);

        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // The handler reads m_markdown at the time of the press, not a copy made here. Both
        // buttons have stretch 1, so they share the row's width equally.
        auto* copyButton = outlinedButton(QStringLiteral("COPY"), [this] { copy(); });
        copyButton->setObjectName(QStringLiteral("detail_copy"));
        copyButton->setGlyph(KitIcons::contentCopy);
        copyButton->setFullWidth(true);
        auto* shareButton = filledButton(QStringLiteral("SHARE"), [this] { share(); });
        shareButton->setObjectName(QStringLiteral("detail_share"));
        shareButton->setGlyph(KitIcons::share);
        row->addWidget(copyButton, 1);
        row->addWidget(shareButton, 1);
        list->addWidget(buttons);
        list->addSpacing(12);

        if (idea.decision() == Decision::build || idea.decision() == Decision::test) {
            QPointer<QWidget> guard(this);
            auto* canvas = outlinedButton(QStringLiteral("AI OPPORTUNITY CANVAS"), [guard, sessionId] {
                if (guard)
                    AppNavigation::pushOpportunityCanvas(guard, sessionId);
            });
            canvas->setObjectName(QStringLiteral("open_opportunity_canvas"));
            canvas->setGlyph(KitIcons::dashboard);
            canvas->setFullWidth(true);
            list->addWidget(canvas);
            list->addSpacing(12);
        }
        QPointer<QWidget> guard(this);
        auto* edit = outlinedButton(QStringLiteral("EDIT THE CANVAS"), [guard, sessionId] {
            if (guard)
                AppNavigation::goCanvas(guard, sessionId);
        });
        edit->setObjectName(QStringLiteral("detail_edit_canvas"));
        edit->setFullWidth(true);
        list->addWidget(edit);
        // Takes up the spare height, so a short idea stays at the top of a tall pane.
        list->addStretch(1);
        next = list;
    }

    // The new body is complete before the old one is replaced, so no half-built state is put into
    // the pane.
    m_body = next;
    replaceChild(this, m_body);
}

void OpportunityDetailPane::copy()
{
    // Uses the text of the last render and does not ask the providers again. The current message
    // is hidden first so that a second press shows its own.
    Clipboard::setText(m_markdown);
    hideCurrentSnackBar(this);
    showSnackBar(this, kCopied);
}

void OpportunityDetailPane::share()
{
    // The coroutine takes the pane as a parameter because parameters are kept in its frame; a
    // capture would live in the temporary lambda and be gone after the first suspension. QCoro
    // starts a task at once, so everything up to the await runs while the pane still exists.
    [](QPointer<OpportunityDetailPane> self) -> QCoro::Task<> {
        // Copied before the await, so a render or the end of the pane during sharing cannot change
        // what the fallback puts on the clipboard.
        const QString text = self->m_markdown;
        const std::shared_ptr<ShareService> service = self->m_container->read(shareServiceProvider);
        // Starting from unavailable means that a share that throws takes the same clipboard
        // fallback as one that reports it cannot share.
        ShareOutcome outcome = ShareOutcome::unavailable;
        // Made before the await: a braced temporary inside a co_await is
        // destroyed twice by this compiler.
        ShareRequest request;
        request.text = text;
        request.subject = QStringLiteral("AI Opportunity");
        request.anchor = shareAnchorOf(self);
        try {
            outcome = co_await service->share(std::move(request));
        } catch (...) {
            qDebug().noquote() << "share opportunity failed:" << qm::errorText(std::current_exception());
        }
        // Any other outcome ends here without a message or a clipboard change.
        if (outcome != ShareOutcome::unavailable)
            co_return;
        // The clipboard does not need the pane, so the text is copied even if the user has left
        // meanwhile. Only the message below needs a living widget to show it on.
        Clipboard::setText(text);
        if (!self)
            co_return;
        hideCurrentSnackBar(self);
        showSnackBar(self, kShareFallback);
    }(this);
}

} // namespace qm
