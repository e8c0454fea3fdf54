#pragma once

#include <QStringList>

class QImage;
class QWidget;

namespace gallery {

// Reads every text the kit draws on the captured window (kit texts, their
// highlighted words, pills) against what is drawn behind it and lists the
// ones below 4.5:1 (3:1 for large text, and for the theme's own foreground
// for coloured fills on a deck-coloured fill). What is behind a text is the
// colour most of its box shows; a text covered by another view (a sheet, a
// dialog's scrim), one whose own colour is not in its box (faded) and a
// disabled one are not judged.
// Each problem is one line naming the view's key, the text and the colours.
QStringList auditTextContrast(QWidget* window, const QImage& shot);

// Reads the shape of every control at rest that is found by its outline (text
// and date fields, switches) on the captured window: its outline, or else its
// fill, has to stand 3:1 against what surrounds it. Outline, fill and
// surroundings are the pixels drawn at the middle of its left edge (its right
// edge at the window's left), so what is judged is what shows. A control
// covered by another view, a disabled one, a focused one (its ring) and one
// marked as failing its rule (the error red) are not judged.
QStringList auditControlContrast(QWidget* window, const QImage& shot);

// Lists rows of the kit's buttons side by side (one parent, one line) where
// some show a glyph before their label and others none.
QStringList auditButtonRows(QWidget* window);

} // namespace gallery
