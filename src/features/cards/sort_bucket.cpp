/*
 * Shows one bucket's heading and items and takes drops for it. The constructor reads the
 * placements and the enabled state once and nothing here refreshes them; the form creates new
 * boxes when either changes. The box never edits placements itself: a chip's callback and a drop
 * both go to the form, whose rebuild hides this box and deletes it later, so the running handler
 * can still finish. Only the hover flag changes during the box's life, and it drives the frame's
 * look.
 */
#include "features/cards/sort_bucket.h"

#include "features/cards/sort_input.h"

#include "core/theme/palette_context.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kRobotIcon{0xf06c}; // smart_toy
constexpr AppIcon kPersonIcon{0xe7fd};

} // namespace

// `form` must not be null here, since its placements are read straight away; the event handlers do
// check, as `m_form` turns null when the form is destroyed.
SortBucket::SortBucket(SortInput* form, QString bucket, QWidget* parent)
    : QWidget(parent), m_form(form), m_bucket(std::move(bucket))
{
    setAcceptDrops(true);
    setMinimumHeight(96);
    auto* column = columnOf(this, 10, QMargins(14, 12, 14, 14));
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    // Only the heading and the icon choice use the upper-case text, so "ai" gets the robot too.
    // Lookups and moves keep `m_bucket` as it was given, because labels are compared exactly.
    const QString upper = m_bucket.toUpper();
    header->addWidget(new KitIcon(upper == QLatin1String("AI") ? kRobotIcon : kPersonIcon, 16, ColorRoles::inkMuted(), this));
    header->addWidget(new KitText(upper, TextRoles::labelSmall(), ColorRoles::inkMuted(), this), 1);
    column->addLayout(header);
    const QStringList items = form->placements().itemsIn(m_bucket);
    const bool enabled = form->isInputEnabled();
    if (items.isEmpty()) {
        column->addWidget(new KitText(QStringLiteral("Drop items here"), TextRoles::bodySmall(),
                                      ColorRoles::inkMuted(), this));
    } else {
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (qsizetype m = 0; m < items.size(); ++m) {
            const QString item = items.at(m);
            Chip* chip = nullptr;
            if (enabled) {
                // The callback holds copies and a guarded pointer instead of this box, which its
                // own move causes to be replaced.
                QPointer<SortInput> owner(form);
                const QString from = m_bucket;
                chip = new InputChip(item, [owner, item, from] {
                    if (owner)
                        owner->moveItem(item, from, SortAnswer::kPool);
                }, chips);
            } else {
                chip = new Chip(Chip::Kind::action, item, chips);
                chip->setEnabled(false);
            }
            // Read with where it stands; the bucket's heading is no Tab stop.
            chip->setAccessibleName(item + QStringLiteral(", in ") + m_bucket);
            // The form reads this back in `rebuild` to name the chip, as the box does not know its
            // own number.
            chip->setProperty("sortIndex", int(m));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    // Takes up the spare height, so that the content stays at the top when the box is taller than
    // it needs.
    column->addStretch(1);
}

void SortBucket::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

void SortBucket::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = PaletteContext::palette(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_hovering ? 2 : 1;
    // A pen is centred on its path, so the box is inset by half the width: 0.5 for the 1 wide
    // border, 1 for the 2 wide one. Without this the outer half of the line would be cut off at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(m_hovering ? palette.ink : palette.border, width));
    painter.setBrush(m_hovering ? palette.background : palette.surface);
    painter.drawRoundedRect(box, 14, 14);
}

void SortBucket::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(SortInput::kMimeType)) {
        event->ignore();
        return;
    }
    setHovering(true);
    if (m_form && m_form->isInputEnabled())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SortBucket::dragMoveEvent(QDragMoveEvent* event)
{
    // Asked again on each move, because the form may be disabled or destroyed while the drag is
    // under way.
    if (m_form && m_form->isInputEnabled() && event->mimeData()->hasFormat(SortInput::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SortBucket::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHovering(false);
    event->accept();
}

void SortBucket::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here, before any check can
    // return early.
    setHovering(false);
    if (!m_form || !m_form->isInputEnabled() || !event->mimeData()->hasFormat(SortInput::kMimeType)) {
        event->ignore();
        return;
    }
    const QByteArray payload = event->mimeData()->data(SortInput::kMimeType);
    // Refused when the payload comes from another form or its item is no longer in the list it
    // names.
    if (m_form->dropPayload(payload, m_bucket))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace qm
