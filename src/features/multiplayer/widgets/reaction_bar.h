#pragma once
// The reactions under a revealed answer: one chip per reaction with its
// count, the user's own drawn filled. Tapping a chip always sends that
// reaction, also the one already the user's: the server decides what a
// second one means and the chips show what it sends back.

#include "features/multiplayer/widgets/reveal_reaction.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace qm {

class KitText;

class ReactionChip : public QAbstractButton {
    Q_OBJECT
public:
    ReactionChip(RevealReaction reaction, int count, bool mine, std::function<void()> onTap, QWidget* parent = nullptr);

    RevealReaction reaction() const { return m_reaction; }
    int count() const { return m_count; }
    bool isMine() const { return m_mine; }
    // "Strong. 2. You reacted", "Insight. No reactions".
    QString label() const;
    QColor fillColor() const;
    QColor countColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RevealReaction m_reaction;
    int m_count;
    bool m_mine;
    KitText* m_countText;
};

class ReactionBar : public QWidget {
    Q_OBJECT
public:
    // Counts by reaction text; texts that are no wire key show on no chip.
    ReactionBar(std::map<QString, int> counts, std::function<void(RevealReaction)> onReact,
                std::optional<RevealReaction> mine, QWidget* parent = nullptr);

    // The chip of a reaction (each reaction has one).
    ReactionChip* chip(RevealReaction reaction) const;

    // A chip's count: the entry of its wire key, 0 without one.
    static int countOf(const std::map<QString, int>& counts, RevealReaction reaction);

private:
    QList<ReactionChip*> m_chips;
};

} // namespace qm
