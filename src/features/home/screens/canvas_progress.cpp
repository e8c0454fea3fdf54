/*
 * Draws a row of twelve equal bars, the leading ones in ink and the others in the border colour.
 * The split is fixed at construction, while the colours are looked up at each paint.
 */
#include "features/home/screens/canvas_progress.h"

#include "core/theme/palette_context.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qm {

namespace {

// One rounded segment of the canvas progress.
class Segment : public QWidget {
public:
    Segment(bool filled) : m_filled(filled)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Mouse events go to what lies beneath, so a bar does not swallow a click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isFilled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppPalette& palette = PaletteContext::palette(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_filled ? palette.ink : palette.border);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    bool m_filled;
};

} // namespace

CanvasProgress::CanvasProgress(int filled, QWidget* parent) : QWidget(parent), m_filled(filled)
{
    setObjectName(QStringLiteral("canvas_progress"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    // A count of 0 or less fills none and 12 or more fills all; filled() still returns the number
    // as given.
    for (int i = 0; i < 12; ++i) {
        auto* segment = new Segment(i < filled);
        segment->setObjectName(QStringLiteral("canvas_segment_") + QString::number(i));
        row->addWidget(segment, 1);
    }
}

} // namespace qm
