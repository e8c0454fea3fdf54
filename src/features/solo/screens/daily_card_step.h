#pragma once

#include "domain/models/thinking_card.h"

#include <QWidget>

namespace qm {

class BasisTag;
class BusyButton;
class DailyCardScreen;
class EvidenceNudge;
class FlipCard;
class GrowingTextField;
class KitButton;
class ValidationLine;
class WildEntrance;

// The card step of the daily: the date header, today's card (face down until
// flipped) and the answer panel. Compact windows stack them; wider ones put
// the card at the left (5 parts) and the panel at the right (6 parts).
// Keys: daily_card_step, daily_header, daily_card, daily_answer_panel,
// daily_answer_scroll (wide).
class DailyCardStep : public QWidget {
    Q_OBJECT
public:
    DailyCardStep(DailyCardScreen& screen, const ThinkingCard& card, bool wide, QWidget* parent = nullptr);

    bool isWide() const { return m_wide; }
    FlipCard* flipCard() const { return m_flipCard; }
    WildEntrance* entrance() const { return m_entrance; }
    QWidget* header() const { return m_header; }
    QWidget* cardBox() const { return m_cardBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildPanel();

    DailyCardScreen& m_screen;
    ThinkingCard m_card;
    bool m_wide;
    QWidget* m_header = nullptr;
    QWidget* m_cardBox = nullptr;
    WildEntrance* m_entrance = nullptr;
    FlipCard* m_flipCard = nullptr;
    QWidget* m_panel = nullptr;
    // What the panel was built for: the flip and whether a nudge shows.
    int m_panelKey = -1;
    GrowingTextField* m_field = nullptr;
    BasisTag* m_basis = nullptr;
    ValidationLine* m_error = nullptr;
    BusyButton* m_save = nullptr;
    KitButton* m_flip = nullptr;
};

} // namespace qm
