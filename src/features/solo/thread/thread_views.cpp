/*
 * Builds the views of a guided sprint's thread: a lens line, an offer to pin a problem, a canvas
 * progress strip and two scrolling writing stages. Data goes in through the constructors, which
 * create the child widgets once; user input comes out through callbacks moved into the buttons and
 * fields. The two stages share the helpers at the top: scrollColumn() prepares the scroll area and
 * returns the column to fill, threadField() makes the field, and quoted() wraps earlier text. What
 * the views keep is pointers to children, for their accessors.
 */
#include "features/solo/thread/thread_views.h"
#include "core/widgets/layouts.h"

#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

// Stands between the problem as first written and the field for its new wording.
constexpr AppIcon kArrowDownward{0xe5db};

// Prepares the area as a vertically scrolling page and returns the column of its body, so a stage
// only has to add widgets in reading order. Call it once per area, because setWidget() deletes the
// body set before.
QVBoxLayout* scrollColumn(QScrollArea* area)
{
    // Lets the body follow the width of the viewport, so that texts wrap to it; otherwise the body
    // would stay at its own size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Content wider than the viewport is therefore cut off rather than scrolled to, so children
    // must be able to shrink or wrap.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* column = columnOf(body, 12);
    column->setContentsMargins(16, 8, 16, 24);
    // The layout must already be on the body at this point, as QScrollArea expects; widgets may
    // still be added to it afterwards. The area owns the body from here on.
    area->setWidget(body);
    return column;
}

// Returns a field without a parent. The stage's layout adopts it when it is added, and until then
// the caller is responsible for it.
GrowingTextField* threadField(const QString& key, const QString& hint, const QString& text,
                              std::function<void(const QString&)> onChanged)
{
    auto* field = new GrowingTextField(3, 100000);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    // The text goes in before the callback is attached, so filling the field at the start is not
    // reported as a user's edit.
    field->setText(text);
    field->setOnChanged(std::move(onChanged));
    return field;
}

QString quoted(const QString& text)
{
    // Quote marks inside the text are kept as they are, so the result is for display and not for
    // parsing back.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A quoted answer behind an accent line in its deck's colour.
class Quote : public QWidget {
public:
    // The accent is resolved once, from the deck given here; showing another deck takes a new
    // widget.
    Quote(const QString& label, const QString& text, DeckId deck) : m_accent(DeckStyle::of(deck).color)
    {
        setObjectName(QStringLiteral("connect_quote"));
        auto* column = columnOf(this, 4);
        // 15 on the left is 3 for the accent line and 12 of padding, which leaves the text as far
        // from the line as from the other edges.
        column->setContentsMargins(15, 12, 12, 12);
        column->addWidget(new KitText(label, TextRoles::sectionLabel(), ColorRoles::inkMuted(), this));
        column->addWidget(new KitText(quoted(text), TextRoles::bodyMedium(), ColorRoles::ink(), this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        // Limits both fills below to the rounded shape. Set after them, it would leave square
        // corners, since a clip affects only later drawing.
        painter.setClipPath(clip);
        painter.fillRect(rect(), PaletteContext::palette(this).surface);
        // Drawn over the surface fill, so the order of these two calls matters: the other way
        // round the surface would cover the line.
        painter.fillRect(QRectF(0, 0, 3, height()), m_accent);
    }

private:
    QColor m_accent;
};

} // namespace

// --- LensLine --------------------------------------------------------------------

LensLine::LensLine(const Lens& lens, DeckId deck, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lens_line"));
    auto* column = columnOf(this);
    column->setContentsMargins(16, 0, 16, 0);
    // Label and sentence form one text so that they wrap as a unit and share the two-line limit; a
    // long label leaves less room for the sentence.
    m_text = new KitText(lens.label + QStringLiteral("  ") + lens.sentence, TextRoles::labelSmall(),
                         ColorRoles::inkMuted(), this);
    m_text->setMaxLines(2);
    // The card page is tinted by its deck.
    m_text->setHighlight(lens.label, ColorRoles::accentText(DeckStyle::of(deck).color, 0.07), 700);
    column->addWidget(m_text);
}

// --- AnchorOffer ---------------------------------------------------------------------

AnchorOffer::AnchorOffer(std::function<void()> onAccept, std::function<void()> onDecline, bool hasProblem,
                         QWidget* parent)
    : QWidget(parent)
{
    // The object names set here and on the buttons are the keys by which the widgets can be found,
    // so renaming one breaks lookups by that name.
    setObjectName(QStringLiteral("anchor_offer"));
    auto* column = columnOf(this, 8);
    column->setContentsMargins(16, 16, 16, 12);
    column->addWidget(
        new KitText(QStringLiteral("ใช้เรื่องนี้เป็นปัญหาของวันนี้?"), TextRoles::titleSmall(), ColorRoles::ink(), this));
    column->addWidget(new KitText(QStringLiteral("การ์ดทุกใบต่อจากนี้จะส่องเรื่องนี้เรื่องเดียว"), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted(), this));
    auto* accept = filledButton(QStringLiteral("ปักเป็นปัญหาของวันนี้"), std::move(onAccept), this);
    accept->setObjectName(QStringLiteral("anchor_accept"));
    column->addWidget(accept);
    // Declining means keeping an earlier problem, so without one the button is not built and
    // onDecline is never called from here.
    if (hasProblem) {
        auto* decline = textButton(QStringLiteral("ใช้โจทย์เดิม"), std::move(onDecline), this);
        decline->setObjectName(QStringLiteral("anchor_decline"));
        column->addWidget(decline, 0, Qt::AlignHCenter);
    }
}

void AnchorOffer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Looked up at each paint instead of being stored, so a repaint uses whatever palette applies
    // to the widget then.
    const AppPalette& palette = PaletteContext::palette(this);
    painter.setPen(QPen(palette.ink, 1.5));
    painter.setBrush(palette.surface);
    // Inset by half the pen width on each side. For a height of 60 the outline runs from 0.75 to
    // 59.25, and the 1.5 stroke then ends exactly at 0 and 60 instead of being cut in half.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
}

// --- CanvasFillStrip ---------------------------------------------------------------------

QString CanvasFillStrip::countText(int filledCount)
{
    // Formats the count as given: 0 gives "0 / 12", and keeping the value in range is up to the
    // caller.
    return QString::number(filledCount) + QStringLiteral(" / 12");
}

CanvasFillStrip::CanvasFillStrip(const QString& label, int filledCount, std::function<void()> onUndo,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas_fill_strip"));
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    auto* head = new QWidget(content);
    auto* row = rowOf(head, 8);
    row->addWidget(new KitIcon(KitIcons::check, 18, ColorRoles::ink(), head), 0, Qt::AlignVCenter);
    auto* title = new KitText(QStringLiteral("เติมช่อง ") + label, TextRoles::titleSmall(), ColorRoles::ink(), head);
    title->setObjectName(QStringLiteral("canvas_fill_label"));
    // Only the title has a stretch factor, so it absorbs the width that the icon and the count
    // leave over.
    row->addWidget(title, 1, Qt::AlignVCenter);
    auto* count = new KitText(countText(filledCount), TextRoles::labelSmall(), ColorRoles::inkMuted(), head);
    count->setObjectName(QStringLiteral("canvas_fill_count"));
    count->setSingleLine(true);
    row->addWidget(count, 0, Qt::AlignVCenter);
    column->addWidget(head);
    // The bar and the text beside the title both come from filledCount, and both assume 12 blocks;
    // change the total in both places.
    m_strip = new SegmentStrip(12, filledCount, content);
    m_strip->setSegmentHeight(5);
    column->addWidget(m_strip);
    // The strip only reports the press. It does not lower its own count or hide itself, so that is
    // for the owner of the callback to bring about.
    auto* undo = textButton(QStringLiteral("ไม่ใช่ช่องนี้"), std::move(onUndo), content);
    undo->setObjectName(QStringLiteral("canvas_fill_undo"));
    column->addWidget(undo, 0, Qt::AlignLeft);
    columnOf(this)->addWidget(new AppCard(content, AppCard::insetsAll(16), false));
}

// --- ConnectStage ----------------------------------------------------------------------------

ConnectStage::ConnectStage(const QList<ConnectItem>& pair, const QString& text,
                           std::function<void(const QString&)> onChanged, std::function<void()> onDone,
                           std::function<void()> onSkip, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("connect_stage"));
    QVBoxLayout* column = scrollColumn(this);
    column->addWidget(new KitText(QStringLiteral("ต่อจุด"), TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    // Works for a list of any length and keeps its order, although the question below speaks of
    // two answers. Each quote takes its colour and its label from the card's own deck, so cards of
    // different decks stay distinguishable.
    for (const ConnectItem& item : pair) {
        const DeckStyle& deck = DeckStyle::of(item.card.deck());
        // toUpper() changes only letters that have a case, so Thai titles come out as they were.
        column->addWidget(
            new Quote(deck.label + QStringLiteral(" · ") + item.card.title().toUpper(), item.answer, item.card.deck()));
    }
    column->addWidget(new KitText(QStringLiteral("สองคำตอบนี้บอกอะไรเหมือนกัน?"), TextRoles::headlineSmall(),
                                  ColorRoles::ink()));
    column->addWidget(new PrincipleNote(
        QStringLiteral("เชื่อมสิ่งที่รู้อยู่แล้วเข้าด้วยกันเอง คือจุดที่ \"อ๋อ\" เกิด (insight = restructuring) — แอปจะไม่เฉลย")));
    m_field = threadField(QStringLiteral("connect_field"), QStringLiteral("ทั้งสองอย่างเกิดเพราะ…"), text,
                          std::move(onChanged));
    column->addWidget(m_field);
    // Neither this button nor the one for skipping looks at the field; a handler that cares about
    // an empty answer has to check the text itself.
    auto* done = filledButton(QStringLiteral("ต่อจุดแล้ว"), std::move(onDone));
    done->setObjectName(QStringLiteral("connect_done"));
    column->addWidget(done);
    auto* skip = textButton(QStringLiteral("ข้ามไปก่อน"), std::move(onSkip));
    skip->setObjectName(QStringLiteral("connect_skip"));
    column->addWidget(skip, 0, Qt::AlignHCenter);
    // Absorbs unused height at the bottom; without it the column would spread its widgets over a
    // tall viewport.
    column->addStretch(1);
}

// --- ReframeStage -------------------------------------------------------------------------------

QString ReframeStage::statsLine(int answeredCount, int filledCount, int connectCount)
{
    // Every count is printed, zeros included, so the line keeps the same shape from session to
    // session.
    return QString::number(answeredCount) + QStringLiteral(" การ์ด · ") + QString::number(filledCount) +
           QStringLiteral(" / 12 canvas · ") + QString::number(connectCount) + QStringLiteral(" จุดเชื่อม");
}

ReframeStage::ReframeStage(const QString& problem, int answeredCount, int filledCount, int connectCount,
                           const QString& text, std::function<void(const QString&)> onChanged,
                           std::function<void()> onDone, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("reframe_stage"));
    QVBoxLayout* column = scrollColumn(this);
    column->addWidget(new KitText(QStringLiteral("ความคิดของคุณเดินทางมาไกลแค่ไหน"), TextRoles::sectionLabel(),
                                  ColorRoles::inkMuted()));
    // A separate container gathers the heading and the old text, since the card wraps one widget.
    auto* start = new QWidget;
    auto* startColumn = columnOf(start, 6);
    startColumn->addWidget(new KitText(QStringLiteral("ตอนเริ่ม"), TextRoles::sectionLabel(), ColorRoles::inkMuted(), start));
    // This is plain display text, so the original wording stays in view while the user edits the
    // new one below.
    auto* startText = new KitText(quoted(problem), TextRoles::bodyMedium(), ColorRoles::ink(), start);
    startText->setObjectName(QStringLiteral("reframe_start"));
    startColumn->addWidget(startText);
    column->addWidget(new AppCard(start, AppCard::insetsAll(16), false, {},
                                  ColorRoles::surfaceAlt()));
    column->addWidget(new KitIcon(kArrowDownward, 24, ColorRoles::inkMuted()), 0, Qt::AlignHCenter);
    column->addWidget(new KitText(QStringLiteral("ตอนนี้ — เขียนปัญหาเดิมใหม่ ด้วยสิ่งที่รู้แล้ว"), TextRoles::titleSmall(),
                                  ColorRoles::ink()));
    m_field = threadField(QStringLiteral("reframe_field"), QStringLiteral("ใบเสนอราคาที่… ให้ระบบ… แล้ว…"), text,
                          std::move(onChanged));
    column->addWidget(m_field);
    // The counts are turned into text once, here; later changes in the session do not reach this
    // line by themselves.
    auto* stats = new KitText(statsLine(answeredCount, filledCount, connectCount), TextRoles::labelSmall(),
                              ColorRoles::inkMuted());
    stats->setObjectName(QStringLiteral("reframe_stats"));
    column->addWidget(stats);
    auto* done = filledButton(QStringLiteral("ไปตัดสินใจ"), std::move(onDone));
    done->setObjectName(QStringLiteral("reframe_done"));
    column->addWidget(done);
    column->addStretch(1);
}

} // namespace qm
