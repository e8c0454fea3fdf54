/*
 * Builds the question page from a title, a body, the option rows and a feedback line. A tap does
 * no more than call onSelect with the row's index; the rows and the feedback change when
 * setSelected is called with the choice. That call updates the rows and starts a fade on one
 * shared opacity value, whose valueChanged signal carries each step to the icon and the text.
 */
#include "features/onboarding/question_slide.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/reveal_in.h"
#include "core/theme/app_colors.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/onboarding/onboarding_copy.h"
#include "features/onboarding/option_row.h"
#include "features/onboarding/slide_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kFeedbackDuration{200};

} // namespace

// The opacity starts at its end value, so a page built with a choice already made shows the
// feedback line at once, without a fade.
QuestionSlide::QuestionSlide(std::optional<int> selected, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), m_feedbackOpacity(new AnimatedValue(selected ? 1 : 0, this))
{
    setObjectName(QStringLiteral("onboarding_slide_1"));
    QVBoxLayout* column = slideColumn(this);
    column->addStretch(1);
    auto* title = new KitText(OnboardingCopy::questionTitle, TextRoles::headlineMedium(), ColorRoles::ink());
    column->addWidget(new RevealIn(title, 0ms));
    column->addSpacing(12);
    auto* body = new KitText(OnboardingCopy::questionBody, TextRoles::bodyLarge(), ColorRoles::inkMuted());
    column->addWidget(new RevealIn(body, 60ms));
    column->addSpacing(24);
    const auto& options = OnboardingCopy::frictions();
    // Precondition: the copy's list holds at most four options, the size of m_options.
    for (int i = 0; i < int(options.size()); ++i) {
        // An empty choice compares unequal to every index, so no row starts selected.
        auto* row = new OptionRow(options[std::size_t(i)], selected == i, [onSelect, i] {
            if (onSelect)
                onSelect(i);
        });
        row->setObjectName(QStringLiteral("onboarding_option_%1").arg(i));
        m_options[std::size_t(i)] = row;
        if (i > 0)
            column->addSpacing(8);
        // The rows enter one after another: row 0 after 100 ms, row 3 after 220 ms.
        column->addWidget(new RevealIn(row, std::chrono::milliseconds(100 + 40 * i)));
    }
    column->addSpacing(16);
    m_feedback = new QWidget();
    m_feedback->setObjectName(QStringLiteral("onboarding_feedback"));
    auto* feedbackRow = new QHBoxLayout(m_feedback);
    feedbackRow->setContentsMargins(0, 0, 0, 0);
    feedbackRow->setSpacing(8);
    auto* check = new KitIcon(KitIcons::checkCircle, 18, ColorRoles::fixed(OptionRow::kAccent), m_feedback);
    feedbackRow->addWidget(check, 0, Qt::AlignVCenter);
    m_feedbackText = new KitText(selected ? OnboardingCopy::seeFeedback : QString(), TextRoles::bodyMedium(),
                                 ColorRoles::ink(), m_feedback);
    m_feedbackText->setObjectName(QStringLiteral("onboarding_feedback_text"));
    // Holds the line's height while the text is empty, so the centred column does not shift when
    // the words arrive.
    m_feedbackText->setMinimumHeight(20);
    feedbackRow->addWidget(m_feedbackText, 1, Qt::AlignVCenter);
    column->addWidget(m_feedback);
    column->addStretch(1);

    auto apply = [this, check](qreal opacity) {
        check->setColor(ColorRoles::fixed(AppColors::withOpacity(OptionRow::kAccent, opacity)));
        m_feedbackText->setOpacity(opacity);
    };
    // Run once by hand, because the signal reports later changes and not the starting value.
    apply(m_feedbackOpacity->value());
    connect(m_feedbackOpacity, &AnimatedValue::valueChanged, this, apply);
}

void QuestionSlide::setSelected(std::optional<int> selected)
{
    for (int i = 0; i < int(m_options.size()); ++i)
        m_options[std::size_t(i)]->setSelected(selected == i);
    // Set before the fade starts, so the words are there while the opacity rises.
    if (selected)
        m_feedbackText->setText(OnboardingCopy::seeFeedback);
    m_feedbackOpacity->animateTo(selected ? 1 : 0, Motion::duration(this, kFeedbackDuration), Motion::easeOutCubic());
    if (!selected)
        m_feedbackText->setText(QString());
}

qreal QuestionSlide::feedbackOpacity() const
{
    return m_feedbackOpacity->value();
}

} // namespace qm
