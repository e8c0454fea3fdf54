/*
 * Supplies the writing field and the quoting that the stages build on.
 */
#include "features/solo/thread/thread_field.h"

#include "core/widgets/inputs.h"

namespace qm {

GrowingTextField* threadField(const QString& key, const QString& hint, const QString& text,
                              std::function<void(const QString&)> onChanged)
{
    // Created without a parent: the caller owns it until a layout or parent takes it.
    auto* field = new GrowingTextField(3, 100000);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    // Set before the callback is attached, so the starting text is not an edit to report.
    field->setText(text);
    field->setOnChanged(std::move(onChanged));
    return field;
}

QString threadQuote(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace qm
