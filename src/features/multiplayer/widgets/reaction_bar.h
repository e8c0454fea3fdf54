#pragma once
// The reactions under a revealed answer: one chip per reaction with its
// count, the user's own drawn filled. Tapping a chip always sends that
// reaction, also the one already the user's: the server decides what a
// second one means and the chips show what it sends back.

#include "features/multiplayer/model/reveal_reaction.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace qm {

class AnimatedValue;
class KitText;

// One reaction with its count. The fill of the user's own reaction comes and
// goes over 200 ms, at once under reduced motion.
class ReactionChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFillChange{200};

    ReactionChip(RevealReaction reaction, int count, bool mine, std::function<void()> onTap, QWidget* parent = nullptr);

    // The face the emoji are drawn in, before the text faces.
    static QString emojiFamily();

    RevealReaction reaction() const { return m_reaction; }
    int count() const { return m_count; }
    bool isMine() const { return m_mine; }
    void setState(int count, bool mine);
    // "Strong. 2. You reacted", "Insight. No reactions".
    QString label() const;
    // How far the chip is drawn as the user's, 0 to 1.
    qreal fill() const;
    QColor fillColor() const;
    QColor countColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    RevealReaction m_reaction;
    int m_count;
    bool m_mine;
    KitText* m_countText;
    AnimatedValue* m_fill;
};

class ReactionBar : public QWidget {
    Q_OBJECT
public:
    // Counts by reaction text; texts that are no wire key show on no chip.
    ReactionBar(std::map<QString, int> counts, std::function<void(RevealReaction)> onReact,
                std::optional<RevealReaction> mine, QWidget* parent = nullptr);

    // New counts and the user's reaction, on the chips already there.
    void setReactions(const std::map<QString, int>& counts, std::optional<RevealReaction> mine);
    // The chip of a reaction (each reaction has one).
    ReactionChip* chip(RevealReaction reaction) const;

    // A chip's count: the entry of its wire key, 0 without one.
    static int countOf(const std::map<QString, int>& counts, RevealReaction reaction);

private:
    QList<ReactionChip*> m_chips;
};

} // namespace qm
