#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace qm {

class AnimatedValue;
class KitText;
class OptionRow;

// The question page: what eats the user's week, four options and the
// feedback line.
class QuestionSlide : public QWidget {
    Q_OBJECT
public:
    QuestionSlide(std::optional<int> selected, std::function<void(int)> onSelect, QWidget* parent = nullptr);

    void setSelected(std::optional<int> selected);
    OptionRow* option(int index) const { return m_options[std::size_t(index)]; }
    KitText* feedbackText() const { return m_feedbackText; }
    // The feedback row's opacity now (1 with a choice, 0 without).
    qreal feedbackOpacity() const;

private:
    std::array<OptionRow*, 4> m_options{};
    QWidget* m_feedback;
    KitText* m_feedbackText;
    AnimatedValue* m_feedbackOpacity;
};

} // namespace qm
