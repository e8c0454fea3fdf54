#pragma once

#include <QWidget>

namespace qm {

class KitText;

// On the answering stage: "เมื่อกี้คุณตอบว่า" and the previous card's answer
// as given, cut after two lines. An answer of white space only shows nothing
// and takes no space. Read as "A moment ago you wrote: " and the answer.
//
// Key: previous_answer_note.
class PreviousAnswerNote : public QWidget {
    Q_OBJECT
public:
    explicit PreviousAnswerNote(const QString& answer, QWidget* parent = nullptr);

    bool isShown() const { return m_answer != nullptr; }
    // Null when nothing is shown.
    KitText* answerText() const { return m_answer; }

private:
    KitText* m_answer = nullptr;
};

} // namespace qm
