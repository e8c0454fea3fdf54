/*
 * Configures the shared text edit sheet for the session's problem and offers a coroutine that
 * shows it and waits for it to close. The sheet's behaviour comes from the TextEditSpec built
 * here, so wording, line limits and keys are changed in that one function.
 */
#include "features/solo/widgets/problem_spine_editor.h"

#include "core/widgets/widget_sheet.h"

namespace qm {

namespace {

TextEditSpec problemSpec(const QString& initialProblem)
{
    TextEditSpec spec;
    spec.title = QStringLiteral("What is this session about?");
    spec.caption = QStringLiteral("อะไรควรกลายเป็นสิ่งที่ทำได้?");
    spec.placeholder = QStringLiteral("เช่น Sales ตาม Lead ไม่ทัน");
    spec.text = initialProblem;
    spec.minLines = 2;
    spec.maxLines = 4;
    spec.trimmed = true;
    spec.key = QStringLiteral("problem_spine_editor");
    spec.saveKey = QStringLiteral("problem_spine_save");
    return spec;
}

} // namespace

ProblemSpineEditor::ProblemSpineEditor(const QString& initialProblem, QWidget* parent)
    : TextEditSheet(problemSpec(initialProblem), parent)
{
}

QCoro::Task<std::optional<QString>> ProblemSpineEditor::edit(QWidget* context, const QString& initialProblem)
{
    const OverlayRoute::Result result =
        co_await showWidgetSheet<ProblemSpineEditor>(context, QStringLiteral("problem_spine_sheet"), initialProblem);
    // An empty saved text is still a value, unlike a cancelled sheet, so callers must test the
    // optional and not the string.
    co_return overlayValue<QString>(result);
}

} // namespace qm
