/*
 * Builds the pages of the introduction: statement pages with a stack of cards, the question page
 * and the closing rule page. Each page lays its content out in a scrolling column and wraps most
 * blocks in RevealIn with staggered delays, so they enter one after another. The words come from
 * OnboardingCopy. A tap on the question page runs from PressScale through the row's callback to
 * onSelect and changes no look by itself; the look follows when QuestionSlide::setSelected is
 * called, which updates the rows and fades the feedback line.
 */
#include "features/onboarding/onboarding_slides.h"

#include "core/motion/animated_value.h"
#include "core/widgets/divider.h"
#include "core/motion/motion.h"
#include "core/motion/reveal_in.h"
#include "core/motion/transform_effect.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_shadows.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/section_views.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

using namespace std::chrono_literals;

namespace {

// Shared by the front and back cards, so the three outlines match. CardStackArea::kStage has to
// stay large enough for this size once it is turned and shifted.
constexpr QSizeF kCard(224, 292);
constexpr qreal kCardRadius = 28;
constexpr qreal kCardOffset = 24;
constexpr std::chrono::milliseconds kHighlightDuration{160};
constexpr std::chrono::milliseconds kFeedbackDuration{200};
// Read once while the program's statics are set up, so both rule badges keep these colours
// whatever palette is in force later.
const QColor kRuleNo = AppColors::error();
const QColor kRuleYes = AppColors::success();

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The slides' side margins.
QVBoxLayout* slideColumn(QWidget* slide)
{
    // Constructing the layout with the slide as parent installs it there, so the slide must not
    // have a layout yet.
    auto* column = new QVBoxLayout(slide);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    return column;
}

// A card turned and shifted within the stack's area: the back cards.
class BackCard : public QWidget {
public:
    // The angle is in radians and the shift in pixels from the widget's centre. The widget itself
    // stays unrotated and fills its layer; the turn happens while painting, so whatever reaches
    // past the widget's rectangle is cut off.
    BackCard(const DeckStyle& style, qreal opacity, QPointF shift, qreal angle)
        : m_style(style), m_opacity(opacity), m_shift(shift), m_angle(angle)
    {
        setObjectName(QStringLiteral("onboarding_back_card"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the origin before turning keeps the shift along the widget's own axes, and the
        // path centred on the origin then turns about the card's middle. Swapped, the shift would
        // be turned as well. QPainter::rotate takes degrees: -0.14 rad becomes about -8°, 0.09 rad
        // about 5.2°.
        painter.translate(QPointF(width() / 2.0, height() / 2.0) + m_shift);
        painter.rotate(m_angle * 180 / M_PI);
        QPainterPath path;
        path.addRoundedRect(QRectF(-kCard.width() / 2, -kCard.height() / 2, kCard.width(), kCard.height()), kCardRadius,
                            kCardRadius);
        painter.fillPath(path, AppColors::withOpacity(m_style.color, m_opacity));
    }

private:
    DeckStyle m_style;
    qreal m_opacity;
    QPointF m_shift;
    qreal m_angle;
};

// The upright front card of the stack.
class HeroCard : public QWidget {
public:
    // The style is read only during construction, while colours given as roles are passed on to
    // the texts and the icon. The fixed size lets the grid cell in cardStack centre the card
    // instead of stretching it.
    HeroCard(const HeroCardCopy& copy, const DeckStyle& style)
    {
        setFixedSize(kCard.toSize());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        const ColorRole deck = ColorRoles::accentText(style.color);
        const auto strong = [](TextStyle s) { return s.withWeight(700).withLetterSpacing(1.5); };
        auto* top = new QHBoxLayout();
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(0);
        top->addWidget(new KitIcon(style.icon, 16, deck, this), 0, Qt::AlignVCenter);
        top->addSpacing(4);
        auto* label = new KitText(style.label, TextRoles::labelSmall(), deck, this);
        label->setStyleAdjust(strong);
        label->setSingleLine(true);
        // The label takes the spare width, which pushes the number to the right edge.
        top->addWidget(label, 1, Qt::AlignVCenter);
        auto* number = new KitText(copy.number, TextRoles::labelSmall(), deck, this);
        number->setStyleAdjust(strong);
        number->setSingleLine(true);
        top->addWidget(number, 0, Qt::AlignVCenter);
        column->addLayout(top);
        column->addSpacing(8);
        m_divider = column->count();
        // Keeps 1 px free for the divider that paintEvent draws. The line is painted at a fixed
        // height, so a change to the margins or spacings above has to be made there too.
        column->addSpacing(1);
        // This stretch and the equal one after the question share the free height, so kicker and
        // question sit midway between the divider and the bottom caption.
        column->addStretch(1);
        auto* kicker = new KitText(copy.kicker, TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
        kicker->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(1.5); });
        kicker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(kicker);
        column->addSpacing(8);
        auto* question = new KitText(copy.question, TextRoles::titleSmall(), ColorRoles::ink(), this);
        question->setStyleAdjust([](TextStyle s) { return s.withHeight(1.45); });
        question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(question);
        column->addStretch(1);
        auto* discover = new KitText(QStringLiteral("DISCOVER"), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
        discover->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(1.5); });
        column->addWidget(discover);
        new CardShadow(this, kCardRadius, [](const QWidget* w) { return AppShadows::raised(w); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up on each paint, so the next repaint picks up a changed palette.
        const AppPalette& palette = PaletteContext::palette(this);
        QPainterPath path;
        // A 1 px pen straddles its path by half a pixel on either side. Drawn on the bare
        // rectangle, the outer half of the border would be clipped; inset by 0.5 the whole stroke
        // stays inside.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
        // The divider under the top row (16 + row + 8).
        const qreal y = 16 + 16 + 8 + 0.5;
        // At y = 40.5 the 1 px pen covers exactly the pixel row from 40 to 41. On a whole number
        // antialiasing would smear it over two rows.
        painter.drawLine(QPointF(16, y), QPointF(width() - 16, y));
    }

private:
    int m_divider = 0;
};

// The stack's area: the three cards in a 280 × 324 box on a stage with room
// around it for the turned back cards, centred. A short window gives the area
// less height than the stage needs; the stage is then drawn shrunk to fit,
// down to kMinScale, below which the page scrolls.
class CardStackArea : public QWidget {
public:
    static constexpr QSize kBox{280, 324};
    // 328 × 348, enough for the most turned back card. At -0.14 rad the 224 × 292 card spans about
    // 262 × 320 before its corners are rounded; shifted by (-22, 10) it reaches about 153 left of
    // and 170 below the centre. Half the box, 140 and 162, would cut it, while half the stage, 164
    // and 174, holds it.
    static constexpr QSize kStage{kBox.width() + 48, kBox.height() + 24};
    static constexpr qreal kMinScale = 0.6;

    explicit CardStackArea(QWidget* parent) : QWidget(parent), m_stage(new QWidget(this))
    {
        setObjectName(QStringLiteral("onboarding_card_stack"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The stage keeps its full size at any window size, so the cards are laid out once and
        // shrinking is left to the effect set in resizeEvent.
        m_stage->setFixedSize(kStage);
    }

    QWidget* stage() const { return m_stage; }
    qreal scale() const { return m_scale; }

    // Asks for no more than its smallest size: a scroll area sizes its page
    // by what the page prefers, and the stretch gives the stack all the room
    // the window has.
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override
    {
        // 328 × 0.6 = 196.8 and 348 × 0.6 = 208.8 are rounded up to 197 × 209, so an area at its
        // minimum still has room for the stage at kMinScale.
        return QSize(int(std::ceil(kStage.width() * kMinScale)), int(std::ceil(kStage.height() * kMinScale)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The tighter side decides and the upper bound keeps the stage from growing. An area of
        // 400 × 261 gives min(1.22, 0.75) = 0.75; one of 400 × 500 gives 1.22, held at 1.
        m_scale = std::clamp(std::min(qreal(width()) / kStage.width(), qreal(height()) / kStage.height()), kMinScale,
                             1.0);
        // No layout manages the stage, so it is centred by hand. The offset uses the unscaled size
        // and turns negative in a short area: at height 261 it is (261 - 348) / 2 = -43, and the
        // stage hangs over equally above and below.
        m_stage->move((width() - kStage.width()) / 2, (height() - kStage.height()) / 2);
        if (m_scale < 1) {
            // The effect exists only while the stage is shrunk and is reused from one resize to
            // the next.
            if (!m_effect) {
                m_effect = new TransformEffect(0, m_stage);
                m_stage->setGraphicsEffect(m_effect);
            }
            m_effect->setScale(m_scale);
        } else if (m_effect) {
            // The widget owns its effect, so clearing it deletes the object and the QPointer turns
            // null by itself. The next shrink therefore creates a new effect instead of touching a
            // deleted one.
            m_stage->setGraphicsEffect(nullptr);
            // The shadows within the stage are refreshed once the effect over them is gone.
            CardShadow::refreshWithin(m_stage);
        }
    }

private:
    QWidget* m_stage;
    QPointer<TransformEffect> m_effect;
    qreal m_scale = 1;
};

// The stack of three cards, each entering on its own.
QWidget* cardStack(const HeroCardCopy& copy, QWidget* parent)
{
    const DeckStyle& style = DeckStyle::of(copy.deck);
    auto* area = new CardStackArea(parent);
    // The layers go on the stage, not on the area, so one scale applies to all three cards
    // together.
    auto* layers = new QStackedLayout(area->stage());
    // Every layer spans the whole stage: a turned back card reaches past the
    // 280 × 324 box, and a widget's drawing is cut at its own rectangle.
    layers->setContentsMargins(0, 0, 0, 0);
    // By default a stacked layout shows just its current widget; StackAll keeps all the layers
    // visible.
    layers->setStackingMode(QStackedLayout::StackAll);
    // The delays of 0, 40 and 80 ms follow the stacking order, so the cards begin to enter from
    // the back to the front.
    layers->addWidget(new RevealIn(new BackCard(style, 0.55, QPointF(-22, 10), -0.14), 0ms, RevealIn::kDuration,
                                   kCardOffset));
    layers->addWidget(new RevealIn(new BackCard(style, 0.80, QPointF(20, 6), 0.09), 40ms, RevealIn::kDuration,
                                   kCardOffset));
    auto* front = new QWidget();
    // The front layer is as large as the stage while the card has a fixed size, so a one-cell grid
    // centres it. The two back cards need no such wrapper because they centre their own drawing.
    auto* centre = new QGridLayout(front);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new HeroCard(copy, style), 0, 0, Qt::AlignCenter);
    layers->addWidget(new RevealIn(front, 80ms, RevealIn::kDuration, kCardOffset));
    // Bottom first: the front card lies on top.
    layers->setCurrentIndex(layers->count() - 1);
    // Raising each layer in index order leaves the last one, the front card, on top and settles
    // the order of the two back cards below it.
    for (int i = 0; i < layers->count(); ++i)
        layers->widget(i)->raise();
    return area;
}

// A slide's content in a vertical scroll area: what cannot shrink to the
// window's height scrolls instead of overlapping.
QVBoxLayout* scrollingColumn(QWidget* slide)
{
    auto* outer = new QVBoxLayout(slide);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(slide);
    // Lets the content grow to the viewport, which gives the stretches in the returned column
    // something to share. When the content needs more height than the viewport has, it keeps that
    // height and the vertical bar appears.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget();
    // The layout has to be on the content before setWidget is called; the caller can still add
    // widgets to it afterwards. The scroll area takes ownership of the content.
    QVBoxLayout* column = slideColumn(content);
    scroll->setWidget(content);
    return column;
}

} // namespace

// The rows are built on the first call and live until the program ends, so references into them
// stay valid. The highlight has to match the title in spelling and case, as "chasing" does in
// "Stop chasing AI."; ValueSlide checks with a case-sensitive contains.
const std::array<OnboardingCopy::Statement, 3>& OnboardingCopy::statements()
{
    static const std::array<Statement, 3> rows{{
        {QStringLiteral("Stop chasing AI."), QStringLiteral("chasing"),
         QStringLiteral("AI is not the starting point. The work you already do is."),
         {DeckId::see, QStringLiteral("01"), QStringLiteral("AGAIN & AGAIN"),
          QStringLiteral("งานอะไรที่คุณหรือทีมต้องทำซ้ำ ๆ แทบทุกวันหรือทุกสัปดาห์?")}},
        {QStringLiteral("Start with real problems."), QStringLiteral("real"),
         QStringLiteral("Find the friction that costs you time every single week."),
         {DeckId::think, QStringLiteral("04"), QStringLiteral("SUMMARIZE"),
          QStringLiteral("เอกสารยาว ๆ ชิ้นไหนที่ถ้าย่อเหลือห้าบรรทัดจะช่วยงานได้จริง?")}},
        {QStringLiteral("Turn thinking into experiments."), QStringLiteral("experiments"),
         QStringLiteral("Leave with something you can actually test in seven days."),
         {DeckId::build, QStringLiteral("03"), QStringLiteral("ONE SENTENCE"),
          QStringLiteral("สิ่งที่คุณจะสร้างคืออะไร ลองเล่าให้จบในประโยคเดียว โดยห้ามใช้คำว่าแพลตฟอร์ม ระบบ หรือโซลูชัน")}},
    }};
    return rows;
}

// The position in this array is the number that onSelect reports and setSelected expects, so
// reordering the rows changes what a choice means. The length must match QuestionSlide::m_options,
// which is filled using the same index.
const std::array<FrictionOption, 4>& OnboardingCopy::frictions()
{
    static const std::array<FrictionOption, 4> options{{
        {QStringLiteral("Approvals & sign-offs"), KitIcons::rule},
        {QStringLiteral("Repetitive documents"), KitIcons::descriptionOutlined},
        {QStringLiteral("Meetings & status updates"), KitIcons::groupsOutlined},
        {QStringLiteral("Customer questions"), KitIcons::supportAgentOutlined},
    }};
    return options;
}

QString OnboardingCopy::firstRule()
{
    return QStringLiteral("อย่าเริ่มด้วยคำถามว่า ") + quoted(QStringLiteral("เราจะใช้ AI ตัวไหนดี?"));
}

QString OnboardingCopy::secondRule()
{
    return QStringLiteral("ให้เริ่มด้วยคำถามว่า ") + quoted(QStringLiteral("อะไรควรกลายเป็นสิ่งที่ทำได้?"));
}

QString OnboardingCopy::principle()
{
    return QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — พูดความสามารถก่อน ค่อยเลือกเครื่องมือ");
}

QString OnboardingCopy::closingLine()
{
    return QStringLiteral(
        "Technology เป็นการตัดสินใจภายหลัง เมื่อเรารู้แล้วว่า Problem, User, Workflow และ Value คืออะไร");
}

// The step counts from 1 and the object name from 0: step 3 of 5 is named onboarding_slide_2 and
// announced as "Slide 3 of 5".
ValueSlide::ValueSlide(const OnboardingCopy::Statement& statement, int step, int total, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding_slide_%1").arg(step - 1));
    Accessibility::makeSingleNode(this, QAccessible::Grouping,
                                  QStringLiteral("Slide %1 of %2. ").arg(step).arg(total) + statement.title
                                      + QStringLiteral(". ") + statement.body);
    QVBoxLayout* column = scrollingColumn(this);
    // The stack has the only stretch in this column, so it takes the height the texts leave over
    // and is the part that shrinks in a short window.
    column->addWidget(cardStack(statement.card, this), 1);
    const DeckStyle& style = DeckStyle::of(statement.card.deck);
    m_title = new KitText(statement.title, TextRoles::headlineMedium(), ColorRoles::ink());
    m_title->setObjectName(QStringLiteral("onboarding_title"));
    // A title without the word is drawn plain.
    if (statement.title.contains(statement.highlight))
        m_title->setHighlight(statement.highlight, ColorRoles::accentText(style.color), 700);
    // The title starts at 120 ms and the body at 180 ms, continuing the 0, 40 and 80 ms of the
    // cards.
    column->addWidget(new RevealIn(m_title, 120ms));
    column->addSpacing(12);
    auto* body = new KitText(statement.body, TextRoles::bodyLarge(), ColorRoles::inkMuted());
    body->setObjectName(QStringLiteral("onboarding_body"));
    column->addWidget(new RevealIn(body, 180ms));
    column->addSpacing(16);
}

QList<RevealIn*> ValueSlide::entrances() const
{
    // The search is recursive, so it finds the card layers deep inside the stack as well as the
    // title and the body.
    return findChildren<RevealIn*>();
}

// The visible box of a row. It holds no selection state: the background, outline and circle are
// painted from the row's highlight, while the label and the check mark are child widgets.
class OptionRow::Box : public QWidget {
public:
    Box(OptionRow* row, const FrictionOption& option) : QWidget(row), m_row(row), m_icon(option.icon)
    {
        setMinimumHeight(64);
        auto* line = new QHBoxLayout(this);
        // The left margin keeps the label clear of the painted circle: 12 before it, 40 for its
        // diameter and 12 after it, 64 in all. paintEvent uses the same numbers.
        line->setContentsMargins(12 + 40 + 12, 8, 12, 8);
        line->setSpacing(0);
        auto* label = new KitText(option.label, TextRoles::titleSmall(), ColorRoles::ink(), this);
        label->setSingleLine(false);
        line->addWidget(label, 1, Qt::AlignVCenter);
        m_check = new KitIcon(KitIcons::check, 22, ColorRoles::fixed(kAccent), this);
        line->addWidget(m_check, 0, Qt::AlignVCenter);
    }

    KitIcon* check() const { return m_check; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        // One value from 0 to 1 drives the colours and the outline width, so they move in step.
        const qreal t = m_row->highlight();
        const QColor fill = lerpColor(palette.surface, AppColors::withOpacity(kAccent, 0.10), t);
        const QColor border = lerpColor(palette.border, kAccent, t);
        const qreal borderWidth = 1 + t;
        QPainterPath path;
        // Half the pen width keeps the outer edge on the widget's rectangle while the outline
        // thickens from 1 to 2 px. Halfway, at t = 0.5, the pen is 1.5 wide and the inset 0.75.
        const qreal inset = borderWidth / 2;
        path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, borderWidth));
        painter.drawPath(path);
        // Centred vertically, so the circle stays in the middle when a wrapped label makes the row
        // taller. At the minimum height of 64 its top is at 12, equal to the left gap.
        const QRectF circle(12, (height() - 40) / 2.0, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lerpColor(palette.background, AppColors::withOpacity(kAccent, 0.18), t));
        painter.drawEllipse(circle);
        // 10 off each side of the 40 px circle leaves a 20 px glyph.
        paintIcon(painter, circle.adjusted(10, 10, -10, -10), m_icon, lerpColor(palette.inkMuted, kAccent, t));
    }

private:
    OptionRow* m_row;
    AppIcon m_icon;
    KitIcon* m_check;
};

// The highlight starts at its end value, so a row built as selected appears that way without
// animating. A tap just runs onTap; the row does not select itself and waits for setSelected.
OptionRow::OptionRow(const FrictionOption& option, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_highlight(new AnimatedValue(selected ? 1 : 0, this))
{
    m_box = new Box(this, option);
    m_check = m_box->check();
    m_check->setVisible(selected);
    m_press = new PressScale(m_box, std::move(onTap), PressScale::kDefaultScale, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_press);
    // The box paints from the animated value, so each change has to ask for a repaint.
    // qOverload<>() picks the update() without arguments among its overloads.
    connect(m_highlight, &AnimatedValue::valueChanged, m_box, qOverload<>(&QWidget::update));
    Accessibility::makeSingleNode(m_press, QAccessible::Button, option.label);
    Accessibility::setSelected(m_press, selected);
}

void OptionRow::setSelected(bool selected)
{
    // QuestionSlide passes the new state to each row on a change, and the rows that keep their
    // state stop here. Going from option 0 to option 2 animates those two and leaves 1 and 3
    // alone.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The check mark and the accessible state switch at once; only the painted highlight takes
    // time.
    m_check->setVisible(selected);
    Accessibility::setSelected(m_press, selected);
    m_highlight->animateTo(selected ? 1 : 0, Motion::duration(this, kHighlightDuration), Motion::easeOutCubic());
}

qreal OptionRow::highlight() const
{
    return m_highlight->value();
}

bool OptionRow::showsCheck() const
{
    // isVisibleTo asks whether the mark would show if the row did, so the answer is right even
    // before the page is on screen, when isVisible would be false.
    return m_check->isVisibleTo(this);
}

// Unlike the statement pages, this one is not made a single accessible node: each row is a node of
// its own, so the options can be reached one by one. An initial choice is shown at once, with its
// row selected and the feedback at full opacity.
QuestionSlide::QuestionSlide(std::optional<int> selected, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), m_feedbackOpacity(new AnimatedValue(selected ? 1 : 0, this))
{
    setObjectName(QStringLiteral("onboarding_slide_1"));
    QVBoxLayout* column = scrollingColumn(this);
    column->addStretch(1);
    auto* title = new KitText(OnboardingCopy::questionTitle, TextRoles::headlineMedium(), ColorRoles::ink());
    column->addWidget(new RevealIn(title, 0ms));
    column->addSpacing(12);
    auto* body = new KitText(OnboardingCopy::questionBody, TextRoles::bodyLarge(), ColorRoles::inkMuted());
    column->addWidget(new RevealIn(body, 60ms));
    column->addSpacing(24);
    const auto& options = OnboardingCopy::frictions();
    for (int i = 0; i < int(options.size()); ++i) {
        // An empty optional equals no index, so without a choice no row starts selected. Each row
        // keeps its own copy of onSelect and its index; an empty callback makes a tap do nothing.
        auto* row = new OptionRow(options[std::size_t(i)], selected == i, [onSelect, i] {
            if (onSelect)
                onSelect(i);
        });
        row->setObjectName(QStringLiteral("onboarding_option_%1").arg(i));
        m_options[std::size_t(i)] = row;
        if (i > 0)
            column->addSpacing(8);
        // The rows follow the title and the body at 100, 140, 180 and 220 ms.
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
    // Keeps a line's room while the text is empty, which limits how far the options above move
    // when the feedback appears.
    m_feedbackText->setMinimumHeight(20);
    feedbackRow->addWidget(m_feedbackText, 1, Qt::AlignVCenter);
    column->addWidget(m_feedback);
    column->addStretch(1);

    // Icon and text are faded separately: the icon through the alpha of its colour, the text
    // through its own opacity.
    auto apply = [this, check](qreal opacity) {
        check->setColor(ColorRoles::fixed(AppColors::withOpacity(OptionRow::kAccent, opacity)));
        m_feedbackText->setOpacity(opacity);
    };
    // The signal reports changes, so the starting opacity is applied by hand. Without this the
    // icon would show in full before any choice is made.
    apply(m_feedbackOpacity->value());
    connect(m_feedbackOpacity, &AnimatedValue::valueChanged, this, apply);
}

void QuestionSlide::setSelected(std::optional<int> selected)
{
    // Each row hears the new state, which also clears the earlier choice, so at most one row is
    // selected. An empty value matches no index and clears them all.
    for (int i = 0; i < int(m_options.size()); ++i)
        m_options[std::size_t(i)]->setSelected(selected == i);
    // The text goes in before the fade begins, so there are words to show as the opacity rises.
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

namespace {

// A 28 × 28 circle of the colour at 12 % holding the glyph at 16.
class RuleBadge : public QWidget {
public:
    RuleBadge(AppIcon icon, QColor color) : m_icon(icon), m_color(color) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::withOpacity(m_color, 0.12));
        painter.drawEllipse(QRectF(rect()));
        // 6 + 16 + 6 = 28, which centres the glyph in the badge.
        paintIcon(painter, QRectF(6, 6, 16, 16), m_icon, m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

// One line of the golden rule: a tinted circle with the glyph, then the text.
QWidget* ruleLine(const QString& text, AppIcon icon, const QColor& color, bool emphasis)
{
    // Created without a parent; the layout the caller adds it to takes it over.
    auto* line = new QWidget();
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* badge = new RuleBadge(icon, color);
    badge->setParent(line);
    // Aligned to the top, so the badge stays beside the first line when a long rule wraps.
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* label = new KitText(text, emphasis ? TextRoles::titleMedium() : TextRoles::bodyLarge(),
                              emphasis ? ColorRoles::ink() : ColorRoles::inkMuted(), line);
    label->setStyleAdjust([](TextStyle s) { return s.withHeight(1.45); });
    auto* textColumn = new QVBoxLayout();
    // The 3 px lower the text a little against the 28 px badge, whose top stays at the row's edge.
    textColumn->setContentsMargins(0, 3, 0, 0);
    textColumn->addWidget(label);
    row->addLayout(textColumn, 1);
    return line;
}

// The rule card's box: surface, 1 px border, radius 28, the soft ink shadow.
class RuleCard : public QWidget {
public:
    RuleCard()
    {
        new CardShadow(this, 28, [](const QWidget* w) { return AppShadows::card(w); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
    }
};

} // namespace

// The whole page is announced as one text built from the step, both rules and the closing line.
// Equal stretches at the top and bottom centre the content in a tall window; in a short one they
// shrink to nothing and the column scrolls.
GoldenRuleSlide::GoldenRuleSlide(int step, int total, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding_slide_4"));
    Accessibility::makeSingleNode(this, QAccessible::Grouping,
                                  QStringLiteral("Slide %1 of %2. The golden rule. ").arg(step).arg(total)
                                      + OnboardingCopy::firstRule() + u' ' + OnboardingCopy::secondRule() + u' '
                                      + OnboardingCopy::closingLine());
    QVBoxLayout* column = scrollingColumn(this);
    column->addStretch(1);
    auto* decks = new DeckCoverStack({DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::prove}, 76);
    decks->setObjectName(QStringLiteral("onboarding_decks"));
    // The row spans the column's width and centres the decks inside it, so RevealIn wraps a
    // full-width block.
    auto* deckRow = new QWidget();
    auto* deckLayout = new QHBoxLayout(deckRow);
    deckLayout->setContentsMargins(0, 0, 0, 0);
    deckLayout->addWidget(decks, 0, Qt::AlignHCenter);
    column->addWidget(new RevealIn(deckRow, 0ms, RevealIn::kDuration, kCardOffset));
    column->addSpacing(24);
    auto* caption = new KitText(QStringLiteral("THE GOLDEN RULE"), TextRoles::labelSmall(), ColorRoles::inkMuted());
    caption->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(2.0); });
    column->addWidget(new RevealIn(caption, 0ms));
    column->addSpacing(16);

    auto* card = new RuleCard();
    card->setObjectName(QStringLiteral("onboarding_rule_card"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(0);
    // The two lines differ in weight as well as colour: the rule to avoid is muted body text, the
    // rule to follow is a title in full ink.
    cardColumn->addWidget(ruleLine(OnboardingCopy::firstRule(), KitIcons::closeRounded, kRuleNo, false));
    cardColumn->addSpacing(12);
    cardColumn->addWidget(new Divider());
    cardColumn->addSpacing(12);
    cardColumn->addWidget(ruleLine(OnboardingCopy::secondRule(), KitIcons::check, kRuleYes, true));
    // Decks and caption start together at 0 ms; the card, the note and the closing line follow at
    // 60, 100 and 140 ms.
    column->addWidget(new RevealIn(card, 60ms));
    column->addSpacing(12);
    column->addWidget(new RevealIn(new PrincipleNote(OnboardingCopy::principle()), 100ms));
    column->addSpacing(16);
    auto* closing = new KitText(OnboardingCopy::closingLine(), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    closing->setStyleAdjust([](TextStyle s) { return s.withHeight(1.5); });
    column->addWidget(new RevealIn(closing, 140ms));
    column->addStretch(1);
}

} // namespace qm
