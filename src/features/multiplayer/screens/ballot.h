#pragma once
// What the insight vote and the final vote have in common: each member picks
// one option in secret, sends it once, waits while the others finish, and
// then sees the count. The screens differ in what the options are and in
// what the count shows; the pick, its sending and the views of choosing and
// waiting are these.

#include "core/services/haptic_service.h"
#include "features/multiplayer/screens/team_screen_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class BusyButton;
class KeyedSlot;
class StepColumn;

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

// One option of a ballot: a frame in its chosen look while it is the pick,
// and a mark that says so. Taps choose it only while a pick may change.
class BallotOption : public TapFrame {
    Q_OBJECT
public:
    BallotOption(FrameLook look, FrameLook chosenLook, std::function<void()> onChoose, QWidget* parent = nullptr);

    // Views shown only while chosen, and only while not (either may be null).
    void setMarks(QWidget* chosenMark, QWidget* restMark);
    void setState(bool chosen, bool canChoose);

private:
    std::function<void()> m_onChoose;
    QPointer<QWidget> m_chosenMark;
    QPointer<QWidget> m_restMark;
};

// Choosing: the question and its line, what the screen shows above the
// options, the options, and the send button in a bar below.
class BallotChoiceView : public QWidget {
    Q_OBJECT
public:
    BallotChoiceView(const QString& key, const QString& question, const QString& line, const QString& sendLabel,
                     const QString& sendKey, qreal maxWidth, QWidget* parent = nullptr);

    // Shown between the line and the options (16 above it when there).
    KeyedSlot* above() const { return m_above; }
    KeyedSlot* options() const { return m_options; }
    // The send button: enabled with a pick while none is out, a spinner
    // while one is.
    void setSending(bool hasPick, bool sending, std::function<void()> onSend);

private:
    KeyedSlot* m_above;
    KeyedSlot* m_options;
    BusyButton* m_send;
};

// Waiting for the others: the pick's icon, the headline, the line and how
// many have voted out of how many are expected, at most maxWidth wide; the
// host's way to end the round, when given, under the count.
QWidget* ballotWaitingView(const QString& key, QWidget* icon, QWidget* headline, const QString& line, int counted,
                           int expected, qreal maxWidth, QWidget* hostControl = nullptr);

} // namespace qm
