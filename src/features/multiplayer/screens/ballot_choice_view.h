#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class BusyButton;
class KeyedSlot;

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

} // namespace qm
