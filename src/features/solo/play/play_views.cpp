/*
 * Builds the parts around the card in play: the bar above it, the buttons below it, the entrance
 * of a new deck and the view of a completed session. These take their values from a SoloGameState
 * once, when they are built, so a changed state needs new ones; the canvas button instead watches
 * its provider and updates itself. Clicks that act on the session go back to the CardPlayScreen
 * through guarded pointers, mostly as named tasks given to its run method. The slot is a plain
 * holder for views that are swapped.
 */
#include "features/solo/play/play_views.h"
#include "core/theme/app_colors.h"
#include "core/widgets/layouts.h"

#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_icons.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/canvas/canvas_controller.h"
#include "features/cards/deck_interstitial.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/widgets/carried_answer.h"
#include "features/solo/widgets/deck_arc.h"
#include "features/solo/widgets/deck_handoff.h"
#include "features/solo/widgets/problem_spine.h"

#include "qm/router.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kCanvasIcon{0xe871}; // dashboard

// Runs a screen action from a control, through the screen's failure report.
std::function<void()> action(CardPlayScreen& screen, const char* what,
                             std::function<QCoro::Task<>(CardPlayScreen&)> task)
{
    // The handler may outlive the screen, so it holds a guarded pointer and does nothing once the
    // screen is gone. The name is kept as a bare pointer, so it must stay valid as long as the
    // handler does, as a string literal will.
    QPointer<CardPlayScreen> self(&screen);
    return [self, what, task] {
        if (self)
            self->run(what, task);
    };
}

// The card count and the deck's tagline: side by side where both fit, else
// the tagline under the count, on two lines if it must, so neither is cut.
class ProgressLine : public QWidget {
public:
    // Starts side by side, and resizeEvent settles the direction once a width is known. The
    // stretch at each end keeps the texts in the middle.
    ProgressLine(const QString& count, const QString& tagline, QWidget* parent) : QWidget(parent)
    {
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(kGap);
        m_count = new KitText(count, TextRoles::labelMedium(), ColorRoles::inkMuted(), this);
        m_count->setObjectName(QStringLiteral("play_progress_count"));
        m_count->setSingleLine(true);
        // A fixed width keeps the count whole when space is short; the tagline may wrap instead.
        m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_box->addStretch(1);
        m_box->addWidget(m_count, 0, Qt::AlignCenter);
        if (!tagline.isEmpty()) {
            m_tagline = new KitText(tagline, TextRoles::labelMedium(), ColorRoles::inkMuted(), this);
            m_tagline->setObjectName(QStringLiteral("play_progress_tagline"));
            m_tagline->setMaxLines(2);
            m_tagline->setAlignment(Qt::AlignCenter);
            m_box->addWidget(m_tagline, 0, Qt::AlignHCenter);
        }
        m_box->addStretch(1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A count of 50 alone needs 50; a tagline of 200 makes it 50 + 6 + 200 = 256, which still
        // fits a width of 256 but stacks at 255.
        const int oneLine = m_count->sizeHint().width() + (m_tagline ? kGap + m_tagline->sizeHint().width() : 0);
        const auto direction = oneLine <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_box->direction() != direction)
            m_box->setDirection(direction);
    }

private:
    // Serves both as the box's spacing and in the width sum of resizeEvent, which would misjudge
    // the fit if the two differed.
    static constexpr int kGap = 6;
    QBoxLayout* m_box;
    KitText* m_count;
    KitText* m_tagline = nullptr;
};

} // namespace

// --- PlaySlot ------------------------------------------------------------------

PlaySlot::PlaySlot(QWidget* parent) : QWidget(parent), m_column(columnOf(this))
{
}

// The view already held must not be passed in again: it would be added back while queued for
// deletion. Null leaves the slot empty.
void PlaySlot::set(QWidget* view)
{
    if (m_view) {
        // Hiding takes the old view out of the layout at once. Its deletion waits for the event
        // loop, as this call may come from a handler inside that view.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    if (view)
        m_column->addWidget(view);
}

// --- CanvasButton ----------------------------------------------------------------

CanvasButton::CanvasButton(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QAbstractButton(parent)
    , m_sessionId(std::move(sessionId))
    , m_count(new KitText(QString(), TextRoles::labelLarge(), ColorRoles::inkMuted(), this))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("canvas_button"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Your AI Opportunity Canvas"));
    auto* row = rowOf(this, 4);
    row->setContentsMargins(12, 0, 12, 0);
    auto* icon = new KitIcon(kCanvasIcon, 22, ColorRoles::ink(), this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    m_count->setSingleLine(true);
    // Clicks on the icon or the count must reach the button beneath them.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The router is looked up at click time, when the button sits in its window; without one the
    // click does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (qm::Router* router = AppNavigation::routerFor(this))
            router->push(AppRoutes::pathCanvas(m_sessionId));
    });
    // Comes after the row is in place. This first render also subscribes to the canvas, through
    // watch, and later changes call render again.
    m_ref.renderNow();
}

void CanvasButton::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<Opportunity> canvas = ref.watch(canvasControllerProvider(m_sessionId));
    // Unset means that no canvas value is at hand, which differs from a count of 0: unset hides
    // the count, while 0 shows a muted "0/12".
    m_filled = canvas.valueOrNull() ? std::optional<int>(canvas.valueOrNull()->filledCount()) : std::nullopt;
    m_count->setText(countText());
    m_count->setVisible(m_filled.has_value());
    m_count->setColor(countMuted() ? ColorRoles::inkMuted() : ColorRoles::ink());
    // With 3 fields filled this reads "Open the canvas. 3 of 12 fields filled in.", which tells
    // more than the visible "3/12".
    const QString label = m_filled ? QStringLiteral("Open the canvas. ") + QString::number(*m_filled) +
                                         QStringLiteral(" of 12 fields filled in.")
                                   : QStringLiteral("Open the canvas");
    Accessibility::makeSingleNode(this, QAccessible::Button, label);
    // A new count can change the width, as from "9/12" to "10/12", so the parent layout has to ask
    // for sizeHint again.
    updateGeometry();
}

QString CanvasButton::countText() const
{
    return m_filled ? QString::number(*m_filled) + QStringLiteral("/12") : QString();
}

// An unset count is taken as 0 here, so render can ask without checking first.
bool CanvasButton::countMuted() const
{
    return m_filled.value_or(0) == 0;
}

QSize CanvasButton::sizeHint() const
{
    // At least 48 wide and always 48 high. An icon asking for 22 between two margins of 12 comes
    // to 46, so without a count the minimum applies.
    return QSize(std::max(48, layout()->sizeHint().width()), 48);
}

void CanvasButton::paintEvent(QPaintEvent*)
{
    // At rest nothing is drawn here, as the icon and count are child widgets that paint
    // themselves; the shade only marks hover or press.
    if (!underMouse() && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The press is tested first, so a button both hovered and pressed gets the stronger shade.
    const QColor shade = AppColors::withOpacity(PaletteContext::palette(this).ink, isDown() ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

// --- PlayTopBar ----------------------------------------------------------------------

int PlayTopBar::shownIndex(const SoloGameState& state)
{
    // Turns the 0-based index into the number shown, so index 0 gives 1. Without a current card it
    // falls back to the stored index, or to 0 when there is no session.
    if (const std::optional<int> at = state.currentCardIndex())
        return *at + 1;
    return (state.session() ? state.storedIndex() : 0) + 1;
}

QString PlayTopBar::progressLabel(const SoloGameState& state)
{
    QString label = QStringLiteral("Card ") + QString::number(shownIndex(state)) + QStringLiteral(" of ") +
                    QString::number(state.cardCount());
    // Only a current card gives a deck to name; otherwise the label stops at the count, such as
    // "Card 1 of 6".
    if (const std::optional<ThinkingCard> card = state.currentCard()) {
        const DeckStyle& style = DeckStyle::of(card->deck());
        label += QStringLiteral(". ") + style.label + QStringLiteral(": ") + style.tagline + QStringLiteral(".");
    }
    return label;
}

PlayTopBar::PlayTopBar(CardPlayScreen& screen, const SoloGameState& state, QWidget* lensLine, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("play_top_bar"));
    auto* column = columnOf(this, 6);
    column->setContentsMargins(8, 4, 8, 4);

    auto* bar = new QWidget(this);
    auto* row = rowOf(bar, 8);
    auto* exitButton = new IconButton(AppIcons::close, QStringLiteral("Exit session"),
                                      action(screen, "exit session", [](CardPlayScreen& s) { return s.exit(); }));
    exitButton->setObjectName(QStringLiteral("play_exit"));
    exitButton->setToolTip(QStringLiteral("Exit session"));
    row->addWidget(exitButton, 0, Qt::AlignVCenter);

    auto* progress = new QWidget(bar);
    progress->setObjectName(QStringLiteral("play_progress"));
    auto* progressRow = rowOf(progress);
    const std::optional<ThinkingCard> current = state.currentCard();
    progressRow->addWidget(new ProgressLine(QString::number(shownIndex(state)) + QStringLiteral(" / ") +
                                                QString::number(state.cardCount()),
                                            current ? DeckStyle::of(current->deck()).tagline : QString(), progress));
    // The count and tagline become one node for assistive tools, read as a full sentence.
    Accessibility::makeSingleNode(progress, QAccessible::StaticText, progressLabel(state));
    row->addWidget(progress, 1);
    row->addWidget(new CanvasButton(screen.container(), screen.sessionId(), bar), 0, Qt::AlignVCenter);
    column->addWidget(bar);

    // Holds the deck of each card in play order, so a deck with several cards appears several
    // times and the arc's index can point at a card.
    std::vector<DeckId> decks;
    for (const ThinkingCard& card : state.cards())
        decks.push_back(card.deck());
    auto* arc = new DeckArc(decks, shownIndex(state) - 1, this);
    auto* arcBox = new QWidget(this);
    auto* arcRow = rowOf(arcBox);
    arcRow->setContentsMargins(8, 0, 8, 0);
    arcRow->addWidget(arc);
    column->addWidget(arcBox);

    const QString problem = state.session() ? state.session()->problem() : QString();
    QPointer<CardPlayScreen> self(&screen);
    auto* spine = new ProblemSpine(problem, [self] {
        if (self)
            self->run("edit problem", [](CardPlayScreen& s) { return s.editProblem(); });
    });
    auto* spineBox = new QWidget(this);
    auto* spineRow = rowOf(spineBox);
    spineRow->setContentsMargins(8, 0, 8, 0);
    spineRow->addWidget(spine);
    column->addWidget(spineBox);
    // The line is optional. When given, it goes at the very bottom, and adding it to the column
    // makes the bar its parent.
    if (lensLine)
        column->addWidget(lensLine);
}

// --- Bottom actions --------------------------------------------------------------------

QString flipLabel(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    // The special label needs a current card that is wild and is not the first of its deck; a wild
    // card in first place gets the plain one.
    const bool laterWild = card && card->type() == CardType::wild && !state.isFirstCardOfDeck();
    return laterWild ? QStringLiteral("BREAK THE RULES") : QStringLiteral("FLIP THE CARD");
}

QWidget* buildBottomActions(CardPlayScreen& screen, const SoloGameState& state)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("play_actions"));
    auto* row = rowOf(box, 8);
    row->setContentsMargins(16, 12, 16, 16);
    // One handler serves both SKIP and the button of the insight phase, so skipping a card and
    // moving on after an insight take the same path.
    const auto next = action(screen, "next card", [](CardPlayScreen& s) { return s.next(); });
    switch (state.phase()) {
    case SoloPhase::cardIntro: {
        auto* flip = filledButton(flipLabel(state), action(screen, "flip card", [](CardPlayScreen& s) { return s.flip(); }));
        flip->setObjectName(QStringLiteral("play_flip"));
        row->addWidget(flip);
        break;
    }
    case SoloPhase::thinking: {
        auto* skip = textButton(QStringLiteral("SKIP"), next);
        skip->setObjectName(QStringLiteral("play_skip"));
        row->addWidget(skip);
        const std::optional<ThinkingCard> card = state.currentCard();
        const bool wild = card && card->type() == CardType::wild;
        QPointer<CardPlayScreen> self(&screen);
        // A wild card changes the label only; either way the click calls startAnswering, guarded
        // here because it does not pass through action().
        auto* write = filledButton(wild ? QStringLiteral("RE-DESIGN IT") : QStringLiteral("WRITE"), [self] {
            if (self)
                self->startAnswering();
        });
        write->setObjectName(QStringLiteral("play_write"));
        row->addWidget(write, 1);
        break;
    }
    case SoloPhase::insight: {
        // On the last card the button says FINISH but still runs next().
        auto* button = filledButton(state.isLastCard() ? QStringLiteral("FINISH") : QStringLiteral("NEXT CARD"), next);
        button->setObjectName(QStringLiteral("play_next"));
        row->addWidget(button);
        break;
    }
    case SoloPhase::next:
    case SoloPhase::answering: // the answering stage brings its own actions
    case SoloPhase::finished:
    case SoloPhase::error: return nullptr;
    }
    return box;
}

// --- Deck entrance -------------------------------------------------------------------------

QWidget* buildDeckEntrance(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    // A card further into its deck has no entrance, so callers must accept null.
    if (!card || !state.isFirstCardOfDeck())
        return nullptr;
    auto* box = new QWidget;
    auto* column = columnOf(box, 8);
    column->setContentsMargins(16, 4, 16, 4);
    column->addWidget(new DeckInterstitial(card->deck(), box));
    // The hand-off needs a deck to come from; without one the banner stands alone.
    if (const std::optional<DeckId> previous = state.previousDeck()) {
        std::vector<CarriedAnswer> carried;
        for (const CarriedItem& item : state.carriedFrom(*previous))
            carried.push_back(CarriedAnswer{item.text, item.isInsight});
        column->addWidget(new DeckHandoff(*previous, card->deck(), std::move(carried), box));
    }
    return box;
}

// --- FinishedView ------------------------------------------------------------------------------

QString FinishedView::countsLine(const SoloGameState& state)
{
    return QString::number(state.answeredCount()) + QStringLiteral(" of ") + QString::number(state.cardCount()) +
           QStringLiteral(" cards answered · ") + QString::number(state.insightCount()) +
           QStringLiteral(" insights kept");
}

FinishedView::FinishedView(CardPlayScreen& screen, const SoloGameState& state, QWidget* parent) : QWidget(parent)
{
    using namespace std::chrono_literals;
    setObjectName(QStringLiteral("play_finished"));
    auto* outer = columnOf(this);
    // This stretch and its twin at the end share the spare height, which centres the content.
    outer->addStretch(1);
    auto* content = new QWidget(this);
    content->setMaximumWidth(480);
    auto* column = columnOf(content, 12);
    column->setContentsMargins(24, 0, 24, 0);

    auto* icon = new KitIcon(KitIcons::checkCircle, 56, ColorRoles::fixed(AppColors::success()));
    // Icon, title and counts are given 0, 60 and 120 ms, so they come in from top to bottom; the
    // buttons are added without a reveal.
    column->addWidget(new RevealIn(icon, 0ms), 0, Qt::AlignHCenter);

    auto* title = new QWidget;
    auto* titleLines = columnOf(title);
    for (const QString& line : {QStringLiteral("Thinking is done."), QStringLiteral("Now test it.")}) {
        auto* text = new KitText(line, TextRoles::headlineSmall(), ColorRoles::ink(), title);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        titleLines->addWidget(text);
    }
    column->addWidget(new RevealIn(title, 60ms));

    auto* counts = new KitText(countsLine(state), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    counts->setObjectName(QStringLiteral("finished_counts"));
    counts->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(new RevealIn(counts, 120ms));
    column->addSpacing(12);

    // The handlers keep their own copy of the id and a guarded pointer to the screen, so they hold
    // no reference to the constructor's arguments and a click after the screen is gone does
    // nothing.
    const QString id = screen.sessionId();
    QPointer<CardPlayScreen> self(&screen);
    auto* summary = filledButton(QStringLiteral("SEE THE SUMMARY"), [self, id] {
        if (self)
            AppNavigation::goSummary(self, id);
    });
    summary->setObjectName(QStringLiteral("finished_summary"));
    column->addWidget(summary);
    auto* canvas = outlinedButton(QStringLiteral("OPEN THE CANVAS"), [self, id] {
        if (self)
            AppNavigation::goCanvas(self, id);
    });
    canvas->setObjectName(QStringLiteral("finished_canvas"));
    canvas->setFullWidth(true);
    column->addWidget(canvas);

    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

} // namespace qm
