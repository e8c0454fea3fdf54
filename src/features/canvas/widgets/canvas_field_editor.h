#pragma once

#include "core/widgets/text_edit_sheet.h"
#include "features/canvas/canvas_sources.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

// The content of the bottom sheet in which one canvas field is written: the
// label, the hint, up to four of the player's own answers and notes under
// "FROM YOUR ANSWERS" (a tap appends one to the text), the field, and CANCEL
// beside SAVE. SAVE closes the sheet with the text exactly as typed (an empty
// text too: that is a save); CANCEL, a tap outside or the back gesture close
// it without a result. It reads and writes nothing itself.
//
// Keys: canvas_field_save (SAVE), canvas_field_input, canvas_sources (the
// snippet list), canvas_source (each snippet).
class CanvasFieldEditor : public TextEditSheet {
    Q_OBJECT
public:
    static constexpr int kMaxSources = 4;
    // Where the hint shows: under the label and inside the empty field, or
    // only under the label.
    enum class Hint { aboveAndInField, aboveOnly };

    CanvasFieldEditor(const QString& label, const QString& hint, const QString& initialValue,
                      QList<CanvasSource> sources, Hint shown = Hint::aboveAndInField, QWidget* parent = nullptr);

    // Opens the editor in a modal bottom sheet over the context's window and
    // completes with the saved text, or none.
    static QCoro::Task<std::optional<QString>> edit(QWidget* context, QString label, QString hint,
                                                    QString initialValue, QList<CanvasSource> sources,
                                                    Hint shown = Hint::aboveAndInField);

    // The snippet chips shown, in order.
    const QList<QWidget*>& sourceChips() const { return m_chips; }

    // The field's text with trailing white space dropped, one line break and
    // the snippet; the snippet alone on an empty field.
    static QString appended(const QString& current, const QString& snippet);
    void append(const CanvasSource& source);

    // "From your SEE answer to <card>: <text>. Double tap to add it to this field."
    static QString sourceLabel(const CanvasSource& source);

private:
    QList<QWidget*> m_chips;
};

} // namespace qm
