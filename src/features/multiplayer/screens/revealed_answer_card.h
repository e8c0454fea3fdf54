#pragma once
// One revealed answer on the reveal screen: who wrote it, what it says and
// its reactions.

#include "domain/models/reaction.h"
#include "domain/models/team_answer.h"
#include "features/multiplayer/model/reveal_reaction.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace qm {

class KeyedSlot;
class KitText;
class ReactionBar;

// One revealed answer: who wrote it, what it says, and its reactions.
class RevealedAnswerCard : public QWidget {
    Q_OBJECT
public:
    RevealedAnswerCard(TeamAnswer answer, int index, bool own, QString userId, std::optional<QString> authorName,
                       std::function<void(RevealReaction)> onReact, QWidget* parent = nullptr);

    const TeamAnswer& answer() const { return m_answer; }
    bool isOwn() const { return m_own; }
    // The name line as shown (upper case).
    QString nameLine() const;
    // What the reaction chips are grouped under: whose answer they react to.
    QString reactionsName() const { return m_reactionsName; }
    // The reaction bar shows under a non-blank answer while reactions are
    // not muted.
    void setReactions(const QList<Reaction>& reactions, bool muted);

    // Reactions of the answer by their raw text.
    static std::map<QString, int> countsOf(const QList<Reaction>& reactions, const QString& answerId);
    // The user's first reaction on the answer that names a reaction.
    static std::optional<RevealReaction> mineOf(const QList<Reaction>& reactions, const QString& answerId,
                                                const QString& userId);

private:
    TeamAnswer m_answer;
    bool m_own;
    QString m_userId;
    std::function<void(RevealReaction)> m_onReact;
    KitText* m_name;
    QString m_reactionsName;
    KeyedSlot* m_reactions;
    QPointer<ReactionBar> m_bar;
};

} // namespace qm
