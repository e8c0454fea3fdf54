/*
 * Builds the stage where the user writes one insight about a sent answer, then keeps it matched to
 * the screen. The constructor lays out the fixed parts and two empty slots, and its closing call
 * to refresh fills in what can change. Typing goes to the screen through setInsightText, and
 * saving and pinning run as screen actions; refresh reads the results back from the screen and the
 * state. It remembers what the slots and the pin last showed, so that an unchanged part is not
 * built again.
 */
#include "features/solo/play/insight_stage.h"
#include "core/widgets/layouts.h"

#include "core/motion/reveal_in.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/cards/worked_example_card.h"
#include "features/solo/play/facilitator_section.h"
#include "features/solo/play/play_slot.h"
#include "features/solo/play/stage_column.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/thread/anchor_offer.h"
#include "features/solo/thread/canvas_fill_strip.h"
#include "features/solo/widgets/basis_tag_summary.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kBookmarkOutlined{0xe867, true};

// Keeps a button's glyph in the colour of its label: the palette is known
// only once the button sits under its theme, and it changes with the theme.
class ButtonGlyph : public QObject {
public:
    // The button is the parent, so the keeper is deleted together with the button it filters.
    ButtonGlyph(KitButton* button, AppIcon icon, bool onFill) : QObject(button), m_icon(icon), m_onFill(onFill)
    {
        button->setIconSize(QSize(18, 18));
        button->installEventFilter(this);
        apply(button);
    }
    void setIcon(KitButton* button, AppIcon icon)
    {
        m_icon = icon;
        apply(button);
    }

protected:
    // The filter sits on its own button alone, which makes the cast valid, and it returns false so
    // that the button still handles the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::PaletteChange || type == QEvent::StyleChange)
            apply(static_cast<KitButton*>(watched));
        return false;
    }

private:
    void apply(KitButton* button)
    {
        const AppPalette& palette = PaletteContext::palette(button);
        const QColor color = m_onFill ? palette.background : palette.ink;
        if (color == m_applied && button->icon().cacheKey() == m_key)
            return;
        m_applied = color;
        button->setIcon(toQIcon(m_icon, color, 18));
        m_key = button->icon().cacheKey();
    }

    AppIcon m_icon;
    bool m_onFill;
    QColor m_applied;
    qint64 m_key = 0;
};

// The keeper is found again through the button's kitGlyph property, so that property must hold
// nothing but a ButtonGlyph. onFill counts only on the first call, since a keeper already made
// keeps its own value.
void setButtonIcon(KitButton* button, AppIcon icon, bool onFill)
{
    // The button's own glyph keeper, made on the first call.
    if (auto* glyph = static_cast<ButtonGlyph*>(button->property("kitGlyph").value<QObject*>()))
        glyph->setIcon(button, icon);
    else
        button->setProperty("kitGlyph", QVariant::fromValue<QObject*>(new ButtonGlyph(button, icon, onFill)));
}

// The sent answer on a quiet card, behind a bar in the deck's colour.
class AnswerQuote : public QWidget {
public:
    AnswerQuote(const QString& answer, QColor deckColor) : m_deckColor(deckColor)
    {
        setObjectName(QStringLiteral("insight_answer_quote"));
        auto* column = columnOf(this, 8);
        // The left margin of 20 is the 16 of the right side plus the 4 that paintEvent gives the
        // bar.
        column->setContentsMargins(20, 16, 16, 16);
        column->addWidget(new KitIcon(KitIcons::formatQuote, 16, ColorRoles::inkMuted(), this));
        auto* text = new KitText(answer, TextRoles::bodyLarge(), ColorRoles::ink(), this);
        text->setObjectName(QStringLiteral("insight_answer_text"));
        text->setStyleAdjust([](TextStyle style) { return style.withItalic(); });
        m_text = text;
        column->addWidget(text);
    }
    KitText* text() const { return m_text; }

protected:
    // The clip rounds the bar's outer corners together with the card's, so the bar needs no shape
    // of its own. The surface is filled first, as it would otherwise cover the bar.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), AppCard::kRadius, AppCard::kRadius);
        painter.setClipPath(clip);
        painter.fillRect(rect(), PaletteContext::palette(this).surfaceAlt);
        painter.fillRect(QRectF(0, 0, 4, height()), m_deckColor);
    }

private:
    QColor m_deckColor;
    KitText* m_text = nullptr;
};

} // namespace

InsightStage::InsightStage(CardPlayScreen& screen, const SoloGameState& state, const ThinkingCard& card,
                           QWidget* parent)
    : QScrollArea(parent), m_screen(&screen), m_card(card)
{
    using namespace std::chrono_literals;
    setObjectName(QStringLiteral("insight_stage"));
    QVBoxLayout* column = stageColumn(this, QMargins(16, 8, 16, 24));
    const QString asked = QStringLiteral("What did you notice?");
    const QString hint = QStringLiteral("One line is enough. This is what you keep.");
    column->addWidget(new RevealIn(new KitText(asked, TextRoles::headlineSmall(), ColorRoles::ink()), 0ms));
    column->addSpacing(8);
    column->addWidget(new RevealIn(new KitText(hint, TextRoles::bodyMedium(), ColorRoles::inkMuted()), 60ms));
    column->addSpacing(24);

    const QString answer = state.currentAnswer();
    // Without an answer the quote and the spacing after it are both left out; the basis below
    // works the same way.
    if (!answer.isEmpty()) {
        column->addWidget(new AnswerQuote(answer, DeckStyle::of(card.deck()).color));
        column->addSpacing(16);
    }
    if (CardPlayScreen::asksBasis(card) && !screen.basis().isEmpty()) {
        column->addWidget(new BasisTagSummary(screen.basis()));
        column->addSpacing(16);
    }
    // Slots hold the place of views that come and go, so refresh can change them without knowing
    // their position in the column.
    m_exampleSlot = new PlaySlot;
    column->addWidget(m_exampleSlot);
    // This section watches the facilitator by itself, so refresh leaves it alone.
    column->addWidget(new FacilitatorSection(screen, card.id()));
    m_threadSlot = new PlaySlot;
    column->addWidget(m_threadSlot);

    column->addSpacing(16);
    m_field = new GrowingTextField(5, 100000);
    m_field->setObjectName(QStringLiteral("insight_field"));
    m_field->setPlaceholderText(QStringLiteral("The thing worth remembering…"));
    // Read by the stage's question, far above it, not by its placeholder.
    m_field->setAccessibleName(asked);
    m_field->setAccessibleDescription(hint);
    // The stage opens in it, past the facilitator's panel above.
    KeyboardSupport::markStart(m_field);
    // The stored text goes in before the change handler is set, so filling the field is not
    // reported to the screen as typing.
    m_field->setText(screen.insightText());
    QPointer<CardPlayScreen> self(&screen);
    m_field->setOnChanged([self](const QString& text) {
        if (self)
            self->setInsightText(text);
    });
    column->addWidget(m_field);
    column->addSpacing(16);

    // Saving and pinning share saveInsight; the argument is false here and true for the pin
    // button.
    auto* save = filledButton(QStringLiteral("SAVE INSIGHT"),
                              screen.action("save insight", [](CardPlayScreen& s) { return s.saveInsight(false); }));
    save->setObjectName(QStringLiteral("insight_save"));
    setButtonIcon(save, kBookmarkOutlined, true);
    column->addWidget(save);
    column->addSpacing(8);
    m_pin = textButton(QString(), screen.action("pin insight", [](CardPlayScreen& s) { return s.saveInsight(true); }));
    m_pin->setObjectName(QStringLiteral("insight_pin"));
    column->addWidget(m_pin, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Must come last: refresh uses the slots, the field and the pin button without checking them
    // for null.
    refresh(state);
}

void InsightStage::refresh(const SoloGameState& state)
{
    const std::optional<WorkedExample>& example = m_screen->workedExample();
    // No example gives an unset key, not an empty string. On a first call without one both keys
    // are unset, so the empty slot is not touched.
    const std::optional<QString> exampleKey =
        example ? std::optional<QString>(example->answerTh + example->answerEn) : std::nullopt;
    if (exampleKey != m_exampleShown) {
        m_exampleShown = exampleKey;
        QWidget* view = nullptr;
        if (example) {
            view = new QWidget;
            auto* column = columnOf(view);
            // The gap below belongs to the view, so it goes away when the slot is emptied.
            column->setContentsMargins(0, 0, 0, 16);
            column->addWidget(new WorkedExampleCard(*example, view));
        }
        m_exampleSlot->set(view);
    }
    // The thread's anchor offer and the block the answer filled.
    const bool anchor = m_screen->offersAnchor(state);
    // A problem made of blanks counts as none.
    const bool hasProblem = state.session() && !state.session()->problem().trimmed().isEmpty();
    const std::optional<CardPlayScreen::Fill>& fill = m_screen->lastFill();
    // Joins the two flags with the fill's key and count, so that one comparison tells whether to
    // rebuild. An anchor offer with a problem and a fill of key k with 3 filled gives "11|k|3";
    // with no offer, problem or fill it is "00". The first call always differs, as the stored key
    // is still unset.
    const QString threadKey = QString::number(int(anchor)) + QString::number(int(hasProblem)) +
                              (fill ? QLatin1Char('|') + fill->key + QLatin1Char('|') + QString::number(fill->filledCount)
                                    : QString());
    if (threadKey != m_threadShown) {
        m_threadShown = threadKey;
        QWidget* view = nullptr;
        if (anchor || fill) {
            view = new QWidget;
            auto* column = columnOf(view, 16);
            column->setContentsMargins(0, 16, 0, 0);
            if (anchor) {
                column->addWidget(new AnchorOffer(
                    m_screen->action("anchor the problem", [](CardPlayScreen& s) { return s.pinAnchor(true); }),
                    m_screen->action("keep the problem", [](CardPlayScreen& s) { return s.pinAnchor(false); }),
                    hasProblem, view));
            }
            if (fill) {
                column->addWidget(new CanvasFillStrip(
                    fill->label, fill->filledCount,
                    m_screen->action("undo canvas fill", [](CardPlayScreen& s) { return s.undoFill(); }), view));
            }
        }
        m_threadSlot->set(view);
    }
    const bool pinned = state.isCurrentInsightPinned();
    // The stored value starts unset, which equals neither true nor false, so the first call sets
    // the label either way.
    if (m_pinnedShown != pinned) {
        m_pinnedShown = pinned;
        m_pin->setLabel(pinned ? QStringLiteral("PINNED") : QStringLiteral("PIN TO CANVAS"));
        setButtonIcon(m_pin, pinned ? KitIcons::pushPin : KitIcons::pushPinOutlined, false);
    }
    // While the user types, the screen already holds the field's text, so the field is left alone.
    // A text changed elsewhere is copied in.
    if (m_field->text() != m_screen->insightText())
        m_field->setText(m_screen->insightText());
}

} // namespace qm
