/*
 * Draws the open side of a thinking card: a header, a question area that takes the spare height,
 * and a footer. The three are nested classes that build their widgets in their constructors and
 * store the ones the face needs in its own members, so the face's card, timer and tagline flag
 * must be set before they are made. colorsFor picks their colours once, while the fill, border and
 * shadow are looked up on each call. When the question overflows, the face itself takes keyboard
 * focus and passes the arrow keys on to the scroll area.
 */
#include "features/cards/card_face.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_page.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/divider.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/scale_down_box.h"
#include "features/cards/advisory_timer.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qm {

namespace {

// The colours of one card: plain cards follow the palette, wild ones are
// drawn on their deck's colour.
struct FaceColors {
    ColorRole icon;    // header icon
    ColorRole accent;  // header label and number
    ColorRole divider;
    ColorRole quiet;   // title and English question
    ColorRole question;
    ColorRole footer;
};

// A wild card is painted on the deck's colour, so its texts use fixed colours worked out against
// that fill. Other cards use palette roles, apart from the icon, which keeps the deck's colour.
FaceColors colorsFor(const ThinkingCard& card)
{
    const QColor deck = DeckStyle::of(card.deck()).color;
    if (card.type() == CardType::wild) {
        const QColor on = AppColors::onColor(deck);
        // The quiet lines fade only as far as they still read.
        return {ColorRoles::fixed(on), ColorRoles::fixed(on), ColorRoles::fixed(AppColors::withOpacity(on, 0.35)),
                ColorRoles::fixed(AppColors::quietOnColor(deck, 0.75)), ColorRoles::fixed(on),
                ColorRoles::fixed(AppColors::quietOnColor(deck, 0.80))};
    }
    // The values are matched to FaceColors by position, so a field added or moved there needs the
    // same change in both returns.
    return {ColorRoles::fixed(deck), ColorRoles::accentText(deck), ColorRoles::border(),
            ColorRoles::inkMuted(), ColorRoles::ink(), ColorRoles::inkMuted()};
}

} // namespace

QString levelLabel(CardLevel level)
{
    switch (level) {
    case CardLevel::discover: return QStringLiteral("DISCOVER");
    case CardLevel::explore: return QStringLiteral("EXPLORE");
    case CardLevel::design: return QStringLiteral("DESIGN");
    case CardLevel::validate: return QStringLiteral("VALIDATE");
    }
    // Reached only by a value outside the enumerators. With no default in the switch, the compiler
    // can warn when a level is added without a label.
    return {};
}

// Deck icon, label and number, the timer at the end, and the divider below.
class CardFace::Header : public QWidget {
public:
    Header(CardFace* face, const FaceColors& colors) : QWidget(face)
    {
        const DeckStyle& style = DeckStyle::of(face->m_card.deck());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new KitIcon(style.icon, 20, colors.icon, this), 0, Qt::AlignVCenter);
        row->addSpacing(8);
        auto* label = new KitText(style.label, TextRoles::labelLarge(), colors.accent, this);
        label->setSingleLine(true);
        // The stretch gives the label all the spare width, which pushes the number and the timer
        // to the end of the row.
        row->addWidget(label, 1, Qt::AlignVCenter);
        face->m_number = new KitText(face->m_card.displayNumber(), TextRoles::labelLarge(), colors.accent, this);
        face->m_number->setSingleLine(true);
        row->addWidget(face->m_number, 0, Qt::AlignVCenter);
        if (face->m_timer) {
            row->addSpacing(8);
            // The timer comes from the caller and becomes a child of the header here, so from now
            // on it is destroyed together with the face.
            face->m_timer->setParent(this);
            // On a wild card the timer stands on the deck's colour and not on the surface, so it
            // is told which fill is behind it.
            if (face->m_card.type() == CardType::wild)
                face->m_timer->setOnFill(DeckStyle::of(face->m_card.deck()).color);
            row->addWidget(face->m_timer, 0, Qt::AlignVCenter);
        }
        column->addLayout(row);
        column->addWidget(new Divider(colors.divider, this));
    }
};

// The title, the Thai question shrunk to fit and the English question,
// centred in whatever height is left; it scrolls when even that does not fit.
class CardFace::Question : public QScrollArea {
public:
    Question(CardFace* face, const FaceColors& colors) : QScrollArea(face)
    {
        setFrameShape(QFrame::NoFrame);
        // The body has to grow to the viewport's height, or the stretches above and below the
        // texts would have no room to share and the question would not be centred.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Focus belongs to the face, which turns it on only while there is something to scroll.
        setFocusPolicy(Qt::NoFocus);
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch(1);
        const ThinkingCard& card = face->m_card;
        // m_title is assigned only for a card with a title, as m_english below is only for one
        // with an English question, so code using either must allow for its absence. The spacing
        // is added inside the same branch to leave no gap.
        if (!card.title().isEmpty()) {
            face->m_title = new KitText(card.title().toUpper(), TextRoles::labelLarge(), colors.quiet, body);
            face->m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            column->addWidget(face->m_title);
            column->addSpacing(16);
        }
        face->m_question = new KitText(card.questionTh(), TextRoles::headlineSmall(), colors.question);
        face->m_question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        face->m_questionBox = new ScaleDownBox(face->m_question, kQuestionMaxHeight, body);
        column->addWidget(face->m_questionBox);
        if (card.questionEn() && !card.questionEn()->isEmpty()) {
            column->addSpacing(12);
            face->m_english = new KitText(*card.questionEn(), TextRoles::bodyMedium(), colors.quiet, body);
            face->m_english->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            column->addWidget(face->m_english);
        }
        column->addStretch(1);
        setScrollContent(this, body);
        // Drawn on the card's own fill, whatever the style sheet says.
        viewport()->setAutoFillBackground(false);
        // Both fills are switched off after the body is in place, because QScrollArea turns on the
        // background fill of a widget it is given.
        body->setAutoFillBackground(false);
    }
};

// The level at the start, the wild tagline at the end.
class CardFace::Footer : public QWidget {
public:
    Footer(CardFace* face, const FaceColors& colors) : QWidget(face)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        face->m_level = new KitText(levelLabel(face->m_card.level()), TextRoles::labelSmall(), colors.footer, this);
        face->m_level->setSingleLine(true);
        row->addWidget(face->m_level, 0, Qt::AlignVCenter);
        row->addStretch(1);
        // Two conditions have to hold: the card is wild and the caller asked for the tagline.
        // Otherwise the stretch simply ends the row.
        if (face->isWild() && face->m_showWildTagline) {
            face->m_tagline = new KitText(QStringLiteral("BREAK THE RULES."), TextRoles::labelSmall(), colors.footer, this);
            face->m_tagline->setSingleLine(true);
            row->addWidget(face->m_tagline, 0, Qt::AlignVCenter);
        }
    }
};

CardFace::CardFace(const ThinkingCard& card, bool showWildTagline, AdvisoryTimer* timer, QWidget* parent)
    : QWidget(parent), m_card(card), m_showWildTagline(showWildTagline), m_timer(timer)
{
    const FaceColors colors = colorsFor(card);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(kPadding), int(kPadding), int(kPadding), int(kPadding));
    column->setSpacing(16);
    column->addWidget(new Header(this, colors));
    auto* question = new Question(this, colors);
    m_questionArea = question;
    // The only part with a stretch, so the question gets the height that the header and footer
    // leave.
    column->addWidget(question, 1);
    // A block that scrolls is reached from the keyboard through the face.
    FocusRing::attach(this, FocusRing::rounded(kRadius));
    // The maximum is how far the content sticks out: a body 300 high in a viewport of 200 gives
    // 100 and makes the face focusable, while one that fits gives 0 and takes it out of the tab
    // order. It is connected before the face is laid out, so the first real range is caught too.
    connect(question->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { setFocusPolicy(max > 0 ? Qt::StrongFocus : Qt::NoFocus); });
    column->addWidget(new Footer(this, colors));
    new CardShadow(this, kRadius, [this](const QWidget*) { return shadows(); });
    Accessibility::makeSingleNode(this, QAccessible::Grouping, spokenLabel());
    // The question goes into the accessible value, since the label names only the deck, number,
    // title and level.
    Accessibility::setValue(this, card.questionTh());
}

bool CardFace::isWild() const
{
    return m_card.type() == CardType::wild;
}

// For the label "SEE", number "07", title "Notice" and the discover level this gives "SEE card 07,
// Notice. Level DISCOVER."
QString CardFace::spokenLabel() const
{
    return DeckStyle::of(m_card.deck()).label + QStringLiteral(" card ") + m_card.displayNumber()
           + QStringLiteral(", ") + m_card.title() + QStringLiteral(". Level ") + levelLabel(m_card.level())
           + QStringLiteral(".");
}

// Puts the question first and the card's description after it, with the timer's text last when
// there is one.
QString CardFace::readAloud() const
{
    QStringList parts{m_card.questionTh().trimmed()};
    if (m_card.questionEn() && !m_card.questionEn()->trimmed().isEmpty())
        parts << m_card.questionEn()->trimmed();
    parts << spokenLabel();
    if (m_timer)
        parts << m_timer->spokenLabel();
    // A sentence that ends without a stop gets one, so each part is its own.
    for (QString& part : parts) {
        // back() needs a string that is not empty, hence the first test. "Why now" becomes "Why
        // now." while "Why now?" stays as it is.
        if (!part.isEmpty() && !QStringLiteral(".?!").contains(part.back()))
            part += u'.';
    }
    // Empty parts are dropped before joining, so a blank question leaves no stray space at the
    // start.
    parts.removeAll(QString());
    return parts.join(u' ');
}

// Looked up on each call and not stored, so a plain card takes the palette in force when it is
// painted.
QColor CardFace::fillColor() const
{
    return isWild() ? DeckStyle::of(m_card.deck()).color : PaletteContext::palette(this).surface;
}

qreal CardFace::borderWidth() const
{
    return isWild() ? 2 : 1;
}

QColor CardFace::borderColor() const
{
    return isWild() ? DeckStyle::of(m_card.deck()).color : PaletteContext::palette(this).border;
}

std::vector<Shadow> CardFace::shadows() const
{
    // The wild shadow is the deck's colour at 28 %, the plain one ink at only 8 % with a smaller
    // blur.
    if (isWild())
        return {Shadow{AppColors::withOpacity(DeckStyle::of(m_card.deck()).color, 0.28), QPointF(0, 8), 32}};
    return {Shadow{AppColors::withOpacity(PaletteContext::palette(this).ink, 0.08), QPointF(0, 8), 20}};
}

void CardFace::keyPressEvent(QKeyEvent* event)
{
    const bool scrolls = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // The focus policy doubles as the sign that the question overflows, as set by the range
    // connection in the constructor. When it fits, or a modifier is held, the key takes the
    // default route and can still reach a parent.
    if (scrolls && event->modifiers() == Qt::NoModifier && focusPolicy() != Qt::NoFocus) {
        QCoreApplication::sendEvent(m_questionArea, event);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on its path, so the box shrinks by half the border width. The radius
    // shrinks by the same amount to keep the outer edge at kRadius: a wild card has a border of 2,
    // an inset of 1 and a path radius of kRadius - 1.
    const qreal inset = borderWidth() / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius - inset, kRadius - inset);
    painter.fillPath(shape, fillColor());
    painter.setPen(QPen(borderColor(), borderWidth()));
    // The painter has no brush set, so this draws the outline only, on top of the fill.
    painter.drawPath(shape);
}

} // namespace qm
