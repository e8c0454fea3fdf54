/*
 * Builds the daily's bridge step and its done view from the flow's state. The bridge step passes
 * each edit straight to the flow, which holds the text, so its widgets can be thrown away and
 * built again without losing input. On the screen's changed() signal it rebuilds when the worked
 * example appears or goes, and otherwise only refreshes values. The done view reads decision,
 * closure and clock once while it is constructed and doesn't follow later changes. StampedCard is
 * a fixed-size picture whose constructor and sizeHint() share the same geometry constants.
 */
#include "features/solo/screens/daily_steps.h"

#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/hero_illustration.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "features/cards/worked_example_card.h"
#include "features/closeout/bridge_line.h"
#include "features/solo/screens/daily_screen.h"

#include "qm/date_utils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kSpacingPrinciple =
    QStringLiteral("ดึงความคิดเดิมกลับมาทดสอบหลังเว้นระยะ จำและใช้ได้จริงกว่าคิดครั้งเดียว (retrieval + spacing)");

// Geometry of StampedCard in logical pixels: height of the cover stack, diameter of the stamp, and
// how far the stamp reaches above and to the right of the stack. The constructor places children
// with these and sizeHint() adds them up, so a change has to suit both.
constexpr qreal kStackHeight = 72;
constexpr qreal kStamp = 30;
constexpr qreal kStampAbove = 8;
constexpr qreal kStampBeyond = 4;

// The round stamp with the check, painted over the stack's corner.
class Stamp : public QWidget {
public:
    // Empty room around the circle. A widget's painting is clipped to its own rectangle, so the
    // shadow would be cut off without it. The stamp widget is therefore 30 + 2 * 12 = 54 on each
    // side.
    static constexpr qreal kMargin = 12;

    explicit Stamp(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("daily_stamp"));
        // The stamp is decoration, so mouse events pass through to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(kMargin, kMargin, kStamp, kStamp);
        // The shadow is painted first so that the disc covers its inner part. Half the diameter as
        // corner radius, 15, makes the square's shadow round. The check is a child widget and so
        // appears on top of both.
        paintShadows(painter, circle, kStamp / 2, AppShadows::card(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaletteContext::palette(this).surface);
        painter.drawEllipse(circle);
    }
};

} // namespace

// The button holds only a QPointer to the screen, so its callback does nothing once the screen is
// gone. Storing and navigating are left to later(), and run() turns a failure into the flow's
// error line.
KitButton* dailyLaterButton(DailyCardScreen& screen)
{
    QPointer<DailyCardScreen> target(&screen);
    auto* button = textButton(QStringLiteral("ทำทีหลัง · เก็บที่เขียนไว้"), [target] {
        if (target)
            target->run("save daily draft", [](DailyCardScreen& s) { return s.later(); });
    });
    button->setObjectName(QStringLiteral("daily_later"));
    return button;
}

// --- The bridge step --------------------------------------------------------------

DailyBridgeStep::DailyBridgeStep(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_card(card)
{
    // Installs the layout that rebuild() adds its column to through layout(), so it has to come
    // first.
    columnOf(this);
    rebuild();
    // This view is the context object, so the connection ends with it even if the screen lives on.
    // A rebuild happens only when the example's presence changes; otherwise the existing field
    // stays in place while the user types.
    connect(&screen, &DailyCardScreen::changed, this, [this] {
        if (m_withExample != m_screen.flow().workedExample().has_value())
            rebuild();
        else
            refresh();
    });
}

void DailyBridgeStep::rebuild()
{
    // The old column is hidden at once, so it takes no space beside the new one, but it is deleted
    // later: a rebuild can be set off by a callback from one of its own widgets, which must
    // survive until that call returns.
    if (m_column) {
        m_column->hide();
        m_column->deleteLater();
    }
    // Remembers which form was built, for the comparison in the changed() handler.
    m_withExample = m_screen.flow().workedExample().has_value();
    auto* list = new StepColumn();
    list->setObjectName(QStringLiteral("daily_bridge_step"));
    m_column = list;
    layout()->addWidget(list);

    if (const std::optional<WorkedExample>& example = m_screen.flow().workedExample()) {
        list->addWidget(new SectionLabel(QStringLiteral("คำตอบของคุณ")));
        // Trimmed for display only, so the quotation marks sit close to the words; the answer held
        // by the flow isn't altered.
        auto* own = new KitText(QStringLiteral("\"") + m_screen.flow().answerText().trimmed() + QStringLiteral("\""),
                                TextRoles::bodyMedium(), ColorRoles::ink());
        own->setObjectName(QStringLiteral("daily_own_answer"));
        list->addWidget(own);
        list->addSpacing(12);
        list->addWidget(new WorkedExampleCard(*example));
        list->addSpacing(20);
    }
    list->addWidget(new SectionLabel(QStringLiteral("หลักเบื้องหลังการ์ดนี้")));
    const DeckStyle& style = DeckStyle::of(m_card.deck());
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    auto* deckRow = new QWidget(content);
    auto* row = new QHBoxLayout(deckRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new KitIcon(style.icon, 14, ColorRoles::fixed(style.color), deckRow));
    row->addWidget(new KitText(style.label, TextRoles::labelSmall(), ColorRoles::accentText(style.color), deckRow), 1);
    column->addWidget(deckRow);
    auto* principle = new KitText(deckPrinciple(m_card.deck()), TextRoles::bodyMedium(), ColorRoles::ink(), content);
    principle->setObjectName(QStringLiteral("daily_bridge_principle"));
    column->addWidget(principle);
    list->addWidget(new AppCard(content, AppCard::insetsAll(20), false, {},
                                ColorRoles::surfaceAlt()));
    list->addSpacing(20);
    list->addWidget(new KitText(QStringLiteral("ใช้กับเรื่องอื่นได้ยังไง?"), TextRoles::headlineSmall()));
    list->addSpacing(4);
    list->addWidget(new KitText(QStringLiteral("เรื่องงานหรือเรื่องชีวิตที่ไม่ใช่การ์ดนี้ — หนึ่งบรรทัด"),
                                TextRoles::bodySmall(), ColorRoles::inkMuted()));
    list->addSpacing(12);
    // The callbacks below capture this guarded pointer instead of the m_screen reference, which
    // can't tell whether the screen still exists.
    QPointer<DailyCardScreen> screen(&m_screen);
    m_field = new GrowingTextField(2, 4);
    m_field->setObjectName(QStringLiteral("daily_bridge_input"));
    m_field->setPlaceholderText(QStringLiteral("เช่น ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"));
    // Fills the new field with what the flow already holds, which is how typed text survives a
    // rebuild. It comes before setOnChanged(), so this first fill isn't reported back as an edit.
    m_field->setText(m_screen.flow().bridgeText());
    m_field->setOnChanged([screen](const QString& text) {
        if (screen)
            screen->flow().setBridgeText(text);
    });
    list->addWidget(m_field);
    list->addSpacing(4);
    m_error = new ValidationLine;
    m_error->setObjectName(QStringLiteral("daily_error"));
    list->addWidget(m_error);
    list->addSpacing(12);
    m_save = filledButton(QStringLiteral("SAVE"), [screen] {
        if (screen)
            screen->run("save daily bridge", [](DailyCardScreen& s) { return s.flow().saveBridge(); });
    });
    m_save->setObjectName(QStringLiteral("daily_bridge_save"));
    list->addWidget(m_save);
    list->addSpacing(4);
    m_later = dailyLaterButton(m_screen);
    list->addWidget(m_later, 0, Qt::AlignHCenter);
    list->addStretch(1);
    // Must stay last: refresh() uses m_field, m_error, m_save and m_later unchecked. It gives the
    // new widgets the current busy state and error at once, without waiting for the next
    // changed().
    refresh();
}

// Brings the existing widgets in line with the flow. While it is busy, the field and both buttons
// are disabled, so the text can't change and a second save can't be started from here.
void DailyBridgeStep::refresh()
{
    const bool busy = m_screen.flow().isBusy();
    m_field->setEnabled(!busy);
    // After a keystroke the flow already holds the field's text, so nothing is written back over
    // the user's typing. Only text that differs in the flow replaces what the field shows.
    if (m_field->text() != m_screen.flow().bridgeText())
        m_field->setText(m_screen.flow().bridgeText());
    m_error->setMessage(m_screen.flow().error());
    m_save->setEnabled(!busy);
    m_later->setEnabled(!busy);
}

// --- The done view ------------------------------------------------------------------

StampedCard::StampedCard(DeckId deck, QWidget* parent) : QWidget(parent), m_deck(deck)
{
    setObjectName(QStringLiteral("daily_stamped_card"));
    const QSizeF stack = DeckCoverStack::boxSize(1, kStackHeight);
    auto* covers = new DeckCoverStack({deck}, kStackHeight, this);
    // The stack starts 8 + 12 = 20 from the top, while the circle starts at the stamp's margin,
    // 12, which leaves the circle 8 above the stack.
    covers->setGeometry(QRectF(QPointF(0, kStampAbove + Stamp::kMargin), stack).toAlignedRect());
    // The stamp sits over the stack's top-right corner, reaching 8 above it
    // and 4 beyond it; the margin gives its shadow room, so nothing is cut.
    auto* stamp = new Stamp(this);
    // Left edge of the circle itself, not of its widget. For a stack of width W it is W + 4 - 30 =
    // W - 26, so the circle ends at W + 4. The widget is then moved left by its margin to put the
    // circle there.
    const qreal left = stack.width() + kStampBeyond - kStamp;
    stamp->setGeometry(QRectF(left - Stamp::kMargin, 0, kStamp + 2 * Stamp::kMargin,
                              kStamp + 2 * Stamp::kMargin)
                           .toAlignedRect());
    // Centres the 18 wide icon in the circle: (30 - 18) / 2 = 6, plus the margin of 12, gives an
    // offset of 18 on both axes.
    auto* check = new KitIcon(KitIcons::check, 18, ColorRoles::fixed(DeckStyle::of(deck).color), stamp);
    check->setGeometry(QRectF(Stamp::kMargin + (kStamp - 18) / 2, Stamp::kMargin + (kStamp - 18) / 2, 18, 18)
                           .toAlignedRect());
    setFixedSize(sizeHint());
}

QSize StampedCard::sizeHint() const
{
    // For a stack of W by H this gives W + 16 by H + 32. The stamp widget starts at W - 38 and is
    // 54 wide, so it ends exactly at W + 16. No margin is added on the left, where only the stack
    // lies.
    const QSizeF stack = DeckCoverStack::boxSize(1, kStackHeight);
    return QSizeF(stack.width() + kStampBeyond + Stamp::kMargin,
                  stack.height() + kStampAbove + 2 * Stamp::kMargin)
        .toSize();
}

QString DailyDoneView::decisionLine(DailyDecision decision)
{
    // There is no default case, so compilers that check enum switches can point out a decision
    // added later without a line here.
    switch (decision) {
    case DailyDecision::keep: return QStringLiteral("เก็บไว้ — ถึงวันที่ตั้งไว้ จะถามกลับว่าได้ผลไหม");
    case DailyDecision::park: return QStringLiteral("พักไว้ — \"ยังไม่ใช่ตอนนี้\" ก็เป็นคำตอบที่ดี");
    case DailyDecision::kill: return QStringLiteral("ทิ้งพร้อมเหตุผล — นั่นคือการตัดสินใจ ไม่ใช่การยอมแพ้");
    }
    return {};
}

std::optional<QString> DailyDoneView::recurrence(DailyDecision decision, const DailyClosure& closure,
                                                 const qm::Instant& now)
{
    // Each decision looks only at its own date: keep needs the due date, park the reopen date. A
    // keep that has just a reopen date therefore yields nothing, and the caller leaves the line
    // out. The current time is passed in, which keeps the result independent of the system clock.
    if (decision == DailyDecision::keep && closure.dueDate())
        return formatDate(*closure.dueDate(), now) + QStringLiteral(" จะถามกลับว่า \"") + closure.metric().trimmed() +
               QStringLiteral("\" เกิดขึ้นไหม");
    if (decision == DailyDecision::park && closure.reopenDate())
        return QStringLiteral("จดวันเปิดใหม่ไว้: ") + formatDate(*closure.reopenDate(), now);
    return std::nullopt;
}

DailyDoneView::DailyDoneView(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("daily_done"));
    // If the flow holds no decision, the view falls back to keep, so there is always a line to
    // show.
    const DailyDecision decision = screen.flow().decision().value_or(DailyDecision::keep);
    auto* outer = columnOf(this);
    auto* list = new StepColumn();
    outer->addWidget(list);
    // This stretch and the one after the button share the spare height, which centres the content
    // vertically.
    list->addStretch(1);
    // Returns its argument so that a text can be aligned inside the expression that creates it.
    auto centred = [](KitText* text) {
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return text;
    };
    auto* hero = new HeroIllustration(HeroIllustration::kSuccess, new StampedCard(card.deck()), 160);
    hero->setObjectName(QStringLiteral("daily_hero"));
    // The delays of the RevealIn wrappers grow by 60 ms from top to bottom (0, 60, 120, 180), so
    // the parts appear one after another.
    list->addWidget(new RevealIn(hero, std::chrono::milliseconds(0)), 0, Qt::AlignHCenter);
    list->addSpacing(16);
    list->addWidget(new RevealIn(centred(new KitText(QStringLiteral("Nice thinking."), TextRoles::headlineSmall())),
                                 std::chrono::milliseconds(60)));
    list->addSpacing(8);
    auto* line = centred(new KitText(decisionLine(decision), TextRoles::bodyMedium(), ColorRoles::inkMuted()));
    line->setObjectName(QStringLiteral("daily_done_line"));
    list->addWidget(new RevealIn(line, std::chrono::milliseconds(120)));
    // The flow's own clock supplies the current time, so the date is worded against the same time
    // source the flow uses.
    if (const std::optional<QString> again = recurrence(decision, screen.flow().closure(), screen.flow().clock().now())) {
        list->addSpacing(8);
        auto* recurrenceLine = centred(new KitText(*again, TextRoles::bodyMedium(), ColorRoles::ink()));
        recurrenceLine->setObjectName(QStringLiteral("daily_recurrence"));
        list->addWidget(recurrenceLine);
    }
    list->addSpacing(16);
    list->addWidget(new RevealIn(new PrincipleNote(kSpacingPrinciple), std::chrono::milliseconds(180)));
    list->addSpacing(24);
    QPointer<DailyCardScreen> target(&screen);
    // Goes home directly and not through run(), since nothing is stored or awaited at this point;
    // close() takes the same route on the done step.
    auto* done = filledButton(QStringLiteral("DONE"), [target] {
        if (target)
            AppNavigation::goHome(target);
    });
    done->setObjectName(QStringLiteral("daily_done_button"));
    list->addWidget(done);
    list->addStretch(1);
}

} // namespace qm
