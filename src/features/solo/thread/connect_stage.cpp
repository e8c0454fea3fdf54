/*
 * Builds the scrolling stage on which the user links earlier answers: quotes first, then the
 * question, the writing field and the two buttons. ConnectQuote paints its own background, while
 * the stage itself only arranges children in the column it gets from stageColumn(). Edits and
 * button presses leave through the callbacks, which are moved into the field and the buttons, so
 * the stage keeps just the field pointer.
 */
#include "features/solo/thread/connect_stage.h"
#include "core/widgets/layouts.h"

#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "features/solo/play/stage_column.h"
#include "features/solo/thread/thread_field.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

// A quoted answer behind an accent line in its deck's colour.
class ConnectQuote : public QWidget {
public:
    // The deck's colour is copied once here, whereas the surface colour is looked up at each
    // paint.
    ConnectQuote(const QString& label, const QString& text, DeckId deck) : m_accent(DeckStyle::of(deck).color)
    {
        setObjectName(QStringLiteral("connect_quote"));
        auto* column = columnOf(this, 4);
        // The left margin is the 3 pixel accent line plus the same 12 pixels of padding as the
        // other sides.
        column->setContentsMargins(15, 12, 12, 12);
        column->addWidget(new KitText(label, TextRoles::sectionLabel(), ColorRoles::inkMuted(), this));
        column->addWidget(new KitText(threadQuote(text), TextRoles::bodyMedium(), ColorRoles::ink(), this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        // The clip must be set before both fills, since it rounds the corners of the surface and
        // of the accent line alike.
        painter.setClipPath(clip);
        painter.fillRect(rect(), PaletteContext::palette(this).surface);
        painter.fillRect(QRectF(0, 0, 3, height()), m_accent);
    }

private:
    QColor m_accent;
};

} // namespace

ConnectStage::ConnectStage(const QList<ConnectItem>& pair, const QString& text,
                           std::function<void(const QString&)> onChanged, std::function<void()> onDone,
                           std::function<void()> onSkip, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("connect_stage"));
    QVBoxLayout* column = stageColumn(this, QMargins(16, 8, 16, 24), 12);
    column->addWidget(new KitText(QStringLiteral("ต่อจุด"), TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    // One quote is added per item in list order, and an empty list leaves the question without
    // quotes. The quotes share one object name, so findChild() by that name gives a single quote
    // and findChildren() is needed for the rest.
    for (const ConnectItem& item : pair) {
        const DeckStyle& deck = DeckStyle::of(item.card.deck());
        column->addWidget(new ConnectQuote(deck.label + QStringLiteral(" · ") + item.card.title().toUpper(),
                                           item.answer, item.card.deck()));
    }
    column->addWidget(new KitText(QStringLiteral("สองคำตอบนี้บอกอะไรเหมือนกัน?"), TextRoles::headlineSmall(),
                                  ColorRoles::ink()));
    column->addWidget(new PrincipleNote(
        QStringLiteral("เชื่อมสิ่งที่รู้อยู่แล้วเข้าด้วยกันเอง คือจุดที่ \"อ๋อ\" เกิด (insight = restructuring) — แอปจะไม่เฉลย")));
    m_field = threadField(QStringLiteral("connect_field"), QStringLiteral("ทั้งสองอย่างเกิดเพราะ…"), text,
                          std::move(onChanged));
    column->addWidget(m_field);
    auto* done = filledButton(QStringLiteral("ต่อจุดแล้ว"), std::move(onDone));
    done->setObjectName(QStringLiteral("connect_done"));
    column->addWidget(done);
    auto* skip = textButton(QStringLiteral("ข้ามไปก่อน"), std::move(onSkip));
    skip->setObjectName(QStringLiteral("connect_skip"));
    column->addWidget(skip, 0, Qt::AlignHCenter);
    // The stretch takes the spare height, so a short stage stays packed at the top instead of
    // spreading out.
    column->addStretch(1);
}

} // namespace qm
