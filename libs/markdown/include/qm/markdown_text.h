#pragma once
// Any text as Markdown that reads back as exactly its own characters, for
// the texts people and servers write into a document we lay out: whatever
// they hold, they open no heading, list, quote, table, code block, rule,
// link, image or HTML of their own, so the document keeps the structure we
// gave it in every reader. Only what could open markup where it stands is
// escaped, so ordinary sentences, URLs and code words come out as typed.
// Every line or paragraph separator (CR, VT, FF, NEL, U+2028, U+2029) ends a
// line; the other control characters but tab are dropped on the way.

#include <QString>

namespace qm {

// The text as markdownLine lays it out, not yet escaped: its lines trimmed
// and joined by one space, blank ones left out. For a text that shares a
// line with others: join them first, then escape the whole, so that markup
// cannot open in one and close in the next.
QString plainLine(const QString& text);

// On one line: its lines trimmed and joined by one space, blank ones left out.
QString markdownLine(const QString& text);

// Over as many lines as it has, trimmed, blank ones left out; every line
// after the first is indented by `indent` spaces, so it continues the block
// that the first line is part of (2 for the content of a "- " list item, 0
// for a paragraph of its own).
QString markdownLines(const QString& text, int indent);

// A fenced code block of the text as it stands, fences included and no line
// feed after the closing one. The fence is one backtick longer than any run
// of backticks in the text, at least three, so no line of it can close the
// block early.
QString markdownCodeBlock(const QString& text);

} // namespace qm
