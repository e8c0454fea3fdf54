/*
 * Shows the revealed answers to one card, with reactions, a worked example and the devil's
 * advocate's objection, and gives the host the controls that move the session on. Everything
 * starts in render: it watches the card's reactions, the card's session and the signed-in user,
 * learns the session id, then watches that session too. From these it picks the error, loading,
 * empty or answer view and a footer. The answer list is rebuilt only when answers or names change;
 * reactions and notes are pushed into the existing list by refresh. The controls go through
 * actions(), which yields nothing until the session is known.
 */
#include "features/multiplayer/screens/reveal_screen.h"
#include "core/theme/app_page.h"
#include "core/widgets/kit_icons.h"

#include "core/layout/responsive_columns.h"
#include "core/motion/reveal_in.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_icons.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyed_slot.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/screens/team_screen_frame.h"
#include "features/multiplayer/widgets/dissent_composer.h"
#include "features/multiplayer/widgets/dissent_section.h"
#include "features/multiplayer/widgets/reaction_bar.h"
#include "features/multiplayer/widgets/team_worked_example.h"

#include "qm/errors.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

constexpr qreal kRevealMaxWidth = 1200;

using namespace std::chrono_literals;

const QString kHeadline = QStringLiteral("Everyone thinks differently.\nLet's see how.");

// Gives an empty string while the user is loading, after a failure without a value, and when
// nobody is signed in. Callers must treat empty as no user and not compare it with answer ids.
QString signedInId(const qm::AsyncValue<std::optional<AuthUser>>& user)
{
    const std::optional<AuthUser>* known = user.valueOrNull();
    return known && known->has_value() ? (*known)->id() : QString();
}

// A view with space above it that takes no room while the view hides itself
// (the worked example hides while it loads and when it is not offered).
class SpacedWhileShown : public QWidget {
public:
    SpacedWhileShown(QWidget* child, int space)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, space, 0, 0);
        column->addWidget(child);
        // The event filter reports only later changes, so the starting state is taken from the
        // child here.
        setVisible(!child->isHidden());
        child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The ToParent events follow the child's own show and hide calls, even while this wrapper
        // is hidden. Plain Show events would not do: a child inside a hidden wrapper gets none, so
        // the wrapper could not come back.
        if (event->type() == QEvent::ShowToParent)
            setVisible(true);
        else if (event->type() == QEvent::HideToParent)
            setVisible(false);
        return QWidget::eventFilter(watched, event);
    }
};

// The players of the session who gave no answer to the card: after a reveal
// before everyone was in, each shows as "No answer". Known only while the
// card is the session's current one, whose players these are.
QList<TeamAnswer> missingAnswers(const QList<TeamAnswer>& answers, const QString& cardId, const TeamGameView* view)
{
    QList<TeamAnswer> missing;
    if (!view || !view->sessionCard || view->sessionCard->id() != cardId)
        return missing;
    for (const TeamPlayer& player : view->players) {
        const bool answered = std::any_of(answers.begin(), answers.end(),
                                          [&](const TeamAnswer& answer) { return answer.userId() == player.userId; });
        if (answered)
            continue;
        // With players A, B and C and answers from A and C, one placeholder results, with the id
        // none_B and no content set. The id is built from the user id, so it stays the same from
        // render to render and does not disturb the list's key.
        TeamAnswer::Fields none;
        none.id = QStringLiteral("none_") + player.userId;
        none.sessionId = view->sessionId;
        none.sessionCardId = cardId;
        none.userId = player.userId;
        missing.append(TeamAnswer(none));
    }
    return missing;
}

// True from the moment a dissenter is named until the dissent is there. A session without a
// dissenter is not pending, so its vote is not held back.
bool dissentPending(const TeamGameView& view)
{
    return view.dissenterId.has_value() && !view.dissent.has_value();
}

} // namespace

// ------------------------------------------------------------- answer list

// The revealed answers with their header, the worked example of the card,
// then the devil's advocate. Made once per set of answers and names;
// reactions and the session's notes are handed in on every render.
class RevealScreen::AnswerList : public QWidget {
public:
    // m_answers keeps the delivered answers only. The placeholders stay local to the constructor,
    // because refreshExample searches m_answers to learn whether the user answered, and a
    // placeholder would count as an answer.
    AnswerList(RevealScreen* screen, const QList<TeamAnswer>& answers, const QString& userId,
               const TeamGameView* view)
        : m_cardId(screen->sessionCardId()), m_answers(answers), m_userId(userId)
    {
        setObjectName(QStringLiteral("reveal_list"));
        auto* list = new StepColumn(kRevealMaxWidth, QMarginsF(16, 16, 16, 16), 0);
        m_scroll = list;
        columnOf(this)->addWidget(list);

        auto* header = new QWidget;
        auto* headerColumn = columnOf(header, 8);
        for (const QString& line : kHeadline.split(QLatin1Char('\n')))
            headerColumn->addWidget(TeamParts::text(line, TextRoles::headlineSmall(), ColorRoles::ink(), true));
        // Counts delivered answers, not cards: with two answers from three players it reads "2
        // answers" above three cards.
        headerColumn->addWidget(TeamParts::keyedText(QStringLiteral("reveal_count"),
                                                     QString::number(answers.size()) + QStringLiteral(" answers"),
                                                     TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
        headerColumn->addWidget(new PrincipleNote(
            QStringLiteral("คำตอบแรกที่เห็นจะกลายเป็นกรอบให้ทุกคำตอบหลังจากนั้น (anchoring) — ลำดับนี้จึงสุ่ม ไม่ใช่ใครส่งก่อน")));
        list->addWidget(new RevealIn(header, 0ms));
        list->addSpacing(16);

        // Placeholders follow the delivered answers, whose order is kept as it came.
        const QList<TeamAnswer> shown = answers + missingAnswers(answers, m_cardId, view);
        std::vector<QWidget*> cells;
        for (int i = 0; i < shown.size(); ++i) {
            const TeamAnswer& answer = shown[i];
            // Stays unset until the session's view is there. The list's key tells named from
            // unnamed, so the list is built again with names once the view arrives.
            std::optional<QString> author;
            if (view)
                author = view->nameFor(answer.userId());
            const QString answerId = answer.id();
            QPointer<RevealScreen> owner(screen);
            // The test for an empty user id keeps an answer from being marked as the user's own
            // while nobody is known to be signed in.
            auto* card = new RevealedAnswerCard(answer, i, !userId.isEmpty() && answer.userId() == userId, userId,
                                                author, [owner, answerId](RevealReaction reaction) {
                                                    if (owner)
                                                        owner->react(answerId, reaction);
                                                });
            m_cards.append(card);
            auto* cell = new QWidget;
            auto* cellColumn = columnOf(cell);
            // The cards enter one after another, 140 ms apart: the first at 0, the second at 140,
            // the third at 280.
            cellColumn->addWidget(new RevealIn(card, std::chrono::milliseconds(140 * i)));
            cellColumn->addSpacing(16);
            cells.push_back(cell);
        }
        list->addWidget(new ResponsiveColumns(std::move(cells), 3, 320, 16));
        m_example = new KeyedSlot;
        list->addWidget(m_example);
        m_dissent = new KeyedSlot;
        list->addWidget(m_dissent);
        list->addSpacing(32);
        list->addStretch(1);
    }

    // Brings the standing list up to date without rebuilding its cards. It runs on each render
    // that shows answers, also right after the list was made, which is how the first reactions,
    // the example and the dissent get in.
    void refresh(qm::ProviderContainer& container, const QList<Reaction>& reactions, const TeamGameView* view)
    {
        const bool muted = view && view->reactionsMuted;
        for (RevealedAnswerCard* card : m_cards)
            card->setReactions(reactions, muted);
        if (!view) {
            m_example->clear();
            m_dissent->clear();
            // Reset at once, so that the next view builds a new section instead of updating the
            // one just cleared from its slot.
            m_dissentSection = nullptr;
            return;
        }
        refreshExample(container, *view);
        // An existing section is updated in place; one is built only when there is none, and it
        // starts from the same view.
        if (m_dissentSection) {
            m_dissentSection->setView(*view);
        } else {
            m_dissent->present(QStringLiteral("dissent"), [this, &container, view] {
                m_dissentSection = new DissentSection(*view, container.read(teamGameActionsProvider(view->sessionId)));
                return spacedAbove(m_dissentSection, 12);
            });
        }
        // Comes last because the composer belongs to the dissent section, which has to exist and
        // have the new view first.
        bringComposerIntoView();
    }

private:
    // The devil's advocate's own field stands last in the list, below the
    // answers: once it appears it is scrolled into view, whole where it fits,
    // so that it never waits out of sight below the footer.
    void bringComposerIntoView()
    {
        DissentComposer* composer = m_dissentSection ? m_dissentSection->composer() : nullptr;
        // Each composer is scrolled to once. Later refreshes find the same one and leave the
        // scroll position to the user; a new composer is scrolled to again.
        if (!composer || composer == m_composerShown)
            return;
        m_composerShown = composer;
        QPointer<StepColumn> scroll(m_scroll);
        QPointer<DissentComposer> shown(composer);
        // After the current event: the list has laid the composer out by then.
        QMetaObject::invokeMethod(
            m_scroll,
            [scroll, shown] {
                // A render between queueing and running can replace the list or remove the
                // composer, so both are checked again here.
                if (!scroll || !shown)
                    return;
                // Carries out pending layout work now; otherwise the scroll could aim at the
                // composer's old position or size.
                if (QLayout* layout = scroll->body()->layout())
                    layout->activate();
                scroll->ensureWidgetVisible(shown, 0, 16);
            },
            Qt::QueuedConnection);
    }

    // The example shows while this card is the session's current one and the
    // user answered it: it is there to compare the user's own answer with.
    void refreshExample(qm::ProviderContainer& container, const TeamGameView& view)
    {
        // Falls back to the session's own idea of the user while the signed-in id is not known. If
        // both are empty, no answer is taken as the user's and the example stays away.
        const QString me = m_userId.isEmpty() ? view.myUserId : m_userId;
        const bool answered = !me.isEmpty() && std::any_of(m_answers.begin(), m_answers.end(),
                                                           [&](const TeamAnswer& a) { return a.userId() == me; });
        // Once the session moves to another card, its current card no longer matches these
        // answers, so the example is removed.
        if (!answered || !view.sessionCard || view.sessionCard->id() != m_cardId) {
            m_example->clear();
            return;
        }
        // A copy of its own, so the builder does not hold a reference into the view.
        const SessionCard card = *view.sessionCard;
        m_example->present(QStringLiteral("example"), [&container, card] {
            return new SpacedWhileShown(new TeamWorkedExample(container, card), 12);
        });
    }

    static QWidget* spacedAbove(QWidget* child, int space)
    {
        auto* box = new QWidget;
        auto* column = columnOf(box);
        column->addSpacing(space);
        column->addWidget(child);
        return box;
    }

    QString m_cardId;
    QList<TeamAnswer> m_answers;
    QString m_userId;
    QList<RevealedAnswerCard*> m_cards;
    QPointer<DissentSection> m_dissentSection;
    StepColumn* m_scroll;
    QPointer<DissentComposer> m_composerShown;
    KeyedSlot* m_example;
    KeyedSlot* m_dissent;
};

// ------------------------------------------------------------- screen

RevealScreen::RevealScreen(qm::ProviderContainer& container, QString sessionCardId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_cardId(std::move(sessionCardId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("reveal_screen"));
    markAppPage(this);
    auto* content = new QWidget;
    auto* column = columnOf(content);
    m_area = new KeyedSlot;
    column->addWidget(m_area, 1);
    m_footer = new KeyedSlot;
    column->addWidget(m_footer);
    m_frame = new TeamScreenFrame(container, QStringLiteral("REVEAL"), kRevealMaxWidth, content, this);
    columnOf(this)->addWidget(m_frame);
    // Must follow the building of the slots and the frame: the first render fills m_area and
    // m_footer, and may hand a session to m_frame.
    m_ref.renderNow();
}

RevealScreen::~RevealScreen() = default;

void RevealScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<QList<Reaction>> reactions = ref.watch(reactionsProvider(m_cardId));
    const qm::AsyncValue<CardSession> registered = ref.watch(cardSessionProvider(m_cardId));
    const QString userId = signedInId(ref.watch(currentUserProvider));
    // Keeps the last delivered reactions, so a reload or a failure does not wipe them from the
    // cards.
    if (const QList<Reaction>* delivered = reactions.valueOrNull())
        m_reactions = *delivered;

    // The session id is learned once and then kept, even if the card's lookup later loses its
    // value. It has to be known before the watch below, so the same render can already use the
    // session.
    if (!m_sessionId) {
        if (const CardSession* known = registered.valueOrNull(); known && known->sessionId)
            learnSession(*known->sessionId);
    }
    // Without a session id this stays without a value, so view is null and names, notes and host
    // controls are left out.
    qm::AsyncValue<TeamGameView> session;
    if (m_sessionId)
        session = ref.watch(teamGameStateProvider(*m_sessionId));
    const TeamGameView* view = session.valueOrNull();
    // Read here rather than from a listener of its own: a listener could be
    // told of the change that takes this screen away while it goes.
    onSessionChange(session);

    // When the session is known but the card's lookup has no data, a lookup result is made from
    // the known id, so the answers can still be worked out from the session.
    const qm::AsyncValue<QList<TeamAnswer>> answers =
        revealedAnswersOf(m_sessionId && !registered.hasData()
                              ? qm::AsyncValue<CardSession>::data(CardSession{.sessionId = m_sessionId})
                              : registered,
                          session, m_cardId);
    const QList<TeamAnswer>* list = answers.valueOrNull();
    // The error view needs all three: no list to show, a failure, and no load under way. Answers
    // already there stay on screen through a later failure, and a retry in progress falls to the
    // loading view below.
    if (!list && answers.hasError() && !answers.isLoading()) {
        m_area->present(QStringLiteral("error"), [this, error = answers.error()] {
            QPointer<RevealScreen> self(this);
            auto* failed = new ErrorStateView(QStringLiteral("Could not load the answers"), error,
                                              [self] {
                                                  if (self)
                                                      self->retry();
                                              },
                                              QStringLiteral("TRY AGAIN"));
            failed->setObjectName(QStringLiteral("reveal_error"));
            return failed;
        });
    } else if (!list) {
        m_area->present(QStringLiteral("loading"), [] {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("reveal_loading"));
            auto* column = columnOf(box, 16);
            column->addStretch(1);
            auto* spinner = TeamParts::centredSpinner(QStringLiteral("reveal_loading_spinner"));
            column->addWidget(spinner);
            for (const QString& line : kHeadline.split(QLatin1Char('\n')))
                column->addWidget(TeamParts::text(line, TextRoles::bodyMedium(), ColorRoles::inkMuted(), true));
            column->addStretch(1);
            return box;
        });
    } else {
        const QList<TeamAnswer>& ordered = *list;
        if (ordered.isEmpty()) {
            m_area->present(QStringLiteral("empty"), [] {
                auto* empty = new EmptyStateView(KitIcons::visibilityOff, nullptr, QStringLiteral("Nothing to reveal yet"),
                                                 QStringLiteral("Answers appear here the moment the host reveals them."));
                empty->setObjectName(QStringLiteral("reveal_empty"));
                return empty;
            });
        } else {
            // Once in the life of the screen, not once per list: the list is rebuilt when names
            // arrive or an answer changes, and that must not be felt again.
            if (!m_hapticPlayed) {
                m_hapticPlayed = true;
                m_container->read(hapticServiceProvider)->wild();
            }
            // The key holds what the cards are built from: the user, ids, contents and names,
            // placeholders included. Reactions are left out on purpose, so a new reaction goes
            // through refresh and does not rebuild the list or replay its entrance. Anything else
            // the constructor comes to show has to be added here.
            QStringList parts{userId, view ? QStringLiteral("named") : QStringLiteral("unnamed")};
            for (const TeamAnswer& answer : ordered + missingAnswers(ordered, m_cardId, view)) {
                parts << answer.id() << answer.userId() << answer.content();
                if (view)
                    parts << view->nameFor(answer.userId());
            }
            m_area->present(KeyedSlot::keyOf(parts), [this, ordered, userId, view] {
                auto* built = new AnswerList(this, ordered, userId, view);
                m_list = built;
                return built;
            });
            if (m_list)
                m_list->refresh(*m_container, m_reactions, view);
        }
    }
    renderFooter(view, list && !list->isEmpty());
}

// Called from render, before the session is watched there. The error the session already carries
// is recorded as seen, so opening this screen does not announce an old failure.
void RevealScreen::learnSession(const QString& sessionId)
{
    m_sessionId = sessionId;
    m_frame->followSession(sessionId);
    m_previousError = std::nullopt;
    if (const TeamGameView* now = m_container->read(teamGameStateProvider(sessionId)).valueOrNull())
        m_previousError = now->error;
}

void RevealScreen::onSessionChange(const qm::AsyncValue<TeamGameView>& next)
{
    const TeamGameView* view = next.valueOrNull();
    if (!view)
        return;
    // The error is recorded before any early return. The same error on the next render stays
    // silent; if it clears and then returns, it is announced again. One that arrives while the
    // screen is not visible counts as seen and is not announced later.
    const std::optional<TeamGameError> previous = std::exchange(m_previousError, view->error);
    if (!view->error || view->error == previous || !isVisible())
        return;
    // Takes down the message still showing, so the new one replaces it and does not have to wait
    // behind it.
    hideCurrentSnackBar(this);
    showSnackBar(this, view->error->is<ReactionsMutedError>() ? QStringLiteral("The host has muted reactions for this session.")
                                                              : QStringLiteral("Your reaction did not send."));
}

// Reduces the session to five flags, which form both the slot's key and the builder's input. A new
// condition in the builder must join the key, or the footer would keep its old controls when that
// condition changes.
void RevealScreen::renderFooter(const TeamGameView* view, bool hasAnswers)
{
    const bool known = m_sessionId.has_value();
    const bool host = view && view->isHost();
    const bool pending = view && dissentPending(*view);
    // Tells of the dissenter only while a dissent is pending; otherwise it is false and has no
    // meaning of its own.
    const bool present = pending && view->dissenterPresent();
    const QString key = KeyedSlot::keyOf({host ? QStringLiteral("host") : QStringLiteral("member"),
                                          QString::number(pending), QString::number(present),
                                          QString::number(hasAnswers), QString::number(known)});
    m_footer->present(key, [this, host, pending, present, hasAnswers, known]() -> QWidget* {
        auto* content = new QWidget;
        auto* column = columnOf(content, 8);
        QPointer<RevealScreen> self(this);
        // Before the session's view is there nobody counts as host, so the host sees this waiting
        // line too until then.
        if (!host) {
            column->addWidget(TeamParts::text(QStringLiteral("Waiting for the host to open the vote."),
                                              TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
            return TeamParts::bottomBar(content, kRevealMaxWidth);
        }
        if (pending && present) {
            column->addWidget(TeamParts::keyedText(QStringLiteral("reveal_waiting_dissent"),
                                                   QStringLiteral("รอผู้ค้าน (Devil's advocate) ส่งข้อค้านก่อนเปิดโหวต"),
                                                   TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
        } else if (pending) {
            column->addWidget(TeamParts::keyedText(QStringLiteral("reveal_dissenter_gone"),
                                                   QStringLiteral("ผู้ค้าน (Devil's advocate) หลุดการเชื่อมต่อไปแล้ว"),
                                                   TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
        }
        // With answers and a known session, a pending dissent alone holds the vote back: the
        // button then gets an empty function.
        const bool canVote = hasAnswers && known && !pending;
        auto* vote = filledButton(QStringLiteral("VOTE THE INSIGHT"), canVote ? std::function<void()>([self] {
            if (self)
                self->openVoting();
        })
                                                                               : std::function<void()>());
        vote->setObjectName(QStringLiteral("reveal_to_vote"));
        vote->setFullWidth(true);
        column->addWidget(vote);
        // The way past a missing dissent is offered only when the dissenter is gone. While the
        // dissenter is present the host has to wait; without a pending dissent the ordinary button
        // is enough.
        if (pending && !present && hasAnswers && known) {
            auto* force = textButton(QStringLiteral("เปิดโหวตโดยไม่มีข้อค้าน (บันทึกไว้ในผลของทีม)"), [self] {
                if (self)
                    self->forceVoting();
            });
            force->setObjectName(QStringLiteral("reveal_force_vote"));
            column->addWidget(force, 0, Qt::AlignHCenter);
        }
        // A card revealed with no answers has nothing to vote on.
        if (!hasAnswers && known) {
            auto* skip = textButton(QStringLiteral("SKIP TO CANVAS"), [self] {
                if (self)
                    self->skipToCanvas();
            });
            skip->setObjectName(QStringLiteral("reveal_skip_to_canvas"));
            column->addWidget(skip, 0, Qt::AlignHCenter);
        }
        return TeamParts::bottomBar(content, kRevealMaxWidth);
    });
}

// Reloads the source that can have failed: the session once its id is known, otherwise the card's
// lookup, which is what leads to the session. Invalidating a watched provider brings render back.
void RevealScreen::retry()
{
    if (m_sessionId) {
        if (const std::shared_ptr<TeamGameActions> session = actions())
            session->reload();
        return;
    }
    m_container->invalidate(cardSessionProvider(m_cardId));
}

// Null until the session is known. Each caller checks for that and then does nothing.
std::shared_ptr<TeamGameActions> RevealScreen::actions() const
{
    if (!m_sessionId)
        return nullptr;
    return m_container->read(teamGameActionsProvider(*m_sessionId));
}

// The id is taken by value because a coroutine can outlive the caller's string; a reference could
// dangle after the first suspension.
QCoro::Task<> RevealScreen::react(QString answerId, RevealReaction reaction)
{
    if (const std::shared_ptr<TeamGameActions> session = actions())
        co_await session->react(std::move(answerId), reaction);
}

// Checks only that the session is known. The rule that answers are in and no dissent is pending is
// applied by the footer, so another caller has to check it first.
QCoro::Task<> RevealScreen::openVoting()
{
    if (const std::shared_ptr<TeamGameActions> session = actions())
        co_await session->advancePhase(SessionPhase::voting);
}

QCoro::Task<> RevealScreen::forceVoting()
{
    // Taken before the dialog opens, since the screen can be destroyed while the host is deciding.
    QPointer<RevealScreen> self(this);
    AlertDialogSpec spec{
        .title = QStringLiteral("เปิดโหวตโดยไม่มีข้อค้าน?"),
        .message = QStringLiteral("ทีมจะโหวตโดยยังไม่ได้ฟังเสียงค้าน การข้ามครั้งนี้จะถูกบันทึกไว้ในผลของทีม"),
        .actions = {DialogAction{.key = QStringLiteral("reveal_force_vote_cancel"),
                                 .label = QStringLiteral("รอต่อ"),
                                 .variant = ButtonVariant::text,
                                 .value = false},
                    DialogAction{.key = QStringLiteral("reveal_force_vote_confirm"),
                                 .label = QStringLiteral("เปิดโหวต"),
                                 .variant = ButtonVariant::filled,
                                 .value = true}},
        .key = QStringLiteral("reveal_force_vote_dialog"),
    };
    const OverlayRoute::Result answer = co_await showAlertDialog(this, std::move(spec));
    // A dialog closed without a choice has no value and counts as waiting on, like the cancel
    // button. The screen is checked first because actions() below reads its members.
    if (!self || !answer.has_value() || !answer->toBool())
        co_return;
    // Fetched after the dialog, so the request uses the actions as they are at the moment of the
    // host's answer.
    if (const std::shared_ptr<TeamGameActions> session = actions())
        co_await session->forceOpenVoting();
}

// Moves straight to the canvas phase, passing over the vote. The footer offers it only to a host
// whose card has no answers.
QCoro::Task<> RevealScreen::skipToCanvas()
{
    if (const std::shared_ptr<TeamGameActions> session = actions())
        co_await session->advancePhase(SessionPhase::canvasUpdate);
}

} // namespace qm
