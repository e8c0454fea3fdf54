/*
 * Shows the daily card with an answer panel below it or, in wide mode, beside it. The flip, the
 * answer, the basis, the error and the busy flag live in the state of DailyCardScreen; clicks and
 * typing go to its flow, and its changed signal leads to refresh. The card and the header are
 * built once, while the panel is rebuilt when the card is turned or a nudge comes or goes. An
 * event filter turns clicks around the card into flips and hides the header while the answer has
 * focus.
 */
#include "features/solo/screens/daily_card_step.h"
#include "core/theme/app_page.h"
#include "core/widgets/layouts.h"

#include "core/layout/max_width_box.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "core/widgets/text_views.h"
#include "features/cards/basis_tag.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"
#include "features/cards/evidence_nudge.h"
#include "features/cards/flip_card.h"
#include "features/cards/wild_entrance.h"
#include "features/closeout/bridge_line.h"
#include "features/solo/screens/daily_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

// Places the card in its share of the page: 0.82 of the height inside the
// padding; in wide mode no wider than 0.72 of that height (nor than the
// room less 48), in compact mode as wide as the room.
class CardBox : public QWidget {
public:
    static constexpr int kMinHeight = 220;

    // Takes the card as its child and places it by hand in resizeEvent, as there is no layout to
    // do it.
    CardBox(QWidget* card, bool wide, QWidget* parent = nullptr) : QWidget(parent), m_card(card), m_wide(wide)
    {
        card->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(kMinHeight);
    }

    QSize sizeHint() const override { return QSize(320, 420); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // In wide mode a box of 800 by 600 leaves a room of 752 by 568. The card is then about 466
        // high (0.82 of 568) and 335 wide (0.72 of that), well under the limit of 704. With a box
        // 300 wide, the room is 252 and the limit of 204 decides the width. The lower bound of 0
        // covers a box smaller than its padding.
        const QRectF room = QRectF(rect()).adjusted(24, 16, -24, -16);
        const qreal height = std::max<qreal>(0, room.height() * 0.82);
        const qreal width =
            m_wide ? std::max<qreal>(0, std::min(0.72 * height, room.width() - 48)) : std::max<qreal>(0, room.width());
        const QRectF box(room.center().x() - width / 2, room.center().y() - height / 2, width, height);
        // Rounds outwards to whole pixels, so the card may be slightly larger than the computed
        // box.
        m_card->setGeometry(box.toAlignedRect());
    }

private:
    QWidget* m_card;
    bool m_wide;
};

} // namespace

// Builds the header, the card and an empty panel, arranges them for the given width mode and then
// fills the panel. The mode is fixed for the life of the view, so another layout needs a new step.
DailyCardStep::DailyCardStep(DailyCardScreen& screen, const ThinkingCard& card, bool wide, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_card(card), m_wide(wide)
{
    setObjectName(QStringLiteral("daily_card_step"));
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("daily_header"));
    auto* headerColumn = columnOf(m_header, 4, QMargins(16, 8, 16, 0));
    headerColumn->addWidget(new KitText(DailyCardScreen::dailyDateLabel(screen.day()), TextRoles::sectionLabel(),
                                        ColorRoles::inkMuted(), m_header));
    headerColumn->addWidget(
        new KitText(QStringLiteral("One question. One insight."), TextRoles::titleMedium(), ColorRoles::ink(), m_header));

    const bool wild = card.type() == CardType::wild;
    // Starts on the side the state gives, so a step built after the flip shows the face from the
    // beginning.
    m_flipCard = new FlipCard(screen.state().flipped, new CardBack(card.deck()), new CardFace(card, true));
    // Plays only when the view is first built with a wild card already face
    // up (after a resize into another layout).
    m_entrance = new WildEntrance(m_flipCard, wild && screen.state().flipped);
    m_entrance->setObjectName(QStringLiteral("daily_card"));
    m_cardBox = new CardBox(m_entrance, wide);
    // Both are watched, so a click on the card and one in the space around it turn the card alike.
    m_cardBox->installEventFilter(this);
    m_entrance->installEventFilter(this);
    m_cardBox->setCursor(Qt::PointingHandCursor);

    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("daily_answer_panel"));

    if (!wide) {
        // The panel takes what it needs; the card fills the rest.
        auto* outer = columnOf(this);
        outer->addWidget(m_header);
        outer->addWidget(m_cardBox, 1);
        auto* panelBox = new QWidget;
        columnOf(panelBox, 0, QMargins(16, 12, 16, 16))->addWidget(m_panel);
        outer->addWidget(panelBox);
    } else {
        auto* outer = columnOf(this);
        auto* split = new QWidget;
        split->setObjectName(QStringLiteral("daily_wide_split"));
        auto* row = new QHBoxLayout(split);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* left = new QWidget(split);
        auto* leftColumn = columnOf(left);
        leftColumn->addWidget(m_header);
        leftColumn->addWidget(m_cardBox, 1);
        auto* scroll = new QScrollArea(split);
        scroll->setObjectName(QStringLiteral("daily_answer_scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* holder = new QWidget;
        markAppPage(holder);
        auto* holderColumn = columnOf(holder, 0, QMargins(16, 16, 24, 16));
        // The stretches above and below centre the panel while it is shorter than the scroll area;
        // a taller one scrolls.
        holderColumn->addStretch(1);
        holderColumn->addWidget(m_panel);
        holderColumn->addStretch(1);
        setScrollContent(scroll, holder);
        row->addWidget(left, 5);
        row->addWidget(scroll, 6);
        outer->addWidget(new MaxWidthBox(split, 1200, Qt::AlignTop | Qt::AlignHCenter, 0), 1);
    }
    // rebuildPanel fetches this layout from the panel without a check, so it has to exist before
    // the call.
    columnOf(m_panel, 0);
    rebuildPanel();
    connect(&screen, &DailyCardScreen::changed, this, [this] { refresh(); });
}

// Fills the panel for one of its forms and returns at once if that form is already shown, which
// keeps the field and its focus through ordinary refreshes. For the first call to build anything,
// m_panelKey must start outside 0 to 3.
void DailyCardStep::rebuildPanel()
{
    // Face down without a nudge gives 0, face up 1, and face up with a nudge 1 + 2 = 3.
    const int key = (m_screen.state().flipped ? 1 : 0) + (m_screen.state().nudgeFor(m_card) ? 2 : 0);
    if (key == m_panelKey)
        return;
    // Stored before building, because the refresh at the end calls this method again: the key then
    // matches and the inner call returns instead of looping.
    m_panelKey = key;
    auto* layout = static_cast<QVBoxLayout*>(m_panel->layout());
    // The layout gives up its items, so each is deleted here; spacings have no widget. The widgets
    // are deleted later, as the click that led here may still be running in one of them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared because each form has only some of these controls. refresh and the event filter take
    // null to mean that the control isn't there.
    m_field = nullptr;
    m_basis = nullptr;
    m_error = nullptr;
    m_save = nullptr;
    m_flip = nullptr;
    QPointer<DailyCardScreen> screen(&m_screen);
    // Face down, the panel is just the flip button; the controls below need the open card.
    if (!m_screen.state().flipped) {
        m_flip = filledButton(QStringLiteral("FLIP THE CARD"), [screen] {
            if (screen)
                screen->run("flip", [](DailyCardScreen& s) { return s.flow().flip(); });
        });
        m_flip->setObjectName(QStringLiteral("daily_flip"));
        layout->addWidget(m_flip);
        return;
    }
    m_field = new GrowingTextField(2, 4);
    m_field->setObjectName(QStringLiteral("daily_insight_input"));
    m_field->setPlaceholderText(QStringLiteral("What did you notice?"));
    // Set before the change callback, so restoring the answer after a rebuild doesn't report it as
    // typed.
    m_field->setText(m_screen.state().answer);
    m_field->setOnChanged([screen](const QString& text) {
        if (screen)
            screen->flow().setAnswerText(text);
    });
    m_field->installEventFilter(this);
    layout->addWidget(m_field);
    // Only these two decks ask for a basis; for the others m_basis stays null.
    if (m_card.deck() == DeckId::build || m_card.deck() == DeckId::prove) {
        layout->addSpacing(12);
        m_basis = new BasisTag(m_screen.state().basis, [screen](const QString& basis) {
            if (screen)
                screen->flow().setBasis(basis);
        });
        layout->addWidget(m_basis);
    }
    if (const std::optional<EvidenceGap>& gap = m_screen.state().nudgeFor(m_card)) {
        layout->addSpacing(12);
        QPointer<DailyCardStep> self(this);
        // The nudge offers two ways on: back to the field, looked up when clicked, or saving the
        // answer through the same call as the button below.
        auto* nudge = new EvidenceNudge(*gap, EvidenceNudge::principleFor(*gap, m_card.deck()), [self] {
            if (self && self->m_field)
                self->m_field->setFocus();
        }, [screen] {
            if (screen)
                screen->run("save daily answer", [](DailyCardScreen& s) { return s.flow().save(); });
        });
        layout->addWidget(nudge);
    }
    layout->addSpacing(8);
    m_error = new ValidationLine;
    m_error->setObjectName(QStringLiteral("daily_error"));
    layout->addWidget(m_error);
    layout->addSpacing(8);
    m_save = new BusyButton(QStringLiteral("SAVE INSIGHT"), ButtonVariant::filled, [screen] {
        if (screen)
            screen->run("save daily answer", [](DailyCardScreen& s) { return s.flow().save(); });
    });
    m_save->setObjectName(QStringLiteral("daily_save"));
    m_save->spinner()->setColor(ColorRoles::background());
    m_save->spinner()->setStrokeWidth(2);
    m_save->spinner()->setFixedSize(20, 20);
    layout->addWidget(m_save);
    refresh();
}

// Brings the view in line with the state. The panel is rebuilt before its controls are touched, so
// the pointers used below belong to the form now shown.
void DailyCardStep::refresh()
{
    // Set only on a difference, so a refresh caused by typing doesn't disturb the card.
    if (m_flipCard->isFlipped() != m_screen.state().flipped)
        m_flipCard->setFlipped(m_screen.state().flipped);
    m_cardBox->setCursor(m_screen.state().flipped ? Qt::ArrowCursor : Qt::PointingHandCursor);
    rebuildPanel();
    if (m_field) {
        m_field->setEnabled(!m_screen.state().busy);
        // The answer the user is typing already matches the state and is left alone, since setting
        // it again could move the cursor.
        if (m_field->text() != m_screen.state().answer)
            m_field->setText(m_screen.state().answer);
    }
    if (m_basis && m_basis->value() != m_screen.state().basis)
        m_basis->setValue(m_screen.state().basis);
    if (m_error)
        m_error->setMessage(m_screen.state().error);
    if (m_save)
        m_save->setBusy(m_screen.state().busy);
}

// Handles the events of the field, the card and the box around it. Focus changes are only observed
// and still reach the field.
bool DailyCardStep::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The header gives its room to the keyboard while the answer is typed.
        m_header->setVisible(event->type() == QEvent::FocusOut);
    } else if ((watched == m_cardBox || watched == m_entrance) && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left click on a face-down card flips it; once it is open, clicks go on to the
        // card as usual.
        if (mouse->button() == Qt::LeftButton && !m_screen.state().flipped) {
            QPointer<DailyCardScreen> screen(&m_screen);
            screen->run("flip", [](DailyCardScreen& s) { return s.flow().flip(); });
            // Ends the event here. A click passed on from the card could reach the box around it,
            // which is watched too, and ask for a second flip.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qm
