#pragma once
// What the insight vote and the final vote have in common: each member picks
// one option in secret, sends it once, waits while the others finish, and
// then sees the count. The screens differ in what the options are and in
// what the count shows; the pick and its sending are this, the views of
// choosing and waiting are BallotOption, BallotChoiceView and
// ballotWaitingView.

#include "core/services/haptic_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// The member's pick and whether it is being sent; kept by the screen across
// renders and lost with it.
template <typename Choice>
class Ballot {
public:
    const std::optional<Choice>& chosen() const { return m_chosen; }
    bool isSending() const { return m_sending; }
    void choose(Choice choice) { m_chosen = std::move(choice); }
    // A new round: nothing is picked.
    void clear() { m_chosen.reset(); }

    // Sends the pick once: the sending mark, the vote, the submit haptic
    // (whatever the engine made of the vote), the mark off. Nothing without
    // a pick or while one is out. changed renders the screen again; owner is
    // the screen, which may go while the vote is out.
    QCoro::Task<> cast(QPointer<QWidget> owner, std::function<QCoro::Task<>(Choice)> send,
                       std::shared_ptr<HapticService> haptics, std::function<void()> changed)
    {
        if (!m_chosen || m_sending)
            co_return;
        m_sending = true;
        changed();
        const Choice choice = *m_chosen;
        co_await send(choice);
        if (!owner)
            co_return;
        co_await haptics->submit();
        if (!owner)
            co_return;
        m_sending = false;
        changed();
    }

private:
    std::optional<Choice> m_chosen;
    bool m_sending = false;
};

} // namespace qm
