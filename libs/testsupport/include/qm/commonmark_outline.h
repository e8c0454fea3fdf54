#pragma once
// What Markdown readers make of a Markdown text, for tests of the texts we
// hand out as Markdown. The readers are cmark (the reference parser),
// cmark-gfm with the autolink, table and strikethrough extensions (as code
// hosts read it) and markdown-it with tables and strikethrough (as chat and
// note tools read it), found on PATH (scripts/install-deps.sh installs
// them); without one the call throws.

#include <QString>

#include <vector>

namespace qm::test {

enum class MarkdownReader { cmark, cmarkGfm, markdownIt };

QString markdownReaderName(MarkdownReader reader);

// The blocks of the document as one reader sees them, one line each, indented two spaces a level:
// the block's kind ("heading 2", "list bullet", "item", "paragraph",
// "block_quote", "code_block", "html_block", "thematic_break"), then, for a
// heading or a paragraph, ": " and its inline content. In that content a
// soft line break shows as "⏎" and markup as ⟦kind⟧…⟦/kind⟧ (⟦link dest⟧
// for a link, ⟦html⟧ for raw HTML); a code or HTML block shows its literal
// after ": " with its line feeds as "⏎". A link that shows its own address
// (a typed URL a reader links) shows as its text alone.
QString markdownOutline(MarkdownReader reader, const QString& markdown);

// The outline when all three readers agree on it; else cmark's, followed by
// what each reader that differs makes of the text.
QString commonMarkOutline(const QString& markdown);

struct HostileText {
    QString text;
    // What a reader should show of it: its characters as written, control
    // characters gone, each line trimmed, blank lines left out.
    QString read;
};

// Texts that, written into Markdown as they stand, would open headings,
// lists, quotes, tables, code, rules, markup, links or HTML of their own,
// or carry control characters and line separators.
const std::vector<HostileText>& hostileMarkdownTexts();

// Everyday answers (URLs, code words, numbers, paths, Thai) that need no
// escape where they stand: an export carries them character for character.
const std::vector<QString>& ordinaryMarkdownTexts();

} // namespace qm::test
