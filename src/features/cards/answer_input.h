#pragma once

#include "domain/models/thinking_card.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace qm {

class GrowingTextField;
class SortInput;

// Answers a thinking card through the form its input kind asks for: free
// text (the default), one choice among the options, a sort of items into
// buckets, a write-up checked against named options, and the drawing and
// voice forms that are not ready yet and take text instead. Whatever the
// form, the answer is one text and goes to onChanged on every change:
//   - free text, write-check, drawing, voice: the field's text as typed;
//   - choice: the picked option's text;
//   - sort: SortAnswer's text form of the placements.
// A choice card without options takes free text.
//
// Keys: answer_input (the control), answer_field (its text field, when it
// has one), answer_option_<n> (the choice options), write_check_summary and
// write_check_chip_<n>; the sort form's keys are listed with SortInput.
class AnswerInput : public QWidget {
    Q_OBJECT
public:
    enum class Form { text, choice, sort, writeCheck, drawing, voice };

    AnswerInput(ThinkingCard card, QString answer, std::function<void(const QString&)> onChanged,
                bool enabled = true, QWidget* parent = nullptr);

    Form form() const { return m_form; }
    const ThinkingCard& card() const { return m_card; }
    const QString& answer() const { return m_answer; }
    // Shows another answer: the choice and the write-check follow at once, a
    // text field takes the text when it differs; the sort form keeps its own
    // placements while it lives.
    void setAnswer(const QString& answer);
    bool isInputEnabled() const { return m_enabled; }
    // Read-only in every form when false.
    void setInputEnabled(bool enabled);

    // The text field of the form; none for a choice with options and the sort.
    GrowingTextField* answerField() const { return m_field; }
    void focusAnswerField();
    SortInput* sortInput() const { return m_sort; }
    // The options the write-check finds named in the answer now.
    QStringList namedNow() const;

    // The hint of the text fields for a card type.
    static QString hintFor(CardType type);

private:
    GrowingTextField* makeField(const QString& hint);
    void fieldEdited(const QString& text);
    void pick(const QString& option);
    void refresh();
    void buildChoice(const QStringList& options);
    void buildWriteCheck(const QString& hint);
    void buildUnavailable(bool drawing);

    ThinkingCard m_card;
    QString m_answer;
    std::function<void(const QString&)> m_onChanged;
    bool m_enabled;
    Form m_form = Form::text;
    QStringList m_options;
    QStringList m_optionsTh;
    GrowingTextField* m_field = nullptr;
    SortInput* m_sort = nullptr;
    QList<QWidget*> m_optionButtons;
    QWidget* m_checkArea = nullptr;
};

// The options an answer names: an option is named when, lower-cased, it
// begins a word of the lower-cased answer (ASCII word boundary, none at its
// end), or when the answer holds one of its Thai alternatives ("|"-separated
// at the same index) anywhere. In option order, each once.
QStringList namedOptions(const QString& answer, const QStringList& options, const QStringList& optionsTh);

} // namespace qm
