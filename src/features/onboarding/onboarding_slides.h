#pragma once

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/deck_style.h"
#include "domain/models/deck_id.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace qm {

class AnimatedValue;
class KitIcon;
class KitText;
class PressScale;
class RevealIn;

// The card drawn on a statement page.
struct HeroCardCopy {
    DeckId deck;
    QString number;
    QString kicker;
    QString question;
};

struct FrictionOption {
    QString label;
    AppIcon icon;
};

// The three statement pages (indexes 0, 2 and 3) and the four frictions of
// the question page, in order.
struct OnboardingCopy {
    struct Statement {
        QString title;
        QString highlight;
        QString body;
        HeroCardCopy card;
    };
    static const std::array<Statement, 3>& statements();
    static const std::array<FrictionOption, 4>& frictions();

    static inline const QString questionTitle = QStringLiteral("What eats your week?");
    static inline const QString questionBody =
        QStringLiteral("Pick the friction you meet most. You can change your mind any time.");
    static inline const QString seeFeedback = QStringLiteral("That's exactly the friction the SEE deck digs into.");
    static QString firstRule();
    static QString secondRule();
    static QString principle();
    static QString closingLine();
};

// A statement page: the card stack, the title with its highlighted word and
// the body. One node for assistive technology.
class ValueSlide : public QWidget {
    Q_OBJECT
public:
    ValueSlide(const OnboardingCopy::Statement& statement, int step, int total, QWidget* parent = nullptr);
    KitText* titleLabel() const { return m_title; }
    QList<RevealIn*> entrances() const;

private:
    KitText* m_title;
};

// One friction option: press feedback around a rounded box whose fill and
// outline move between the quiet and the selected look.
class OptionRow : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kAccent = AppColors::warning();

    OptionRow(const FrictionOption& option, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // 0 quiet, 1 selected; mid-change while the highlight animates.
    qreal highlight() const;
    bool showsCheck() const;
    PressScale* pressScale() const { return m_press; }

private:
    class Box;
    bool m_selected;
    AnimatedValue* m_highlight;
    PressScale* m_press;
    KitIcon* m_check;
    Box* m_box;
};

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

// The last page: the five decks, the golden rule card, the principle note
// and the closing line. One node for assistive technology.
class GoldenRuleSlide : public QWidget {
    Q_OBJECT
public:
    GoldenRuleSlide(int step, int total, QWidget* parent = nullptr);
};

} // namespace qm
