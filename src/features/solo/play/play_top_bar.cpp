/*
 * Lays out the bar above the card in rows: exit, progress and canvas button, then the deck arc,
 * the problem and an optional line handed in by the caller. The bar takes its values from the
 * state once, in the constructor, so a new card needs a new bar. The visible count, the spoken
 * label and the arc all start from shownIndex, which keeps them on the same card.
 */
#include "features/solo/play/play_top_bar.h"
#include "core/widgets/layouts.h"

#include "core/theme/app_icons.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "features/solo/play/canvas_button.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/widgets/deck_arc.h"
#include "features/solo/widgets/problem_spine.h"

#include <QBoxLayout>

namespace qm {

namespace {

// The card count and the deck's tagline: side by side where both fit, else
// the tagline under the count, on two lines if it must, so neither is cut.
class ProgressLine : public QWidget {
public:
    // The stretches at both ends centre the texts along the line. The count has a fixed width, so
    // the tagline gives way when space is short. With an empty tagline m_tagline stays null, which
    // resizeEvent has to allow for.
    ProgressLine(const QString& count, const QString& tagline, QWidget* parent) : QWidget(parent)
    {
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(kGap);
        m_count = new KitText(count, TextRoles::labelMedium(), ColorRoles::inkMuted(), this);
        m_count->setObjectName(QStringLiteral("play_progress_count"));
        m_count->setSingleLine(true);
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
        // Adds up the widths the texts ask for: a count of 40 and a tagline of 150 need 40 + 6 +
        // 150 = 196, so they share a line at width 200 and stack at 180.
        const int oneLine = m_count->sizeHint().width() + (m_tagline ? kGap + m_tagline->sizeHint().width() : 0);
        const auto direction = oneLine <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Setting the direction invalidates the layout, so it is done only on a real change.
        if (m_box->direction() != direction)
            m_box->setDirection(direction);
    }

private:
    static constexpr int kGap = 6;
    QBoxLayout* m_box;
    KitText* m_count;
    KitText* m_tagline = nullptr;
};

} // namespace

// The index from the state starts at 0, so index 1 shows as 2. With no current card the stored
// index stands in, and without a session the result is 1.
int PlayTopBar::shownIndex(const SoloGameState& state)
{
    if (const std::optional<int> at = state.currentCardIndex())
        return *at + 1;
    return (state.session() ? state.storedIndex() : 0) + 1;
}

// Without a current card the label ends after the count, as in "Card 3 of 6", and names no deck.
QString PlayTopBar::progressLabel(const SoloGameState& state)
{
    QString label = QStringLiteral("Card ") + QString::number(shownIndex(state)) + QStringLiteral(" of ") +
                    QString::number(state.cardCount());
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
    KeyboardSupport::markChrome(this);
    auto* column = columnOf(this, 6);
    column->setContentsMargins(8, 4, 8, 4);

    auto* bar = new QWidget(this);
    auto* row = rowOf(bar, 8);
    auto* exitButton = new IconButton(AppIcons::close, QStringLiteral("Exit session"),
                                      screen.action("exit session", [](CardPlayScreen& s) { return s.exit(); }));
    exitButton->setObjectName(QStringLiteral("play_exit"));
    exitButton->setToolTip(QStringLiteral("Exit session"));
    row->addWidget(exitButton, 0, Qt::AlignVCenter);

    auto* progress = new QWidget(bar);
    progress->setObjectName(QStringLiteral("play_progress"));
    // Room above and below the count and tagline once they take more lines
    // than the buttons beside them are high.
    auto* progressRow = rowOf(progress, 0, QMargins(0, 8, 0, 8));
    const std::optional<ThinkingCard> current = state.currentCard();
    progressRow->addWidget(new ProgressLine(QString::number(shownIndex(state)) + QStringLiteral(" / ") +
                                                QString::number(state.cardCount()),
                                            current ? DeckStyle::of(current->deck()).tagline : QString(), progress));
    // Assistive tools get the full sentence as one node, instead of "2 / 6" and the tagline apart.
    Accessibility::makeSingleNode(progress, QAccessible::StaticText, progressLabel(state));
    row->addWidget(progress, 1);
    row->addWidget(new CanvasButton(screen.container(), screen.sessionId(), bar), 0, Qt::AlignVCenter);
    column->addWidget(bar);

    // One entry for each card, not each deck: three cards of one deck give the same id three
    // times. The arc's index counts from 0, hence the 1 taken off again below.
    std::vector<DeckId> decks;
    for (const ThinkingCard& card : state.cards())
        decks.push_back(card.deck());
    auto* arc = new DeckArc(decks, shownIndex(state) - 1, this);
    auto* arcBox = new QWidget(this);
    auto* arcRow = rowOf(arcBox);
    arcRow->setContentsMargins(8, 0, 8, 0);
    arcRow->addWidget(arc);
    column->addWidget(arcBox);

    // Without a session the problem row is still built, with an empty text.
    const QString problem = state.session() ? state.session()->problem() : QString();
    auto* spine =
        new ProblemSpine(problem, screen.action("edit problem", [](CardPlayScreen& s) { return s.editProblem(); }));
    auto* spineBox = new QWidget(this);
    auto* spineRow = rowOf(spineBox);
    spineRow->setContentsMargins(8, 0, 8, 0);
    spineRow->addWidget(spine);
    column->addWidget(spineBox);
    if (lensLine)
        column->addWidget(lensLine);
}

} // namespace qm
