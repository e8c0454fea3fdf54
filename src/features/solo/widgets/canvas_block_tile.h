#pragma once

#include "domain/models/deck_id.h"
#include "features/summary/canvas_block.h"

#include <QAbstractButton>

#include <functional>

namespace qm {

// The deck whose colour and icon a block of the opportunity canvas wears.
DeckId canvasBlockDeck(CanvasBlock block);

// One block of the opportunity canvas: a 3 px top edge in its deck's colour,
// the deck icon, the label and a plus (empty) or pencil, then the hint in
// italics while empty, else the text and its extra lines. A tap opens the
// block's editor. Keys: "canvas_block_" + the block's name, its text
// "canvas_value_" + name, its hint "canvas_prompt_" + name.
class CanvasBlockTile : public QAbstractButton {
    Q_OBJECT
public:
    CanvasBlockTile(const CanvasBlockContent& content, std::function<void()> onTap, QWidget* parent = nullptr);

    const CanvasBlockContent& content() const { return m_content; }
    bool isEmpty() const { return m_content.isEmpty(); }
    // The fill: the palette's surface variant while empty, else its surface.
    QColor fillColor() const;

    // The label, ". ", then the text, or "ยังว่าง: " and the hint while empty.
    static QString accessibleLabel(const CanvasBlockContent& content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CanvasBlockContent m_content;
};

} // namespace qm
