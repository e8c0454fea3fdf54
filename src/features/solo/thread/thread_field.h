#pragma once
// What the thread's writing stages (connect, reframe) share.

#include <QString>

#include <functional>

namespace qm {

class GrowingTextField;

// A stage's field: three lines at least, its key, hint and text; every edit
// goes to onChanged.
GrowingTextField* threadField(const QString& key, const QString& hint, const QString& text,
                              std::function<void(const QString&)> onChanged);

// An earlier text as a stage quotes it, in double quotes.
QString threadQuote(const QString& text);

} // namespace qm
