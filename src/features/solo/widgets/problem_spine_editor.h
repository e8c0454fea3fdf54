#pragma once

#include "core/widgets/text_edit_sheet.h"

#include <QCoroTask>

#include <optional>

namespace qm {

// The content of the bottom sheet in which the session's problem is
// rewritten: a title, a line of Thai help, the field (focused as the sheet
// opens) and CANCEL beside SAVE. SAVE closes the sheet with the field's text
// trimmed (an empty text too: that is a save); CANCEL, a tap outside or the
// back gesture close it without a result.
//
// Key: problem_spine_save (SAVE).
class ProblemSpineEditor : public TextEditSheet {
    Q_OBJECT
public:
    explicit ProblemSpineEditor(const QString& initialProblem, QWidget* parent = nullptr);

    // Opens the editor in a modal bottom sheet over the context's window and
    // completes with the saved text, or none.
    static QCoro::Task<std::optional<QString>> edit(QWidget* context, const QString& initialProblem);
};

} // namespace qm
