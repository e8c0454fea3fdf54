#pragma once

#include "features/closeout/answer_evidence.h"

#include <QWidget>

#include <functional>

namespace qm {

class KitButton;

// Shown before an answer is sent when it lacks evidence: the gap's headline
// and follow-up, a principle note, and two buttons at the end of a row,
// "ส่งแบบนี้" (send anyway) then "แก้คำตอบ" (revise). Callers pass the gap's
// own principle or their deck's principle sentence. As it first shows it is
// scrolled into view, takes the focus and says its headline and follow-up.
//
// Key: evidence_nudge.
class EvidenceNudge : public QWidget {
    Q_OBJECT
public:
    EvidenceNudge(const EvidenceGap& gap, const QString& principle, std::function<void()> onRevise,
                  std::function<void()> onSendAnyway, QWidget* parent = nullptr);

    // The gap's own principle, else the deck's principle sentence: what the
    // solo screens pass (the team card screen passes the deck's always).
    static QString principleFor(const EvidenceGap& gap, DeckId deck);

    const EvidenceGap& gap() const { return m_gap; }
    QString principle() const { return m_principle; }
    KitButton* sendAnywayButton() const { return m_send; }
    KitButton* reviseButton() const { return m_revise; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    EvidenceGap m_gap;
    QString m_principle;
    KitButton* m_send;
    KitButton* m_revise;
    bool m_broughtToUser = false;
};

} // namespace qm
