#pragma once

#include "core/theme/app_shadows.h"
#include "domain/models/thinking_card.h"

#include <QWidget>

#include <vector>

namespace qm {

class AdvisoryTimer;
class KitText;
class ScaleDownBox;

// The face-up side of a card: a header (deck icon, label, number and the
// optional advisory timer) over a divider, the question block in the middle
// (title, the Thai question shrunk to fit 260 px, the English question) and a
// footer with the level and, on a wild card when asked, "BREAK THE RULES.".
// A wild card is drawn in its deck's colour, every other card on the surface.
//
// One node for assistive technology: "THINK card 07, Title. Level EXPLORE."
// whose value is the Thai question. While the question block does not fit
// (a large text scale) the face is a Tab stop whose Up and Down keys scroll
// the block, so what it hides can be brought into view from the keyboard.
class CardFace : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 28;
    static constexpr qreal kPadding = 24;
    static constexpr qreal kQuestionMaxHeight = 260;

    // The face takes ownership of the timer and shows it at the end of its header.
    CardFace(const ThinkingCard& card, bool showWildTagline, AdvisoryTimer* timer = nullptr,
             QWidget* parent = nullptr);

    const ThinkingCard& card() const { return m_card; }
    bool isWild() const;
    bool showsWildTagline() const { return m_showWildTagline; }
    AdvisoryTimer* timer() const { return m_timer; }
    QString spokenLabel() const;
    // What is read aloud as the card turns up: the question, its English
    // line, the label (deck, number, title, level) and the timer.
    QString readAloud() const;

    // The parts as drawn (tests); a line that is not shown is null.
    KitText* numberText() const { return m_number; }
    KitText* titleText() const { return m_title; }
    KitText* questionText() const { return m_question; }
    ScaleDownBox* questionBox() const { return m_questionBox; }
    KitText* englishText() const { return m_english; }
    KitText* levelText() const { return m_level; }
    KitText* taglineText() const { return m_tagline; }

    // Fill, border width and colour of the box, and its shadow.
    QColor fillColor() const;
    qreal borderWidth() const;
    QColor borderColor() const;
    std::vector<Shadow> shadows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Header;
    class Question;
    class Footer;

    ThinkingCard m_card;
    bool m_showWildTagline;
    AdvisoryTimer* m_timer;
    KitText* m_number = nullptr;
    KitText* m_title = nullptr;
    KitText* m_question = nullptr;
    ScaleDownBox* m_questionBox = nullptr;
    KitText* m_english = nullptr;
    KitText* m_level = nullptr;
    KitText* m_tagline = nullptr;
    QWidget* m_questionArea = nullptr;
};

// "DISCOVER", "EXPLORE", "DESIGN", "VALIDATE".
QString levelLabel(CardLevel level);

} // namespace qm
