#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class KitButton;
class KitText;

// The text input of a question page: one line when the page takes one, else
// a field that grows from minLines up to maxLines. It starts with the text
// and tells every change.
QWidget* questionField(const QString& hint, const QString& text, int minLines, int maxLines,
                       std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

// The worked example under a question. Once revealed: a card with
// "ตัวอย่าง: " and the example. Before: the "ดูตัวอย่าง" button with a light
// bulb, which reveals it, and beside it the line that asks for the user's own
// answer first; the button stays off while the answer is blank.
class ExampleReveal : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        QString example;
        bool revealed = false;
        QString writeFirst;
        std::function<void()> onReveal;
        QString cardKey;
        QString buttonKey;
        QString writeFirstKey;
    };

    explicit ExampleReveal(Spec spec, QWidget* parent = nullptr);

    void setAnswerBlank(bool blank);

private:
    KitButton* m_show = nullptr;
    KitText* m_writeFirst = nullptr;
};

} // namespace qm
