/*
 * Draws one card's insight vote from two watched providers, the card session and the team game
 * state, and gives each render a single body in a keyed slot. The card session yields the session
 * id, which opens the second watch and leads to the actions that talk to the server. A member's
 * tap goes to the local ballot and a new render; casting sends the chosen answer, and the watched
 * state then shows the vote as counted. The results replace the ballot only when the watched phase
 * has passed voting. The host's buttons ask for pins and phase changes through the same actions,
 * so they do nothing before the session id is known.
 */
#include "features/multiplayer/screens/vote_screen.h"

#include "core/layout/responsive_columns.h"
#include "core/motion/reveal_in.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_page.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyed_slot.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/screens/ballot.h"
#include "features/multiplayer/screens/ballot_choice_view.h"
#include "features/multiplayer/screens/ballot_option.h"
#include "features/multiplayer/screens/ballot_waiting_view.h"
#include "features/multiplayer/screens/tap_frame.h"
#include "features/multiplayer/screens/team_screen_frame.h"
#include "features/multiplayer/widgets/dissent_section.h"
#include "features/multiplayer/widgets/host_controls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>
#include <optional>

namespace qm {

namespace {

// The frame, the ballot, the waiting view and the results with their bottom bar share this limit,
// so their edges line up on a wide window.
constexpr qreal kVoteMaxWidth = 1200;

using namespace std::chrono_literals;

// The result rows enter one after another, the devil's advocate's card after
// the first four.
constexpr std::chrono::milliseconds kResultStagger{80};
// With 80 ms between rows this comes to 320 ms: the first four rows start at 0, 80, 160 and 240
// ms, and the card starts at 320 ms whatever the number of rows.
constexpr std::chrono::milliseconds kResultsEntrance{kResultStagger * 4};

constexpr AppIcon kBallot{0xe175};
constexpr AppIcon kSplit{0xe0b6};
constexpr AppIcon kRadioOn{0xe837};
constexpr AppIcon kRadioOff{0xe836};

// Only exactly one is singular, so an answer nobody chose reads "0 votes".
QString votesWord(int votes)
{
    return votes == 1 ? QStringLiteral("vote") : QStringLiteral("votes");
}

// The gap is part of the returned widget, so it travels with the child into a grid cell or an
// entrance animation. The box has no parent yet: the caller must put it in a layout, which then
// owns it.
QWidget* spacedAbove(QWidget* child, int space)
{
    auto* box = new QWidget;
    auto* column = columnOf(box);
    column->addSpacing(space);
    column->addWidget(child);
    return box;
}

// The devil's advocate's section in a slot of its own, kept (with what the
// devil's advocate typed) across renders. Under the results it enters after
// them, so that the focus a member is given lands on the results first.
class DissentSlot : public QWidget {
public:
    // Without an entrance the section appears at once, as on the ballot; with one it is wrapped in
    // a RevealIn that waits that long.
    explicit DissentSlot(std::optional<std::chrono::milliseconds> entrance = std::nullopt) : m_entrance(entrance)
    {
        columnOf(this);
    }

    // The first call with a view builds the section, and later calls only hand it the new view. A
    // null view hides the section instead of deleting it, so typed text is still there when a view
    // comes back. The space above counts only on the call that builds.
    void refresh(qm::ProviderContainer& container, const TeamGameView* view, int spaceAbove)
    {
        if (!view) {
            if (m_section)
                m_section->hide();
            return;
        }
        if (m_section) {
            m_section->setView(*view);
            m_section->show();
            return;
        }
        // The actions are read once, for the session of this first view. Later views reach the
        // section through setView alone, so one slot must stay with one session.
        m_section = new DissentSection(*view, container.read(teamGameActionsProvider(view->sessionId)));
        QWidget* spaced = spacedAbove(m_section, spaceAbove);
        layout()->addWidget(m_entrance ? new RevealIn(spaced, *m_entrance) : spaced);
    }

private:
    std::optional<std::chrono::milliseconds> m_entrance;
    // Owned by the widget tree. It turns null if the section is destroyed, and the next refresh
    // with a view then builds another.
    QPointer<DissentSection> m_section;
};

// Builds one answer of the ballot. The frame goes from a 1-wide border to a 2-wide ink one when
// chosen. The label for a member's own answer reads "Ann (you): Ship it", while the visible name
// line reads "ANN (YOU)".
BallotOption* insightOption(const TeamAnswer& answer, const QString& name, bool own, std::function<void()> onChoose)
{
    auto* option = new BallotOption(FrameLook{ColorRoles::surface(), ColorRoles::border(), 1},
                                    FrameLook{ColorRoles::surface(), ColorRoles::ink(), 2},
                                    name + (own ? QStringLiteral(" (you): ") : QStringLiteral(": ")) + answer.content(),
                                    std::move(onChoose));
    option->setObjectName(QStringLiteral("vote_option_") + answer.id());
    auto* row = new QHBoxLayout(option);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* on = new KitIcon(kRadioOn, 20, ColorRoles::ink());
    auto* off = new KitIcon(kRadioOff, 20, ColorRoles::inkMuted());
    row->addWidget(on, 0, Qt::AlignTop);
    row->addWidget(off, 0, Qt::AlignTop);
    // Both radio marks sit side by side in the row, so the option needs to know them to match them
    // to its state. ChoiceView::refresh drives that state through setState.
    option->setMarks(on, off);
    auto* texts = new QWidget;
    auto* column = columnOf(texts, 4);
    column->addWidget(TeamParts::text(name.toUpper() + (own ? QStringLiteral(" (YOU)") : QString()),
                                      TextRoles::labelSmall(), ColorRoles::inkMuted()));
    column->addWidget(TeamParts::text(answer.content(), TextRoles::bodyMedium(), ColorRoles::ink()));
    row->addWidget(texts, 1);
    return option;
}

// Builds one answer with its tally. The frame gets an empty handler because nothing happens on a
// press. A leading answer has the heavier ink border and "TEAM PICK" where the others have the
// word for their votes.
QWidget* resultRow(const TeamAnswer& answer, const QString& name, int votes, bool leader, bool pinned)
{
    auto* frame = new TapFrame(ColorRoles::surface(), leader ? ColorRoles::ink() : ColorRoles::border(), leader ? 2 : 1, {});
    frame->setObjectName(QStringLiteral("vote_result_") + answer.id());
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* texts = new QWidget;
    auto* column = columnOf(texts, 4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    KitText* nameText = TeamParts::text(name.toUpper(), TextRoles::labelSmall(), ColorRoles::inkMuted());
    nameText->setSingleLine(true);
    nameRow->addWidget(nameText);
    if (pinned) {
        auto* pin = new KitIcon(KitIcons::pushPin, 14, ColorRoles::inkMuted());
        pin->setObjectName(QStringLiteral("vote_result_pinned"));
        nameRow->addWidget(pin);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    column->addWidget(TeamParts::text(answer.content(), TextRoles::bodyMedium(), ColorRoles::ink()));
    row->addWidget(texts, 1);
    auto* numbers = new QWidget;
    auto* numberColumn = columnOf(numbers, 0);
    auto* count = TeamParts::keyedText(QStringLiteral("vote_result_count"), QString::number(votes),
                                       TextRoles::titleLarge(), ColorRoles::ink());
    count->setStyleAdjust([](TextStyle s) { return s.withWeight(700); });
    count->setAlignment(Qt::AlignRight | Qt::AlignTop);
    numberColumn->addWidget(count);
    auto* word = TeamParts::keyedText(QStringLiteral("vote_result_word"),
                                      leader ? QStringLiteral("TEAM PICK") : votesWord(votes), TextRoles::labelSmall(),
                                      ColorRoles::inkMuted());
    word->setAlignment(Qt::AlignRight | Qt::AlignTop);
    numberColumn->addWidget(word);
    row->addWidget(numbers, 0, Qt::AlignTop);
    // An answer that ends its own sentence is not given a second full stop.
    const QString content = answer.content().trimmed();
    // The text is trimmed first, so a trailing space cannot hide its end mark. "Ship it" becomes
    // "Ann: Ship it. 3 votes." and "Ship it!" becomes "Ann: Ship it! 3 votes."; a leader adds "
    // Team pick." The label always names the votes, which the visible word of a leader leaves out.
    const bool ended = content.endsWith(QLatin1Char('.')) || content.endsWith(QLatin1Char('!')) ||
                       content.endsWith(QLatin1Char('?')) || content.endsWith(QChar(0x2026));
    QString label = name + QStringLiteral(": ") + content + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) +
                    QString::number(votes) + QStringLiteral(" ") + votesWord(votes) + QStringLiteral(".");
    if (leader)
        label += QStringLiteral(" Team pick.");
    // A Tab stop of its own: a member has nothing to press here, and the
    // results are what the focus should read.
    Accessibility::makeSingleNode(frame, QAccessible::ListItem, label);
    frame->setFocusPolicy(Qt::TabFocus);
    return frame;
}

} // namespace

// ------------------------------------------------------------- choice

class VoteScreen::ChoiceView : public BallotChoiceView {
public:
    explicit ChoiceView(VoteScreen* screen)
        : BallotChoiceView(QStringLiteral("vote_choice"), QStringLiteral("Which insight matters most?"),
                           QStringLiteral("One vote each. Nobody sees who voted for what."), QStringLiteral("CAST VOTE"),
                           QStringLiteral("vote_submit"), kVoteMaxWidth)
        , m_screen(screen)
    {
        // Made once here, outside the options slot, so that a rebuild of the options leaves the
        // devil's advocate's text alone. The builder on the next line returns this same widget, so
        // it has to exist before present is called.
        m_dissent = new DissentSlot;
        above()->present(QStringLiteral("dissent"), [this] { return m_dissent; });
    }

    // Works in two layers. The option widgets are rebuilt only when the answers or names change;
    // the choice and the sending state are applied to the existing widgets on every call. A tap
    // therefore restyles the options without replacing the one that has the focus.
    void refresh(qm::ProviderContainer& container, const QList<TeamAnswer>& answers, const TeamGameView& view,
                 const std::optional<QString>& chosen, bool sending)
    {
        m_dissent->refresh(container, &view, 16);
        // The key must hold everything the builder draws from. The member's own id is in it
        // because it decides which option says "(you)", and the resolved name because it can
        // change while the answer stays the same.
        QStringList parts{view.myUserId};
        for (const TeamAnswer& answer : answers)
            parts << answer.id() << answer.userId() << answer.content() << view.nameFor(answer.userId());
        QPointer<VoteScreen> self(m_screen);
        // The builder captures by reference, so it may only run during this call. The click
        // handlers inside it outlive the call and therefore copy the guarded screen pointer and
        // the id.
        options()->present(KeyedSlot::keyOf(parts), [&] {
            // The old entries point at options that are being replaced. Emptying the list also
            // makes the check for the first option below work on a rebuild.
            m_options.clear();
            std::vector<QWidget*> cells;
            for (const TeamAnswer& answer : answers) {
                const QString id = answer.id();
                BallotOption* option = insightOption(answer, view.nameFor(answer.userId()),
                                                     answer.userId() == view.myUserId, [self, id] {
                                                         if (self)
                                                             self->choose(id);
                                                     });
                // The page starts at the choice, the devil's advocate's note
                // above it a Shift+Tab away.
                if (m_options.empty())
                    KeyboardSupport::markStart(option);
                m_options.emplace_back(id, option);
                cells.push_back(spacedAbove(option, 12));
            }
            return new ResponsiveColumns(std::move(cells), 2, 320, 16);
        });
        // Before any choice the optional is empty and equals no id, so no option is marked. While
        // a vote is being sent the second argument is false for every option.
        for (const auto& [id, option] : m_options) {
            if (option)
                option->setState(chosen == id, !sending);
        }
        // The first flag tells whether there is a choice to cast. The handler goes through the
        // guarded pointer, since the button may outlive the screen's interest in it.
        setSending(chosen.has_value(), sending, [self] {
            if (self)
                self->submit();
        });
    }

private:
    VoteScreen* m_screen;
    DissentSlot* m_dissent;
    // The ids stay beside the widgets so that a new choice can be matched without a rebuild. The
    // widget tree owns the options.
    std::vector<std::pair<QString, QPointer<BallotOption>>> m_options;
};

// ------------------------------------------------------------- results

class VoteScreen::ResultsView : public QWidget {
public:
    // Lays out a fixed skeleton whose slots are filled by refresh. Title, rows and bar each have a
    // key of their own, so a change in one leaves the others, and the focus in them, in place. The
    // bar sits outside the list and stays below it.
    explicit ResultsView(VoteScreen* screen) : m_screen(screen)
    {
        setObjectName(QStringLiteral("vote_results"));
        auto* column = columnOf(this);
        auto* list = new StepColumn(kVoteMaxWidth, QMarginsF(16, 16, 16, 16), 0);
        m_title = new KeyedSlot;
        list->addWidget(m_title);
        list->addSpacing(12);
        list->addWidget(new PrincipleNote(
            QStringLiteral("โหวตนับให้ไอเดีย ไม่ได้จัดอันดับคน — ทีมกล้าเสนอเมื่อไม่มีใครแพ้ (psychological safety)")));
        list->addSpacing(24);
        m_rows = new KeyedSlot;
        list->addWidget(m_rows);
        m_dissent = new DissentSlot(kResultsEntrance);
        list->addWidget(m_dissent);
        list->addSpacing(32);
        list->addStretch(1);
        column->addWidget(list, 1);
        m_bar = new KeyedSlot;
        column->addWidget(m_bar);
    }

    // Must be called on every render that shows the results, since the constructor leaves the
    // slots empty.
    void refresh(qm::ProviderContainer& container, const QList<TeamAnswer>& answers, const TeamGameView& view)
    {
        const QStringList leaders = view.insightLeaders;
        const bool tie = leaders.size() > 1;
        // The number of leaders is the whole key because the title uses nothing else. One leader
        // gives "The team picked"; three give "It's a tie" and a notice that says "3 insights
        // tied."
        m_title->present(KeyedSlot::keyOf({QString::number(leaders.size())}), [tie, leaders] {
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(TeamParts::keyedText(QStringLiteral("vote_results_title"),
                                                   tie ? QStringLiteral("It's a tie") : QStringLiteral("The team picked"),
                                                   TextRoles::headlineSmall(), ColorRoles::ink(), true));
            if (tie) {
                column->addSpacing(12);
                const QString text = QString::number(leaders.size()) + QStringLiteral(" insights tied. The team keeps all of them.");
                auto* content = new QWidget;
                auto* row = new QHBoxLayout(content);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(8);
                row->addWidget(new KitIcon(kSplit, 18, ColorRoles::ink()), 0, Qt::AlignTop);
                row->addWidget(TeamParts::text(text, TextRoles::bodySmall(), ColorRoles::ink()), 1);
                QWidget* notice =
                    TeamParts::tintedNotice(QStringLiteral("vote_tie_notice"), AppColors::warning(), content, text);
                Accessibility::setLiveRegion(notice);
                column->addWidget(notice);
            }
            return box;
        });
        // The key lists, for each answer, its text, name, votes, lead and pin, so a pin that lands
        // while the results are open rebuilds the rows and shows its icon.
        QStringList parts;
        for (const TeamAnswer& answer : answers) {
            // An answer without an entry in the counts has no votes and is shown with 0. The row
            // builder below repeats this lookup and has to agree with the key.
            const auto found = view.insightCounts.find(answer.id());
            parts << answer.id() << answer.content() << view.nameFor(answer.userId())
                  << QString::number(found == view.insightCounts.end() ? 0 : found->second)
                  << QString::number(leaders.contains(answer.id())) << QString::number(view.pinnedAnswerIds.contains(answer.id()));
        }
        const bool host = view.isHost();
        // The host flag belongs in the key because it decides whether the first row is marked as
        // the starting point. If the host changes, the rows are built again with the right mark.
        parts << QString::number(host);
        m_rows->present(KeyedSlot::keyOf(parts), [&] {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("vote_result_rows"));
            Accessibility::setRole(box, QAccessible::List);
            box->setAccessibleName(tie ? QStringLiteral("It's a tie") : QStringLiteral("The team picked"));
            auto* column = columnOf(box, 12);
            for (int i = 0; i < answers.size(); ++i) {
                const TeamAnswer& answer = answers[i];
                const auto found = view.insightCounts.find(answer.id());
                QWidget* row = resultRow(answer, view.nameFor(answer.userId()),
                                         found == view.insightCounts.end() ? 0 : found->second,
                                         leaders.contains(answer.id()), view.pinnedAnswerIds.contains(answer.id()));
                // A member starts on the results (they show one by one, after
                // the devil's advocate's card below them is in place).
                if (i == 0 && !host)
                    KeyboardSupport::markStart(row);
                // Row i waits i times 80 ms, so the third row starts after 160 ms. All rows are in
                // the layout from the start, in answer order and not sorted by votes.
                column->addWidget(new RevealIn(row, kResultStagger * i));
            }
            return box;
        });
        // Here the section shows only if the view carries a dissent; a null view hides it. The
        // ballot passes its view unconditionally.
        m_dissent->refresh(container, view.dissent ? &view : nullptr, 12);
        QPointer<VoteScreen> self(m_screen);
        // The ids of the leaders are in the key, not just their number, because the pin handler
        // keeps its own copy of the list. If the lead passed from one answer to another under an
        // unchanged key, the button would pin the old one.
        m_bar->present(KeyedSlot::keyOf({QString::number(host), leaders.join(QLatin1Char(','))}), [self, host, leaders] {
            auto* content = new QWidget;
            auto* column = columnOf(content, 8);
            if (!host) {
                column->addWidget(TeamParts::text(QStringLiteral("Waiting for the host to pin the insight."),
                                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
                return TeamParts::bottomBar(content, kVoteMaxWidth);
            }
            // Without leaders there is nothing to pin and the button gets an empty handler;
            // skipping to the canvas remains the host's way on.
            auto* pin = filledButton(leaders.size() > 1 ? QStringLiteral("PIN BOTH INSIGHTS") : QStringLiteral("PIN INSIGHT"),
                                     leaders.isEmpty() ? std::function<void()>() : std::function<void()>([self, leaders] {
                                         if (self)
                                             self->pin(leaders);
                                     }));
            pin->setObjectName(QStringLiteral("vote_pin_insight"));
            pin->setFullWidth(true);
            // The host starts at the step that moves the team on; the rows
            // above it are a Shift+Tab away.
            KeyboardSupport::markStart(pin);
            column->addWidget(pin);
            auto* skip = textButton(QStringLiteral("SKIP TO CANVAS"), [self] {
                if (self)
                    self->toCanvas();
            });
            skip->setObjectName(QStringLiteral("vote_skip_to_canvas"));
            column->addWidget(skip, 0, Qt::AlignHCenter);
            return TeamParts::bottomBar(content, kVoteMaxWidth);
        });
    }

private:
    VoteScreen* m_screen;
    KeyedSlot* m_title;
    KeyedSlot* m_rows;
    DissentSlot* m_dissent;
    KeyedSlot* m_bar;
};

// ------------------------------------------------------------- screen

VoteScreen::VoteScreen(qm::ProviderContainer& container, QString sessionCardId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_cardId(std::move(sessionCardId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("vote_screen"));
    markAppPage(this);
    // The body must exist before the frame, which takes it as its content.
    m_body = new KeyedSlot;
    m_frame = new TeamScreenFrame(container, QStringLiteral("VOTE"), kVoteMaxWidth, m_body, this);
    columnOf(this)->addWidget(m_frame);
    // Comes last in the constructor: render fills m_body and calls m_frame, so both have to be set
    // up before the first run.
    m_ref.renderNow();
}

VoteScreen::~VoteScreen() = default;

// Each guard returns before later code relies on what it checked. Past the empty check there is at
// least one answer, and past the check on the view it can be dereferenced. Moving a step up means
// repeating the checks it depended on.
void VoteScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<CardSession> registered = ref.watch(cardSessionProvider(m_cardId));
    // The id is learned once and then kept, so a card session that later reloads or fails does not
    // drop the game state. This also makes the frame follow the session a single time.
    if (!m_sessionId) {
        if (const CardSession* known = registered.valueOrNull(); known && known->sessionId) {
            m_sessionId = known->sessionId;
            m_frame->followSession(*known->sessionId);
        }
    }
    qm::AsyncValue<TeamGameView> session;
    if (m_sessionId)
        session = ref.watch(teamGameStateProvider(*m_sessionId));
    const TeamGameView* view = session.valueOrNull();
    // If the session id is known but the card session has no data, a CardSession holding just that
    // id takes its place, so the answers can still be worked out from the game state.
    const qm::AsyncValue<QList<TeamAnswer>> answers =
        revealedAnswersOf(m_sessionId && !registered.hasData()
                              ? qm::AsyncValue<CardSession>::data(CardSession{.sessionId = m_sessionId})
                              : registered,
                          session, m_cardId);
    const QList<TeamAnswer>* list = answers.valueOrNull();

    // The error page needs all three conditions: answers already at hand stay on screen despite a
    // later error, and a retry in progress falls through to the spinner.
    if (!list && answers.hasError() && !answers.isLoading()) {
        m_body->present(QStringLiteral("error"), [this, error = answers.error()] {
            QPointer<VoteScreen> self(this);
            auto* failed = new ErrorStateView(QStringLiteral("Could not load the insights"), error, [self] {
                if (self)
                    self->retry();
            });
            failed->setObjectName(QStringLiteral("vote_error"));
            return failed;
        });
        return;
    }
    if (!list) {
        m_body->present(QStringLiteral("loading"), [] { return TeamParts::centredSpinner(QStringLiteral("vote_loading")); });
        return;
    }
    const QList<TeamAnswer>& ordered = *list;
    // The view has not been checked yet at this point, so the host test has to allow for null.
    // Until the view arrives, the member is treated as not being the host.
    if (ordered.isEmpty()) {
        // Nothing to vote on: the host still has a way on.
        const bool host = view && view->isHost();
        QPointer<VoteScreen> self(this);
        // With the host flag in the key, the page is rebuilt with its button once the view shows
        // that this member is the host.
        m_body->present(KeyedSlot::keyOf({QStringLiteral("empty"), QString::number(host)}), [self, host] {
            std::optional<QString> label;
            std::function<void()> onAction;
            if (host) {
                label = QStringLiteral("SKIP TO CANVAS");
                onAction = [self] {
                    if (self)
                        self->toCanvas();
                };
            }
            auto* empty = new EmptyStateView(kBallot, nullptr, QStringLiteral("Nothing to vote on"),
                                             QStringLiteral("The answers for this card are not in yet."), label, onAction);
            empty->setObjectName(QStringLiteral("vote_empty"));
            // Without a label there may be no action button, as for a member who is not the host.
            if (empty->actionButton())
                empty->actionButton()->setObjectName(QStringLiteral("vote_skip_to_canvas"));
            return empty;
        });
        return;
    }
    if (!view) {
        if (session.hasError() && !session.isLoading()) {
            // The answers are loaded and only the game state failed, so the retry invalidates that
            // provider alone. The handler copies the container pointer and the id and does not go
            // through the screen.
            m_body->present(QStringLiteral("lost"), [this, error = session.error()] {
                auto* failed = new ErrorStateView(QStringLiteral("Lost the session"), error,
                                                  [container = m_container, id = *m_sessionId] {
                                                      container->invalidate(teamGameStateProvider(id));
                                                  });
                failed->setObjectName(QStringLiteral("vote_lost"));
                return failed;
            });
        } else {
            m_body->present(QStringLiteral("session_loading"),
                            [] { return TeamParts::centredSpinner(QStringLiteral("vote_loading")); });
        }
        return;
    }
    // The tally is the server's once the round has closed: until the phase
    // moves on, a full count of ballots only means the round is about to.
    if (view->phase <= SessionPhase::voting) {
        // Whether this member has voted is read from the watched state and not from the local
        // ballot, so a screen opened again after voting goes straight to waiting. Phases before
        // voting also come through here.
        if (view->myVoteTargetId) {
            const int total = view->insightTotal;
            const int expected = expectedTotal(*view);
            const bool host = view->isHost();
            QPointer<VoteScreen> self(this);
            // Both numbers are in the key, so the page is rebuilt as ballots arrive, for example
            // from 3 of 5 to 4 of 5. Reaching 5 of 5 changes only the count; the results wait for
            // the phase.
            m_body->present(KeyedSlot::keyOf({QStringLiteral("waiting"), QString::number(total), QString::number(expected),
                                              QString::number(host)}),
                            [total, expected, host, self] {
                                // Stays null for a member who is not the host, who then sees the
                                // count without a button.
                                QWidget* end = nullptr;
                                if (host) {
                                    end = textButton(QStringLiteral("END THE VOTE"), [self] {
                                        if (self)
                                            self->endVote();
                                    });
                                    end->setObjectName(QStringLiteral("vote_end"));
                                }
                                return ballotWaitingView(QStringLiteral("vote_waiting"),
                                                         new KitIcon(kBallot, 40, ColorRoles::inkMuted()),
                                                         TeamParts::text(QStringLiteral("Vote cast"),
                                                                         TextRoles::headlineSmall(), ColorRoles::ink(), true),
                                                         QStringLiteral("Waiting..."), total, expected, kVoteMaxWidth, end);
                            });
            return;
        }
        // The key never changes while voting, so the view and its focus last through all renders
        // of the ballot. Everything that varies is passed in by the refresh below.
        m_body->present(QStringLiteral("choice"), [this] {
            auto* built = new ChoiceView(this);
            m_choice = built;
            return built;
        });
        if (m_choice)
            m_choice->refresh(*m_container, ordered, *view, m_ballot.chosen(), m_ballot.isSending());
        return;
    }
    // Has to be read before present, whose builder sets m_results. It is true only on the render
    // that opens the results, so later updates do not pull the focus away from where the member
    // has moved it.
    const bool opening = !m_results;
    m_body->present(QStringLiteral("results"), [this] {
        auto* built = new ResultsView(this);
        m_results = built;
        return built;
    });
    if (m_results)
        m_results->refresh(*m_container, ordered, *view);
    // The ballot has gone, and the focus with it: the results take it where
    // they start, before the devil's advocate's card, rebuilt under the same
    // key as on the ballot, would take it back.
    if (opening && m_results && isVisible())
        KeyboardSupport::focusFirstControl(m_results);
}

// With a known session the game state is reloaded through its actions. Without one the card
// session lookup itself is started again, since the id has to come from there.
void VoteScreen::retry()
{
    if (m_sessionId) {
        if (const std::shared_ptr<TeamGameActions> session = actions())
            session->reload();
        return;
    }
    m_container->invalidate(cardSessionProvider(m_cardId));
}

// Gives null until render has learned the session id, so every caller checks the result. The
// actions are read anew on each call and not stored in the screen.
std::shared_ptr<TeamGameActions> VoteScreen::actions() const
{
    if (!m_sessionId)
        return nullptr;
    return m_container->read(teamGameActionsProvider(*m_sessionId));
}

// Only records the choice locally and redraws; nothing is sent until submit, so a member can still
// change their mind.
void VoteScreen::choose(const QString& answerId)
{
    m_ballot.choose(answerId);
    m_ref.renderNow();
}

// Does nothing without a session, and the choice stays on the ballot. The send function holds its
// own reference to the actions, which keeps them alive until the vote has gone out.
QCoro::Task<> VoteScreen::submit()
{
    const std::shared_ptr<TeamGameActions> session = actions();
    if (!session)
        co_return;
    // Named first: temporaries inside a co_await expression are miscompiled.
    QPointer<QWidget> owner(this);
    // The cast takes a task without a result, so ignoreOutcome wraps the one voteInsight returns.
    std::function<QCoro::Task<>(QString)> send = [session](QString answerId) {
        return ignoreOutcome(session->voteInsight(std::move(answerId)));
    };
    std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    std::function<void()> changed = [this] { m_ref.renderNow(); };
    co_await m_ballot.cast(std::move(owner), std::move(send), std::move(haptics), std::move(changed));
}

// Pins the leaders one at a time, then moves the team on: for leaders a and b the order is pin a,
// pin b, canvas. The list is taken by value because a coroutine's reference parameter could dangle
// after its first wait.
QCoro::Task<> VoteScreen::pin(QStringList leaders)
{
    QPointer<VoteScreen> self(this);
    for (const QString& leader : leaders) {
        const std::shared_ptr<TeamGameActions> session = actions();
        if (!session)
            co_return;
        co_await session->pinInsight(leader);
        // The screen may be destroyed while a pin is under way, and the next round uses its
        // members. Returning here also drops the remaining pins and the move to the canvas.
        if (!self)
            co_return;
    }
    co_await toCanvas();
}

// Changes nothing on the screen itself: render shows the results when the watched state brings the
// new phase. Only the host is given the button that leads here.
QCoro::Task<> VoteScreen::endVote()
{
    // The server closes the round on the ballots cast.
    if (const std::shared_ptr<TeamGameActions> session = actions())
        co_await session->advancePhase(SessionPhase::voteResult);
}

// Shared by the end of pin, the skip button under the results and the button on the empty page, so
// it may be called before a vote has taken place. Without a session it returns without doing
// anything.
QCoro::Task<> VoteScreen::toCanvas()
{
    // The shared pointer declared in the condition lives until the wait is over, so the actions
    // cannot disappear during the request.
    if (const std::shared_ptr<TeamGameActions> session = actions())
        co_await session->advancePhase(SessionPhase::canvasUpdate);
}

} // namespace qm
