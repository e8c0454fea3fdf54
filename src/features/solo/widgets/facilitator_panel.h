#pragma once

#include "core/theme/app_colors.h"
#include "features/solo/facilitator/facilitator_state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class LineField;
class RevealIn;

// The facilitator's follow-up under an answered card: its question while it
// streams in, the question with a way to reply (chips for two options or
// more, else a one-line reply field), and the reply once given. It draws the
// state it is given and holds nothing of the exchange; replies and the
// dismissal go to the two callbacks. Idle and silent show nothing. The
// entrance runs again for every card and every phase.
//
// Keys: facilitator_panel (the frame), facilitator_dismiss,
// facilitator_question, facilitator_option_<n>, facilitator_input,
// facilitator_send, facilitator_reply.
class FacilitatorPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kAccent = AppColors::info();
    static inline const QColor kReplyCheck = AppColors::success();

    FacilitatorPanel(FacilitatorState state, std::function<void(const QString&)> onAnswer,
                     std::function<void()> onDismiss, QWidget* parent = nullptr);

    const FacilitatorState& state() const { return m_state; }
    void setState(const FacilitatorState& state);
    // Whether the phase shows the panel at all.
    static bool shows(FacilitatorPhase phase);
    // "facilitator_<card id>_FacilitatorPhase.<phase>": a new value replays the entrance.
    static QString entranceKey(const FacilitatorState& state);
    QString currentEntranceKey() const { return m_key; }
    RevealIn* entrance() const { return m_reveal; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void rebuild();
    QWidget* buildFrame();
    void refreshQuestion();

    FacilitatorState m_state;
    std::function<void(const QString&)> m_onAnswer;
    std::function<void()> m_onDismiss;
    QString m_key;
    RevealIn* m_reveal = nullptr;
    QWidget* m_question = nullptr;
};

} // namespace qm
