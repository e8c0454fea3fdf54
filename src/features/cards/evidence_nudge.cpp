/*
 * Lays out the gap's texts above two buttons that run the caller's callbacks, and paints its own
 * rounded background. The widget decides nothing about the answer itself: pressing a button only
 * calls what was passed in. Its first show also brings it to the user, once per instance.
 */
#include "features/cards/evidence_nudge.h"

#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "features/closeout/bridge_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr qreal kRadius = 16;
constexpr qreal kAccent = 3;

} // namespace

QString EvidenceNudge::principleFor(const EvidenceGap& gap, DeckId deck)
{
    // A principle that is present but empty still counts as the gap's own; only an absent one
    // falls back to the deck.
    return gap.principle.value_or(deckPrinciple(deck));
}

EvidenceNudge::EvidenceNudge(const EvidenceGap& gap, const QString& principle, std::function<void()> onRevise,
                             std::function<void()> onSendAnyway, QWidget* parent)
    : QWidget(parent), m_gap(gap), m_principle(principle)
{
    setObjectName(QStringLiteral("evidence_nudge"));
    auto* column = new QVBoxLayout(this);
    // The left margin is 16 + 3 = 19, so the text starts 16 px after the accent line that
    // paintEvent draws.
    column->setContentsMargins(int(16 + kAccent), 12, 12, 4);
    column->setSpacing(6);
    column->addWidget(new KitText(gap.headline, TextRoles::titleSmall(), ColorRoles::ink(), this));
    column->addWidget(new KitText(gap.followUp, TextRoles::bodySmall(), ColorRoles::inkMuted(), this));
    column->addWidget(new PrincipleNote(principle, this));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    buttons->addStretch(1);
    m_send = textButton(QStringLiteral("ส่งแบบนี้"), std::move(onSendAnyway), this);
    m_revise = textButton(QStringLiteral("แก้คำตอบ"), std::move(onRevise), this);
    buttons->addWidget(m_send);
    buttons->addWidget(m_revise);
    column->addLayout(buttons);
}

void EvidenceNudge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // It answers a press of DONE, often below the fold under the answer.
    if (std::exchange(m_broughtToUser, true))
        return;
    KeyboardSupport::bringToUser(this, m_gap.headline + u' ' + m_gap.followUp);
}

void EvidenceNudge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, palette.surfaceAlt);
    // The accent line along the left edge, inside the rounded shape.
    painter.setClipPath(shape);
    // Without the clip this 3 px strip would stick out square at the corners, whose radius is 16.
    painter.fillRect(QRectF(0, 0, kAccent, height()), palette.ink);
}

} // namespace qm
