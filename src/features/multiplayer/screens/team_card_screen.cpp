/*
 * Shows the current card of a team session and takes the member through answering it and waiting,
 * with the reveal for the host. render turns each session value into a mode: loading, error,
 * dealing, answering or waiting. show replaces the whole view, while updates within a mode fill
 * small slots, so the answer field keeps its text and focus. m_answerText carries the draft across
 * rebuilds, and m_view keeps the last session view for actions that start later. submit and reveal
 * work on a copy of that view and check after a wait that the screen still exists.
 */
#include "features/multiplayer/screens/team_card_screen.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_page.h"

#include "core/layout/max_width_box.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_icons.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "features/cards/answer_input.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"
#include "features/cards/deck_interstitial.h"
#include "features/cards/evidence_nudge.h"
#include "features/cards/flip_card.h"
#include "features/cards/wild_entrance.h"
#include "features/closeout/bridge_line.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/widgets/host_controls.h"
#include "features/multiplayer/widgets/phase_router.h"
#include "features/multiplayer/widgets/submitted_dots.h"
#include "features/multiplayer/widgets/submitted_progress.h"
#include "features/multiplayer/widgets/team_roles_strip.h"
#include "features/multiplayer/widgets/team_timer_notice.h"
#include "features/multiplayer/widgets/team_worked_example.h"

#include "qm/errors.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr qreal kCardMaxWidth = 720;
// What the answering view needs under the card to show the answer field
// and SUBMIT with the window's app bar: the card never pushes them out of
// sight on a window that can hold both.
constexpr qreal kBelowCard = 400;
constexpr qreal kMinCardWidth = 320;

// A place in a column whose one view is replaced as the session moves.
QWidget* slot()
{
    auto* holder = new QWidget;
    columnOf(holder);
    return holder;
}

// Replaces what a slot shows; a null view leaves it empty. The old view may hold the very button
// whose handler led here, so it is deleted later, from the event loop, rather than under its own
// running code. Until then it is still a child of the holder, and hiding it keeps it from being
// drawn with the new view.
void fill(QWidget* holder, QWidget* view)
{
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting that item does not delete its
        // widget, so the two are disposed of separately.
        delete item;
    }
    if (view)
        layout->addWidget(view);
}

KitText* centred(const QString& text, TextRole style, ColorRole color)
{
    auto* label = new KitText(text, std::move(style), std::move(color));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Centres the card, as wide as its height allows (the shape of the solo card)
// and never narrower than reads well.
class CardBox : public QWidget {
public:
    explicit CardBox(QWidget* card) : m_card(card)
    {
        // The card becomes a child, to be destroyed with this box, but is in no layout:
        // resizeEvent sets its geometry.
        m_card->setParent(this);
        // The height comes from placeCard, so the column must not stretch or squeeze it.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The 24 is the 12 above the card and the 12 below it. A box 424 high gives h = 400, and
        // 400 * 0.72 = 288 is raised to 320; in a window only 360 wide, the limit 360 - 48 = 312
        // wins over that minimum.
        const qreal h = std::max(0, height() - 24);
        // A short card keeps a readable width rather than the solo card's
        // shape, so that its question does not scroll inside it.
        const qreal w = std::max<qreal>(0, std::min<qreal>(std::max<qreal>(h * 0.72, kMinCardWidth), width() - 48));
        m_card->setGeometry(QRectF((width() - w) / 2, 12, w, h).toRect());
    }

private:
    QWidget* m_card;
};

QWidget* secrecyNote()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("team_secrecy_note"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addStretch(1);
    layout->addWidget(new KitIcon(KitIcons::lock, 14, ColorRoles::inkMuted(), row), 0, Qt::AlignVCenter);
    auto* text = new KitText(QStringLiteral("Nobody sees your answer until the reveal."), TextRoles::bodySmall(),
                             ColorRoles::inkMuted(), row);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // The row and its text both carry this fuller sentence, so a screen reader gives the reason as
    // well as the short visible words.
    row->setAccessibleName(QStringLiteral("Your answer is hidden from the rest of the team until everyone has answered."));
    text->setAccessibleName(row->accessibleName());
    return row;
}

QWidget* answerRecap(const QString& answer)
{
    // A blank answer gives no card at all; waitingStatus tests for null before adding it.
    if (answer.trimmed().isEmpty())
        return nullptr;
    auto* body = new QWidget;
    auto* column = columnOf(body, 8);
    auto* head = new QWidget(body);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new KitIcon(KitIcons::checkCircle, 18, ColorRoles::fixed(AppColors::success()), head));
    row->addWidget(new KitText(QStringLiteral("YOUR ANSWER"), TextRoles::sectionLabel(), ColorRoles::inkMuted(), head), 1);
    column->addWidget(head);
    column->addWidget(new KitText(answer, TextRoles::bodyLarge(), ColorRoles::ink(), body));
    auto* card = new AppCard(body, AppCard::insetsAll(16));
    card->setObjectName(QStringLiteral("team_your_answer"));
    return card;
}

} // namespace

TeamCardScreen::TeamCardScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    // No way back: the session's phase decides the screen, and the card
    // opens in place of the lobby, not over it.
    , m_scaffold(new PageScaffold(QStringLiteral("TEAM"), PageScaffold::Leading::none))
{
    setObjectName(QStringLiteral("team_card_screen"));
    markAppPage(this);
    // The banner keeps to the readable width; the views below span the
    // window and keep their own content to it, so that their scroll bar sits
    // at the window's edge.
    auto* body = new QWidget;
    auto* column = columnOf(body);
    column->addWidget(connectionBannerAt(container, kCardMaxWidth));
    m_content = slot();
    column->addWidget(m_content, 1);
    m_scaffold->setBody(body);
    columnOf(this)->addWidget(
        new PhaseRouter(container, m_sessionId, new ReducedMotionListener(container, m_scaffold), this));
    // Made last, because renderNow runs render at once, and that needs the scaffold and m_content
    // in place.
    m_ref = std::make_unique<qm::WidgetRef>(container, [this](qm::WidgetRef& ref) { render(ref); });
    m_ref->renderNow();
}

TeamCardScreen::~TeamCardScreen() = default;

QString TeamCardScreen::teamCardQuestion(const ThinkingCard& card)
{
    return AnswerCoach::questionOf(card);
}

QString TeamCardScreen::titleFor(const TeamGameView* view)
{
    if (!view)
        return QStringLiteral("TEAM");
    // Rounds count from zero: round 2 of 10 cards reads "CARD 3 / 10". A count below 1 leaves the
    // title at "CARD 3".
    QString title = QStringLiteral("CARD ") + QString::number(view->round + 1);
    if (view->cardCount >= 1)
        title += QStringLiteral(" / ") + QString::number(view->cardCount);
    return title;
}

std::shared_ptr<TeamGameActions> TeamCardScreen::actions() const
{
    return m_container->read(teamGameActionsProvider(m_sessionId));
}

std::optional<QString> TeamCardScreen::currentCardId() const
{
    if (m_view && m_view->sessionCard)
        return m_view->sessionCard->id();
    return std::nullopt;
}

void TeamCardScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<TeamGameView> value = ref.watch(teamGameStateProvider(m_sessionId));
    const TeamGameView* view = value.valueOrNull();
    m_scaffold->setTitle(titleFor(view));

    // The host's menu stays one view while the session lasts, so that a
    // command it runs outlives the screen's rebuilds.
    const bool host = view && view->isHost();
    // A new menu already has this view; later renders pass theirs on. When the member is no longer
    // host, or the session has no value, the menu is hidden and not deleted, so it can come back
    // as the same object.
    if (host && !m_hostMenu) {
        m_hostMenu = new HostControlsMenu(actions(), *view);
        m_scaffold->addAction(m_hostMenu);
    } else if (m_hostMenu) {
        m_hostMenu->setVisible(host);
        if (host)
            m_hostMenu->setView(*view, actions());
    }

    if (view) {
        // The pointer refers into a local value, so a copy is kept for what runs after this
        // render: submit, reveal and the focus changes of the answer field.
        m_view = *view;
        buildGame(*view);
        return;
    }
    // Without a view, submit and reveal return at once.
    m_view.reset();
    if (value.hasError()) {
        QPointer<TeamCardScreen> self(this);
        const QString id = m_sessionId;
        // Trying again drops the session's provider, so that it is made anew; the guard covers a
        // press that arrives after the screen has gone.
        auto* error = new ErrorStateView(QStringLiteral("Lost the session"), value.error(), [self, id] {
            if (self)
                self->m_container->invalidate(teamGameStateProvider(id));
        });
        error->setObjectName(QStringLiteral("team_card_error"));
        show(Mode::error, {}, [error] { return error; });
        return;
    }
    // The spinner already on show is kept, so repeated loading values do not restart it.
    if (m_mode != Mode::loading) {
        auto* spinner = new QWidget;
        spinner->setObjectName(QStringLiteral("team_card_loading"));
        auto* column = columnOf(spinner);
        column->addStretch(1);
        column->addWidget(new Spinner(24, spinner), 0, Qt::AlignHCenter);
        column->addStretch(1);
        show(Mode::loading, {}, [spinner] { return spinner; });
    }
}

// Swaps the whole content for what build returns. The pointers into the old view are cleared
// first, because build sets those of its own view; fill then removes the old widgets, to which
// nothing here points any more. build runs before this method returns, so it may capture its
// arguments by reference.
void TeamCardScreen::show(Mode mode, const QString& cardKey, const std::function<QWidget*()>& build)
{
    m_mode = mode;
    m_cardKey = cardKey;
    m_cardBox = nullptr;
    m_statusSlot = nullptr;
    m_input = nullptr;
    m_nudgeSlot = nullptr;
    // Forgetting the text on show makes refreshAnswering put a nudge that still applies into the
    // new, empty slot.
    m_nudgeShown.reset();
    m_actionSlot = nullptr;
    m_submitButton = nullptr;
    m_emptyHint = nullptr;
    m_lockedLine = nullptr;
    m_waitingSlot = nullptr;
    // The new field starts without the focus. A late FocusOut from the old one is ignored by
    // eventFilter, which compares with the current field.
    m_answerFocused = false;
    // The parts above belong to the view built now.
    fill(m_content, build());
}

void TeamCardScreen::buildGame(const TeamGameView& view)
{
    const std::optional<QString> cardId = view.sessionCard ? std::optional<QString>(view.sessionCard->id()) : std::nullopt;
    // The session's text is taken over only when the card changes. Views also arrive while the
    // member types, for instance when somebody else submits, and copying the text each time could
    // overwrite newer typing.
    if (cardId != m_syncedCard) {
        m_syncedCard = cardId;
        m_answerText = view.myAnswerText;
    }
    // Remembering the id gives one haptic for each wild card drawn, however many views arrive
    // while it is on the table.
    if (view.card && view.sessionCard && view.card->type() == CardType::wild && view.sessionCard->id() != m_wildHapticCard) {
        m_wildHapticCard = view.sessionCard->id();
        m_container->read(hapticServiceProvider)->wild();
    }
    if (!view.card || !view.sessionCard) {
        if (m_mode != Mode::dealing) {
            auto* empty = new EmptyStateView(AppIcons::cardStack, nullptr, QStringLiteral("Dealing the next card"),
                                             QStringLiteral("Hang on — the host is drawing."));
            empty->setObjectName(QStringLiteral("team_card_dealing"));
            show(Mode::dealing, {}, [empty] { return empty; });
        }
        return;
    }
    // Both ids count, so a change of either one builds a new view: "s1|c4" and "s2|c4" are
    // different even though the card is the same.
    const QString key = view.sessionCard->id() + QLatin1Char('|') + view.card->id();
    if (view.hasSubmitted) {
        // The waiting view is built once per key, and what changes is refilled below it. Its
        // headline therefore keeps the focus while answers come in.
        if (m_mode != Mode::waiting || m_cardKey != key)
            show(Mode::waiting, key, [this, &view] { return waitingView(*view.card); });
        fill(m_waitingSlot, waitingStatus(view));
        return;
    }
    if (m_mode != Mode::answering || m_cardKey != key)
        show(Mode::answering, key, [this, &view] { return answeringView(view, *view.card); });
    // Needed after a fresh build too, as answeringView leaves the slots for status, nudge and
    // button empty.
    refreshAnswering(view);
}

QWidget* TeamCardScreen::answeringView(const TeamGameView& view, const ThinkingCard& card)
{
    auto* list = new StepColumn(kCardMaxWidth, QMarginsF(16, 8, 16, 48), 0);
    list->setObjectName(QStringLiteral("team_answering"));
    if (view.isFirstOfDeck)
        list->addWidget(new DeckInterstitial(card.deck(), true));

    // The same flag decides both the deck's introduction above and what the card face is told, so
    // the two stay opposite: the face gets true just when no introduction is shown.
    auto* flip = new FlipCard(true, new CardBack(card.deck(), QString()), new CardFace(card, !view.isFirstOfDeck));
    flip->setObjectName(QStringLiteral("flip_") + card.id());
    auto* entrance = new WildEntrance(flip, card.type() == CardType::wild);
    entrance->setObjectName(QStringLiteral("wild_") + card.id());
    m_cardBox = new CardBox(entrance);
    m_cardBox->setObjectName(QStringLiteral("team_card"));
    list->addWidget(m_cardBox);
    // placeCard does nothing without m_cardBox, so it can run only now; without this call the new
    // card would have no height of its own until the next resize.
    placeCard();
    list->addSpacing(12);

    m_statusSlot = slot();
    list->addWidget(m_statusSlot);
    list->addSpacing(12);
    list->addWidget(secrecyNote());
    list->addSpacing(12);

    QPointer<TeamCardScreen> self(this);
    // Starting from m_answerText brings the draft back when the view is rebuilt for the same card.
    m_input = new AnswerInput(card, m_answerText, [self](const QString& text) {
        if (self)
            self->answerEdited(text);
    });
    m_input->setInputEnabled(!m_submitting && !view.isLocked);
    // Some inputs may have no text field, hence the test. The filter lets the screen learn when
    // the field gains or loses the focus.
    if (QWidget* field = m_input->answerField())
        field->installEventFilter(this);
    list->addWidget(m_input);

    m_nudgeSlot = slot();
    list->addWidget(m_nudgeSlot);
    list->addSpacing(16);
    m_actionSlot = slot();
    list->addWidget(m_actionSlot);
    list->addStretch(1);
    return list;
}

QWidget* TeamCardScreen::roomStatus(const TeamGameView& view) const
{
    // While the member is in the answer field, an empty widget takes the place of counts, timer
    // and roles, so changes in the room do not distract from writing.
    if (m_answerFocused) {
        auto* quiet = new QWidget;
        quiet->setObjectName(QStringLiteral("team_focus_quiet"));
        return quiet;
    }
    auto* status = new QWidget;
    status->setObjectName(QStringLiteral("team_room_status"));
    auto* column = columnOf(status, 8);
    column->addWidget(new SubmittedProgress(view.shownSubmittedCount(), expectedTotal(view), true, status), 0, Qt::AlignHCenter);
    column->addWidget(timerAndRoles(view));
    return status;
}

QWidget* TeamCardScreen::timerAndRoles(const TeamGameView& view) const
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("team_timer_and_roles"));
    auto* column = columnOf(box, 8);
    // With nobody as timekeeper the notice gets no name.
    const std::optional<QString> keeper = view.roles.holder(TeamRole::timekeeper);
    const std::optional<QString> keeperName = keeper ? std::optional<QString>(view.nameFor(*keeper)) : std::nullopt;
    column->addWidget(new TeamTimerNotice(view.timerRemaining, view.timerAdvisoryExpired, view.isHost(),
                                          view.isTimerPaused, keeperName, box));
    if (!view.roles.isEmpty()) {
        // The function gets its own copy of the view, so it stays usable after the reference
        // passed to this method has ended.
        const TeamGameView copy = view;
        const std::function<QString(const QString&)> nameFor = [copy](const QString& id) { return copy.nameFor(id); };
        auto* strip = new TeamRolesStrip(view.roles, nameFor, box);
        strip->setCentred(true);
        column->addWidget(strip, 0, Qt::AlignHCenter);
    }
    return box;
}

// Brings the answering view up to date without touching the card or the typed text. It uses the
// slots and the input without testing them, so it may run only in answering mode; submit checks
// the mode before it calls this.
void TeamCardScreen::refreshAnswering(const TeamGameView& view)
{
    fill(m_statusSlot, roomStatus(view));
    m_input->setInputEnabled(!m_submitting && !view.isLocked);

    // Locked answers can no longer be improved, so any nudge goes away with the lock.
    const std::optional<EvidenceGap> gap = view.isLocked ? std::nullopt : m_coach.nudgeFor(view.sessionCard->id());
    const std::optional<QString> shown = gap ? std::optional<QString>(gap->headline + gap->followUp) : std::nullopt;
    // The nudge is rebuilt only when its words change. Otherwise each new session view would
    // replace its buttons, and one that had the keyboard focus would lose it.
    if (shown != m_nudgeShown) {
        m_nudgeShown = shown;
        QWidget* nudge = nullptr;
        if (gap) {
            QPointer<TeamCardScreen> self(this);
            nudge = new QWidget;
            auto* column = columnOf(nudge);
            column->setContentsMargins(0, 12, 0, 0);
            column->addWidget(new EvidenceNudge(
                *gap, deckPrinciple(view.card->deck()),
                [self] {
                    if (self && self->m_input)
                        self->m_input->focusAnswerField();
                },
                [self] {
                    if (self)
                        self->submit();
                },
                nudge));
        }
        fill(m_nudgeSlot, nudge);
    }

    if (view.isLocked) {
        // A set m_lockedLine means that the slot already shows the line. The button and hint are
        // forgotten before fill removes them, so refreshSubmit, which returns without a button,
        // cannot reach deleted widgets.
        if (!m_lockedLine) {
            m_submitButton = nullptr;
            m_emptyHint = nullptr;
            m_lockedLine = centred(QStringLiteral("Answers are locked. Waiting for the reveal."), TextRoles::bodyMedium(),
                                   ColorRoles::inkMuted());
            m_lockedLine->setObjectName(QStringLiteral("team_answers_locked"));
            fill(m_actionSlot, m_lockedLine);
        }
        return;
    }
    // The button is made on the first refresh and again if answers are unlocked; in between it is
    // kept, and refreshSubmit changes its state.
    if (!m_submitButton) {
        m_lockedLine = nullptr;
        auto* box = new QWidget;
        auto* column = columnOf(box, 8);
        QPointer<TeamCardScreen> self(this);
        m_submitButton = new BusyButton(QStringLiteral("SUBMIT"), ButtonVariant::filled, [self] {
            if (self)
                self->submit();
        });
        m_submitButton->setObjectName(QStringLiteral("team_submit_answer"));
        m_submitButton->spinner()->setFixedSize(20, 20);
        column->addWidget(m_submitButton);
        m_emptyHint = centred(QStringLiteral("Write something to submit."), TextRoles::bodySmall(), ColorRoles::inkMuted());
        m_emptyHint->setObjectName(QStringLiteral("team_submit_hint"));
        column->addWidget(m_emptyHint);
        fill(m_actionSlot, box);
    }
    refreshSubmit();
}

void TeamCardScreen::refreshSubmit()
{
    if (!m_submitButton)
        return;
    // The same trimming as in submit, so the button is enabled just when submit would accept the
    // text: "   " counts as empty.
    const bool empty = m_answerText.trimmed().isEmpty();
    m_submitButton->setBusy(m_submitting);
    // While an answer is being sent, the enabled state is left to the busy button; it is set again
    // from the text once sending ends.
    if (!m_submitting)
        m_submitButton->setEnabled(!empty);
    m_emptyHint->setVisible(empty);
}

void TeamCardScreen::answerEdited(const QString& text)
{
    // Stored first, because refreshSubmit reads it and a rebuilt answer field starts from it. The
    // session gets the draft with each edit as well.
    m_answerText = text;
    actions()->draftAnswer(text);
    refreshSubmit();
}

QWidget* TeamCardScreen::waitingView(const ThinkingCard& card)
{
    auto* list = new StepColumn(kCardMaxWidth, QMarginsF(16, 24, 16, 48), 0);
    list->setObjectName(QStringLiteral("team_waiting"));
    const DeckStyle& deck = DeckStyle::of(card.deck());
    list->addWidget(new KitIcon(deck.icon, 40, ColorRoles::fixed(deck.color)), 0, Qt::AlignHCenter);
    list->addSpacing(16);
    // A member has nothing to press here: the headline, made once per card,
    // holds the focus while the counts below it are built anew and said.
    KitText* headline = centred(QStringLiteral("Waiting for the team..."), TextRoles::headlineSmall(), ColorRoles::ink());
    headline->setObjectName(QStringLiteral("team_waiting_title"));
    Accessibility::setRole(headline, QAccessible::Heading);
    headline->setFocusPolicy(Qt::TabFocus);
    list->addWidget(headline);
    list->addSpacing(8);
    list->addWidget(centred(QStringLiteral("Everyone thinks differently.\nLet's see how."), TextRoles::bodyMedium(),
                            ColorRoles::inkMuted()));
    list->addSpacing(24);
    // Left empty here: buildGame fills it right after this view is shown and again with each new
    // session view.
    m_waitingSlot = slot();
    list->addWidget(m_waitingSlot);
    list->addStretch(1);
    return list;
}

QWidget* TeamCardScreen::waitingStatus(const TeamGameView& view)
{
    auto* box = new QWidget;
    auto* column = columnOf(box, 16);
    const int total = expectedTotal(view);
    column->addWidget(new SubmittedProgress(view.shownSubmittedCount(), total, false, box));
    column->addWidget(timerAndRoles(view));
    // The count above says what the dots show: one voice for it.
    auto* dots = new SubmittedDots(view.shownSubmittedCount(), total, box);
    Accessibility::setRole(dots, QAccessible::NoRole);
    column->addWidget(dots, 0, Qt::AlignHCenter);
    if (QWidget* recap = answerRecap(view.myAnswerText))
        column->addWidget(recap);
    const bool everyone = view.everyoneSubmitted();
    if (view.isHost()) {
        // With 2 of 4 answers in, the host reads "REVEAL ANYWAY (2/4)"; reveal then asks for
        // confirmation. Once everyone has answered, it is "REVEAL ANSWERS" and no question
        // follows.
        const QString label = everyone ? QStringLiteral("REVEAL ANSWERS")
                                       : QStringLiteral("REVEAL ANYWAY (") + QString::number(view.submittedCount) +
                                             QStringLiteral("/") + QString::number(total) + QStringLiteral(")");
        QPointer<TeamCardScreen> self(this);
        auto* button = filledButton(label, [self] {
            if (self)
                self->reveal();
        });
        button->setObjectName(QStringLiteral("team_host_reveal"));
        KeyboardSupport::markStart(button);
        column->addWidget(button);
    } else {
        auto* line = centred(everyone ? QStringLiteral("Everyone has answered. Waiting for the host to reveal.")
                                      : QStringLiteral("Waiting for the rest of the team."),
                             TextRoles::bodyMedium(), ColorRoles::inkMuted());
        line->setObjectName(QStringLiteral("team_waiting_line"));
        column->addWidget(line);
    }
    return box;
}

QCoro::Task<> TeamCardScreen::submit()
{
    const QString text = m_answerText.trimmed();
    if (text.isEmpty() || m_submitting || !m_view)
        co_return;
    // A copy, because m_view may be replaced or emptied by a render while the answer is on its
    // way.
    const TeamGameView view = *m_view;
    // When the coach finds a gap, nothing is sent yet: the refresh shows the nudge, from which the
    // member can return to the field or call submit again.
    if (view.card && view.sessionCard && m_coach.check(view.sessionCard->id(), text, *view.card)) {
        refreshAnswering(view);
        co_return;
    }
    // Set before the first wait, so a second press while sending returns at the test above. The
    // refresh that follows disables the field and shows the button as busy.
    m_submitting = true;
    m_coach.send();
    if (m_mode == Mode::answering)
        refreshAnswering(view);

    QPointer<TeamCardScreen> self(this);
    qm::ProviderContainer& container = *m_container;
    try {
        const std::shared_ptr<TeamGameActions> actions = this->actions();
        const TeamActionOutcome outcome = co_await actions->submitAnswer(text);
        if (!self)
            co_return;
        // A failure may come back inside the outcome instead of being thrown. Throwing it here
        // lets both kinds end in the one handler below.
        if (outcome.failure())
            std::rethrow_exception(outcome.failure()->exception());
        if (view.card && view.sessionCard) {
            // The attempt is taken and recorded only after the answer went through, so a failed
            // send records none. An empty result means there is nothing to record.
            if (const std::optional<bool> reset = m_coach.takeAttempt(view.sessionCard->id()))
                AnswerCoach::recordAttempt(container, view.card->deck(), *reset);
        }
        co_await container.read(hapticServiceProvider)->submit();
    } catch (...) {
        const QString error = qm::errorText(std::current_exception());
        if (self) {
            hideCurrentSnackBar(this);
            showSnackBar(this, QStringLiteral("Your answer did not send. It is still here — try again."),
                         std::chrono::seconds(4));
            qDebug().noquote() << "submit answer failed:" << error;
        }
    }
    // Tested again because the screen may also have gone during the haptic's wait.
    if (!self)
        co_return;
    // Reached after success and after failure, so the member can send again. By now the session
    // may have moved to the waiting view, whose slots are different, so the controls are refreshed
    // only in answering mode and from the current m_view, not from the copy made before sending.
    m_submitting = false;
    if (m_mode == Mode::answering && m_view)
        refreshAnswering(*m_view);
}

QCoro::Task<> TeamCardScreen::reveal()
{
    if (!m_view)
        co_return;
    const TeamGameView view = *m_view;
    QPointer<TeamCardScreen> self(this);
    // Only an early reveal needs a confirmation, with a message such as "2 of 4 have answered. The
    // rest will show as no answer."
    if (!view.everyoneSubmitted()) {
        const QString message = QString::number(view.submittedCount) + QStringLiteral(" of ") +
                                QString::number(expectedTotal(view)) +
                                QStringLiteral(" have answered. The rest will show as no answer.");
        const bool confirmed = co_await confirmDestructive(this, QStringLiteral("Reveal now?"), message,
                                                           QStringLiteral("REVEAL"), QStringLiteral("WAIT"));
        // The dialog may outlast the screen, so its answer counts only if the screen is still
        // there; after this point members are used again.
        if (!confirmed || !self)
            co_return;
    }
    try {
        const std::shared_ptr<TeamGameActions> actions = this->actions();
        const TeamActionOutcome outcome = co_await actions->revealAnswers();
        if (!self)
            co_return;
        // As in submit, a returned failure joins the thrown ones, so the host gets one message for
        // both.
        if (outcome.failure())
            std::rethrow_exception(outcome.failure()->exception());
    } catch (...) {
        const QString error = qm::errorText(std::current_exception());
        if (self) {
            hideCurrentSnackBar(this);
            showSnackBar(this, QStringLiteral("Could not reveal. Try again."), std::chrono::seconds(4));
            qDebug().noquote() << "reveal failed:" << error;
        }
    }
}

void TeamCardScreen::placeCard()
{
    if (!m_cardBox)
        return;
    const QWidget* top = window();
    const qreal screenHeight = top ? top->height() : height();
    // The card takes 70% of the window but leaves kBelowCard free, and never goes below 260. A
    // window 1500 high gives min(1050, 1100) = 1050, one of 1000 gives min(700, 600) = 600, and
    // one of 600 gives min(420, 200) = 200, raised to 260.
    m_cardBox->setFixedHeight(int(std::max<qreal>(260, std::min(0.7 * screenHeight, screenHeight - kBelowCard))));
}

void TeamCardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height depends on the window, so it is worked out again with each resize; in modes
    // without a card this returns at once.
    placeCard();
}

bool TeamCardScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Comparing with the current input's field leaves out events from a field that show has
    // already replaced.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && m_input &&
        watched == m_input->answerField()) {
        const bool focused = event->type() == QEvent::FocusIn;
        // Acting on a real change only avoids rebuilding the status for a repeated event.
        if (focused != m_answerFocused) {
            m_answerFocused = focused;
            if (m_statusSlot && m_view)
                fill(m_statusSlot, roomStatus(*m_view));
        }
    }
    // The event is passed on, so the field still handles its own focus.
    return QWidget::eventFilter(watched, event);
}

} // namespace qm
