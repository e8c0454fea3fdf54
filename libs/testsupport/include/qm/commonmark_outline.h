#pragma once
// What a CommonMark reader makes of a Markdown text, for tests of the texts
// we hand out as Markdown. The reader is cmark, the reference parser, found
// on PATH (scripts/install-deps.sh installs it); without it the call throws.

#include <QString>

#include <vector>

namespace qm::test {

// The blocks of the document, one line each, indented two spaces a level:
// the block's kind ("heading 2", "list bullet", "item", "paragraph",
// "block_quote", "code_block", "html_block", "thematic_break"), then, for a
// heading or a paragraph, ": " and its inline content. In that content a
// soft line break shows as "⏎" and markup as ⟦kind⟧…⟦/kind⟧ (⟦link dest⟧
// for a link, ⟦html⟧ for raw HTML); a code or HTML block shows its literal
// after ": " with its line feeds as "⏎".
QString commonMarkOutline(const QString& markdown);

struct HostileText {
    QString text;
    // What a reader should show of it: its characters as written, control
    // characters gone, each line trimmed, blank lines left out.
    QString read;
};

// Texts that, written into Markdown as they stand, would open headings,
// lists, quotes, tables, code, rules, markup, links or HTML of their own,
// or carry control characters.
const std::vector<HostileText>& hostileMarkdownTexts();

} // namespace qm::test
