#pragma once
// A reaction's chip under a revealed answer: its emoji and count, the
// user's own drawn filled.

#include "features/multiplayer/model/reveal_reaction.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <chrono>
#include <functional>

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

} // namespace qm
