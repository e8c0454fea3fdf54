/*
 * Builds the card for one revealed answer and keeps its reaction bar up to date. The constructor
 * lays out the name line, the answer text and an empty slot; the bar appears in that slot only
 * once setReactions is called. Each such call receives the reactions as a list, from which the
 * counts and the user's own pick for this answer are worked out afresh. A chip press goes out
 * through the callback given at construction and changes nothing in the card itself, so a new
 * count shows only after the next setReactions.
 */
#include "features/multiplayer/screens/revealed_answer_card.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/keyed_slot.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "features/multiplayer/screens/team_screen_frame.h"
#include "features/multiplayer/widgets/reaction_bar.h"

#include <QHBoxLayout>

namespace qm {

RevealedAnswerCard::RevealedAnswerCard(TeamAnswer answer, int index, bool own, QString userId,
                                       std::optional<QString> authorName, std::function<void(RevealReaction)> onReact,
                                       QWidget* parent)
    : QWidget(parent)
    , m_answer(std::move(answer))
    , m_own(own)
    , m_userId(std::move(userId))
    , m_onReact(std::move(onReact))
{
    // Reads the member: the parameter was already moved from in the initialiser list.
    setObjectName(QStringLiteral("reveal_answer_") + m_answer.id());
    auto* frame = new RoundedBox(ColorRoles::surface(), own ? ColorRoles::ink() : ColorRoles::border(), 28, own ? 1.5 : 1);
    columnOf(this)->addWidget(frame);
    auto* column = columnOf(frame);
    column->setContentsMargins(20, 20, 20, 20);

    // The index counts from zero, so an unnamed answer of another player at index 2 becomes
    // "Player 3". Only the name line puts it in upper case, as "PLAYER 3"; the reaction group and
    // the accessible name keep it as it is here.
    QString name = authorName.value_or(own ? QStringLiteral("You") : QStringLiteral("Player ") + QString::number(index + 1));
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_name = TeamParts::keyedText(QStringLiteral("reveal_answer_name"), name.toUpper(), TextRoles::labelSmall(),
                                  ColorRoles::inkMuted());
    m_name->setSingleLine(true);
    nameRow->addWidget(m_name);
    if (own)
        nameRow->addWidget(TeamParts::text(QStringLiteral("(YOU)"), TextRoles::labelSmall(), ColorRoles::inkMuted()));
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // The chips read only their reaction and count: their group says whose
    // answer they are under.
    m_reactionsName = own ? QStringLiteral("Reactions to your answer") : QStringLiteral("Reactions to ") + name;
    column->addSpacing(8);

    // An answer of nothing but spaces counts as blank too. setReactions makes the same test, so an
    // answer shown as "No answer" has no reaction bar.
    const bool blank = m_answer.content().trimmed().isEmpty();
    KitText* body = blank ? TeamParts::text(QStringLiteral("No answer"), TextRoles::bodyLarge(), ColorRoles::inkMuted())
                          : TeamParts::text(m_answer.content(), TextRoles::bodyLarge(), ColorRoles::ink());
    if (blank)
        body->setStyleAdjust([](TextStyle s) { return s.withItalic(); });
    body->setObjectName(QStringLiteral("reveal_answer_body"));
    column->addWidget(body);

    m_reactions = new KeyedSlot(frame);
    column->addWidget(m_reactions);

    // A Tab stop of its own that reads whose answer it is and what it says
    // (a sighted user reads both); its reaction chips are inside it, so a
    // screen reader names the answer before them.
    Accessibility::setRole(this, QAccessible::Grouping);
    setAccessibleName(name + (own ? QStringLiteral(" (you): ") : QStringLiteral(": "))
                      + (blank ? QStringLiteral("No answer") : m_answer.content().trimmed()));
    setFocusPolicy(Qt::TabFocus);
}

QString RevealedAnswerCard::nameLine() const
{
    return m_name->text();
}

void RevealedAnswerCard::setReactions(const QList<Reaction>& reactions, bool muted)
{
    // A blank answer loses the bar even when the list holds reactions to it. The separate slot key
    // takes away the bar together with the spacing above it, which lives in the same box.
    if (muted || m_answer.content().trimmed().isEmpty()) {
        m_reactions->present(QStringLiteral("none"), {});
        return;
    }
    const std::map<QString, int> counts = countsOf(reactions, m_answer.id());
    const std::optional<RevealReaction> mine = mineOf(reactions, m_answer.id(), m_userId);
    // One bar for as long as it shows, so that a chip's fill can move.
    QPointer<RevealedAnswerCard> self(this);
    m_reactions->present(QStringLiteral("bar"), [self, counts, mine]() -> QWidget* {
        auto* box = new QWidget;
        auto* column = columnOf(box);
        column->addSpacing(16);
        self->m_bar = new ReactionBar(counts,
                                      [self](RevealReaction reaction) {
                                          if (self && self->m_onReact)
                                              self->m_onReact(reaction);
                                      },
                                      mine);
        Accessibility::setRole(self->m_bar, QAccessible::Grouping);
        self->m_bar->setAccessibleName(self->m_reactionsName);
        column->addWidget(self->m_bar);
        return box;
    });
    // The builder above holds the counts of the call that made the bar, so a bar that stays needs
    // the new ones handed over here. The pointer is null when no bar is showing.
    if (m_bar)
        m_bar->setReactions(counts, mine);
}

// Texts are counted as they come, without being parsed. Four reactions, of which "p", "q" and "p"
// are on this answer and one is on another, give p = 2 and q = 1; a text nobody used has no entry
// rather than a zero.
std::map<QString, int> RevealedAnswerCard::countsOf(const QList<Reaction>& reactions, const QString& answerId)
{
    std::map<QString, int> counts;
    for (const Reaction& reaction : reactions) {
        if (reaction.answerId() == answerId)
            ++counts[reaction.reaction()];
    }
    return counts;
}

std::optional<RevealReaction> RevealedAnswerCard::mineOf(const QList<Reaction>& reactions, const QString& answerId,
                                                         const QString& userId)
{
    for (const Reaction& reaction : reactions) {
        if (reaction.answerId() == answerId && reaction.userId() == userId)
            return RevealReactionX::tryParse(reaction.reaction());
    }
    return std::nullopt;
}

} // namespace qm
