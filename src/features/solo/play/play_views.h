#pragma once
// The parts of the card play screen around its stages: a slot that swaps its
// one view, the top bar with the canvas button, the phase buttons at the
// foot, the wide layout's intro panel and the view of a finished session.

#include "features/solo/controller/solo_game_state.h"

#include "qm/state.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace qm {

class CardPlayScreen;
class KitText;

// Holds one view at a time; a new one replaces (and deletes) the old.
class PlaySlot : public QWidget {
    Q_OBJECT
public:
    explicit PlaySlot(QWidget* parent = nullptr);
    void set(QWidget* view);
    QWidget* view() const { return m_view; }

private:
    QVBoxLayout* m_column;
    QWidget* m_view = nullptr;
};

// The canvas icon and "k/12", k the canvas's filled fields; it watches the
// session's canvas and pushes the canvas route when pressed.
//
// Key: canvas_button.
class CanvasButton : public QAbstractButton {
    Q_OBJECT
public:
    CanvasButton(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);

    // "k/12", or empty while the canvas has no value.
    QString countText() const;
    // Whether the count is drawn in the muted colour (k is 0).
    bool countMuted() const;
    QString spokenLabel() const { return accessibleName(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render(qm::WidgetRef& ref);

    QString m_sessionId;
    KitText* m_count;
    std::optional<int> m_filled;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

// The exit button, the progress and the canvas button, then the deck arc,
// the problem spine and (in a guided sprint) the lens line.
//
// Keys: play_exit, play_progress.
class PlayTopBar : public QWidget {
    Q_OBJECT
public:
    PlayTopBar(CardPlayScreen& screen, const SoloGameState& state, QWidget* lensLine = nullptr,
               QWidget* parent = nullptr);

    // "Card 2 of 6. THINK: Where can AI actually help."
    static QString progressLabel(const SoloGameState& state);
    // The 1-based position shown, over the number of dealt cards.
    static int shownIndex(const SoloGameState& state);
};

// The phase buttons at the foot (nothing in phase next).
//
// Keys: play_flip, play_skip, play_write, play_next.
QWidget* buildBottomActions(CardPlayScreen& screen, const SoloGameState& state);

// "FLIP THE CARD", or "BREAK THE RULES" for a wild card after its deck's first.
QString flipLabel(const SoloGameState& state);

// The entering-a-deck banner and the hand-off from the deck just left, as
// the compact entrance block and the wide intro panel show them; null when
// the card does not open a deck.
QWidget* buildDeckEntrance(const SoloGameState& state);

// A completed session: its counts, SEE THE SUMMARY and OPEN THE CANVAS.
//
// Keys: play_finished, finished_counts, finished_summary, finished_canvas.
class FinishedView : public QWidget {
    Q_OBJECT
public:
    FinishedView(CardPlayScreen& screen, const SoloGameState& state, QWidget* parent = nullptr);

    // "3 of 5 cards answered · 2 insights kept"
    static QString countsLine(const SoloGameState& state);
};

} // namespace qm
