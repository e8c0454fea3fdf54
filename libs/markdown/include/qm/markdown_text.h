#pragma once
// Any text as Markdown that reads back as exactly its own characters, for
// the texts people and servers write into a document we lay out: whatever
// they hold, they open no heading, list, quote, table, code block, rule,
// link, image or HTML of their own, so the document keeps the structure we
// gave it in every reader. Control characters other than tab and line feed
// are dropped on the way (a carriage return ends a line).

#include <QString>

namespace qm {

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
