#pragma once

#include "qm/state.h"

#include <QString>
#include <QWidget>

namespace qm {

class CardPlayScreen;
class FacilitatorPanel;

// Shows the facilitator's follow-up for the card in play, and only for it.
//
// Key: facilitator_section.
class FacilitatorSection : public QWidget {
    Q_OBJECT
public:
    FacilitatorSection(CardPlayScreen& screen, QString cardId, QWidget* parent = nullptr);

    FacilitatorPanel* panel() const { return m_panel; }

private:
    void render(qm::WidgetRef& ref);

    CardPlayScreen* m_screen;
    QString m_cardId;
    FacilitatorPanel* m_panel = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
