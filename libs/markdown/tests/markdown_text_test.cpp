/*
 * Pins the Markdown escaping from two sides: tables of exact output, and round trips that lay the
 * escaped text into a document and compare the outline that Markdown readers make of it. The first
 * test checks the outline helpers on raw markup, because the round trips rest on them. In an
 * outline, ⏎ is a line break inside a block and ⟦…⟧ marks inline markup, so a text shown without
 * them as a plain paragraph has opened nothing. Where readers disagree, commonMarkOutline appends
 * the differing outlines, which makes a round trip fail.
 */
#include "qm/markdown_text.h"

#include "qm/commonmark_outline.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using qm::markdownCodeBlock;
using qm::markdownLine;
using qm::markdownLines;
using qm::test::commonMarkOutline;
using qm::test::markdownOutline;
using qm::test::markdownReaderName;
using qm::test::MarkdownReader;
using qm::test::ordinaryMarkdownTexts;
using qm::test::hostileMarkdownTexts;
using qm::test::HostileText;

namespace {

// Takes the text by value because QString::replace edits in place; one caller joins the same text
// twice, by a space and by ⏎.
QString joined(QString lines, QChar by)
{
    return lines.replace(u'\n', by);
}

// The readers the other tests stand on see the markup of raw text, and
// commonMarkOutline says where they part.
TEST(MarkdownText, theOutlineShowsWhatRawTextWouldOpen)
{
    // The quote is indented to the content column of "- ", so it belongs to the item, while the
    // unindented fence ends the list.
    const QString raw = QStringLiteral("# h\n\n- a <b>x</b> [l](https://e.test/l) *e*\n  > q\n\n```\nc\n```\n---\n");
    const QString outline = QStringLiteral(
        "heading 1: h\n"
        "list bullet\n"
        "  item\n"
        "    paragraph: a ⟦html⟧<b>⟦/html⟧x⟦html⟧</b>⟦/html⟧ ⟦link https://e.test/l⟧l⟦/link⟧ ⟦emph⟧e⟦/emph⟧\n"
        "    block_quote\n"
        "      paragraph: q\n"
        "code_block: c⏎\n"
        "thematic_break");
    for (const MarkdownReader reader : {MarkdownReader::cmark, MarkdownReader::cmarkGfm, MarkdownReader::markdownIt}) {
        SCOPED_TRACE(markdownReaderName(reader).toStdString());
        EXPECT_EQ(markdownOutline(reader, raw), outline);
        // The blank line is what ends the HTML block, so the list after it is read as Markdown.
        // Plain cmark has no strikethrough, hence the tildes it leaves as text.
        EXPECT_EQ(markdownOutline(reader, QStringLiteral("<div>\nx\n</div>\n\n1. one\n\n~~s~~ `c`\n")),
                  QStringLiteral("html_block: <div>⏎x⏎</div>⏎\nlist ordered\n  item\n    paragraph: one\nparagraph: ")
                      + (reader == MarkdownReader::cmark ? QStringLiteral("~~s~~") : QStringLiteral("⟦strikethrough⟧s⟦/strikethrough⟧"))
                      + QStringLiteral(" ⟦code⟧c⟦/code⟧"));
        // A typed URL that a reader links reads as itself.
        EXPECT_EQ(markdownOutline(reader, QStringLiteral("see https://e.test/a_b and <https://e.test>\n")),
                  QStringLiteral("paragraph: see https://e.test/a_b and https://e.test"));
    }
    EXPECT_EQ(markdownOutline(MarkdownReader::cmarkGfm, QStringLiteral("| a |\n|---|\n| 1 |\n")),
              QStringLiteral("table\n  table_header\n    table_cell: a\n  table_row\n    table_cell: 1"));
    // Three different answers to one input: plain cmark has no tables and keeps both lines as a
    // paragraph, cmark-gfm names the first row a header, and markdown-it shows it as an ordinary
    // row.
    EXPECT_EQ(commonMarkOutline(QStringLiteral("a | b\n--|--\n")),
              QStringLiteral("paragraph: a | b⏎--|--\n"
                             "--- but cmark-gfm reads:\ntable\n  table_header\n    table_cell: a\n    table_cell: b\n"
                             "--- but markdown-it reads:\ntable\n  table_row\n    table_cell: a\n    table_cell: b"));
}

// Many cases contrast a character that opens markup with the same one where it cannot. "# heading"
// needs its backslash, but "#hashtag" has no space after the "#" and seven "#" are more than a
// heading allows. "<div class" is escaped at the start of a line even without a ">", while "a<b
// and b<c" stays.
TEST(MarkdownText, escapesOnlyWhatAReaderWouldTakeForMarkup)
{
    // The literals double each backslash, so "1\\. one" is 1\. one. The backslash goes on the dot
    // because Markdown has no escape for a digit and would show it.
    struct Case {
        QString text;
        QString line;
    };
    const std::vector<Case> cases{
        {QStringLiteral("# heading #"), QStringLiteral("\\# heading \\#")},
        {QStringLiteral("#hashtag C# ####### seven"), QStringLiteral("#hashtag C# ####### seven")},
        {QStringLiteral("- item"), QStringLiteral("\\- item")},
        {QStringLiteral("+ item"), QStringLiteral("\\+ item")},
        {QStringLiteral("* item"), QStringLiteral("\\* item")},
        {QStringLiteral("-5 degrees +3"), QStringLiteral("-5 degrees +3")},
        {QStringLiteral("> quote"), QStringLiteral("\\> quote")},
        {QStringLiteral("==="), QStringLiteral("\\===")},
        {QStringLiteral("=== z"), QStringLiteral("=== z")},
        {QStringLiteral("***"), QStringLiteral("\\*\\*\\*")},
        {QStringLiteral("```js"), QStringLiteral("\\`\\`\\`js")},
        {QStringLiteral("~~~"), QStringLiteral("\\~\\~\\~")},
        {QStringLiteral("|---|:--:|"), QStringLiteral("\\|---|:--:|")},
        {QStringLiteral("1. one"), QStringLiteral("1\\. one")},
        {QStringLiteral("2024) year"), QStringLiteral("2024\\) year")},
        {QStringLiteral("3.5 * 2 = 7"), QStringLiteral("3.5 * 2 = 7")},
        {QStringLiteral("a - b + c = d > e 1. f"), QStringLiteral("a - b + c = d > e 1. f")},
        {QStringLiteral("<b>x</b> <!-- c --> <?p?>"), QStringLiteral("&lt;b>x&lt;/b> &lt;!-- c --> &lt;?p?>")},
        {QStringLiteral("budget < 5,000 <3 a<>b"), QStringLiteral("budget < 5,000 <3 a<>b")},
        {QStringLiteral("if a<b and b<c"), QStringLiteral("if a<b and b<c")},
        {QStringLiteral("<div class"), QStringLiteral("&lt;div class")},
        {QStringLiteral("x <y a>"), QStringLiteral("x &lt;y a>")},
        {QStringLiteral("[x](javascript:alert(1))"), QStringLiteral("\\[x](javascript:alert(1))")},
        {QStringLiteral("![i][r] [d]: u"), QStringLiteral("!\\[i]\\[r] \\[d]: u")},
        {QStringLiteral("[draft] in the title"), QStringLiteral("[draft] in the title")},
        {QStringLiteral("*a* _b_ `c` ~d~ |e|"), QStringLiteral("\\*a\\* \\_b\\_ \\`c\\` \\~d\\~ |e|")},
        {QStringLiteral("**b** ``c`` ~~s~~"), QStringLiteral("\\*\\*b\\*\\* \\`\\`c\\`\\` \\~\\~s\\~\\~")},
        {QStringLiteral("a*b*c snake_case_name _x_"), QStringLiteral("a\\*b\\*c snake_case_name \\_x\\_")},
        {QStringLiteral("*note ~/projects ~200 x_ `one"), QStringLiteral("*note ~/projects ~200 x_ `one")},
        {QStringLiteral("R&D &amp; &#60;"), QStringLiteral("R&D &amp;amp; &amp;#60;")},
        {QStringLiteral("C:\\dir \\* end\\"), QStringLiteral("C:\\dir \\\\* end\\\\")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b\x7f") + QChar(0x9f) + QStringLiteral("c\td"),
         QStringLiteral("abc\td")},
        {QStringLiteral("  one\n\n  two  \r\nthree  "), QStringLiteral("one two three")},
        {QStringLiteral("a\u2028b\u2029c\x0b""d\x0c""e") + QChar(0x85) + QStringLiteral("f\rg"),
         QStringLiteral("a b c d e f g")},
        {QStringLiteral("ลูกค้าโทรตามซ้ำ 3 ครั้ง → จัดอันดับ"), QStringLiteral("ลูกค้าโทรตามซ้ำ 3 ครั้ง → จัดอันดับ")},
        {QStringLiteral(" \n\t\n") + QChar(0), QString()},
    };
    // The last case has only blanks and a NUL, so no line survives and the result is empty.
    for (const Case& c : cases)
        EXPECT_EQ(markdownLine(c.text), c.line) << c.text.toStdString();
}

TEST(MarkdownText, linesKeepTheirBreaksAndTheIndentOfTheirBlock)
{
    // The third line's own two spaces are trimmed before the indent of 2 is added, so it lines up
    // with the others. Every line is checked for block markers, since each could start a block.
    EXPECT_EQ(markdownLines(QStringLiteral("first\n# second\n\n  - third  \r\n4. fourth"), 2),
              QStringLiteral("first\n  \\# second\n  \\- third\n  4\\. fourth"));
    // Left as typed, the dashes would turn "first" into a heading; one backslash is enough to stop
    // that.
    EXPECT_EQ(markdownLines(QStringLiteral("first\n---"), 0), QStringLiteral("first\n\\---"));
    // Markup that would open on one line and close on the next.
    EXPECT_EQ(markdownLines(QStringLiteral("*one\ntwo*"), 2), QStringLiteral("\\*one\n  two\\*"));
    // A single backslash at the end of a line is a hard break and would vanish from the text;
    // doubled, it reads as one.
    EXPECT_EQ(markdownLines(QStringLiteral("ends in\\\nnext"), 0), QStringLiteral("ends in\\\\\nnext"));
    // The indent follows line breaks only, so the caller places the first line itself.
    EXPECT_EQ(markdownLines(QStringLiteral("one line"), 2), QStringLiteral("one line"));
}

TEST(MarkdownText, codeBlockFenceOutrunsTheBackticksInside)
{
    // With no backticks inside, the longest run is 0 and the minimum of three applies. Nothing in
    // the body is escaped, because a code block shows it literally.
    EXPECT_EQ(markdownCodeBlock(QStringLiteral("plain <b>\n# not a heading")),
              QStringLiteral("```\nplain <b>\n# not a heading\n```"));
    // The runs inside are 3 and 5 long, so the fence is 6; with a fence of 3 the second line would
    // close the block.
    EXPECT_EQ(markdownCodeBlock(QStringLiteral("a\n```\nb ````` c")), QStringLiteral("``````\na\n```\nb ````` c\n``````"));
    // "\r\n" must become one line feed: blank lines are kept in code, so two would show as an
    // extra line.
    EXPECT_EQ(markdownCodeBlock(QStringLiteral("nul") + QChar(0) + QStringLiteral("\r\n\tkept")),
              QStringLiteral("```\nnul\n\tkept\n```"));
}

TEST(MarkdownText, aReaderShowsEveryHostileTextAsItsOwnCharacters)
{
    for (const HostileText& h : hostileMarkdownTexts()) {
        SCOPED_TRACE(h.text.toStdString());
        const QString oneLine = joined(h.read, u' ');
        const QString broken = joined(h.read, u'⏎');
        EXPECT_EQ(commonMarkOutline(markdownLine(h.text)), QStringLiteral("paragraph: ") + oneLine);
        // Here the text no longer starts its line but does end a heading, where a reader would
        // drop a closing "#" run.
        EXPECT_EQ(commonMarkOutline(QStringLiteral("# Title — ") + markdownLine(h.text) + u'\n'),
                  QStringLiteral("heading 1: Title — ") + oneLine);
        // The heading after the text shows that nothing in it, such as an open fence or HTML
        // block, swallows what follows.
        EXPECT_EQ(commonMarkOutline(QStringLiteral("## Section\n\n") + markdownLines(h.text, 0)
                                    + QStringLiteral("\n\n## Next\n")),
                  QStringLiteral("heading 2: Section\nparagraph: ") + broken + QStringLiteral("\nheading 2: Next"));
        // An indent of 2 keeps later lines in their item. The text once begins an item and once
        // follows a label, and the neighbouring items show that the list stays whole.
        EXPECT_EQ(commonMarkOutline(QStringLiteral("- before\n- ") + markdownLines(h.text, 2)
                                    + QStringLiteral("\n- **Label:** ") + markdownLines(h.text, 2)
                                    + QStringLiteral("\n- after\n")),
                  QStringLiteral("list bullet\n"
                                 "  item\n    paragraph: before\n"
                                 "  item\n    paragraph: ")
                      + broken + QStringLiteral("\n  item\n    paragraph: ⟦strong⟧Label:⟦/strong⟧ ") + broken
                      + QStringLiteral("\n  item\n    paragraph: after"));
    }
}

// Everyday answers: no character added, and every reader shows them as
// typed wherever an export puts them.
TEST(MarkdownText, anOrdinarySentenceComesOutAsTyped)
{
    // Each text has to be a single line without outer spaces, since those would be trimmed and
    // break the comparison.
    for (const QString& text : ordinaryMarkdownTexts()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(markdownLine(text), text);
        // Doubling the text lets a mark in one copy meet its twin in the other. A text with one
        // lone backtick would pass the check above but fail here, because two runs of equal length
        // are both escaped.
        EXPECT_EQ(markdownLines(text + u'\n' + text, 2), text + QStringLiteral("\n  ") + text);
        EXPECT_EQ(commonMarkOutline(QStringLiteral("# Title — ") + markdownLine(text) + QStringLiteral("\n\n- **Label:** ")
                                    + markdownLines(text + u'\n' + text, 2) + QStringLiteral("\n- ") + markdownLine(text)
                                    + u'\n'),
                  QStringLiteral("heading 1: Title — ") + text + QStringLiteral("\nlist bullet\n  item\n    paragraph: ⟦strong⟧Label:⟦/strong⟧ ")
                      + text + u'⏎' + text + QStringLiteral("\n  item\n    paragraph: ") + text);
    }
}

TEST(MarkdownText, aReaderShowsACodeBlockWhole)
{
    // The longest backtick runs are 3, 0 and 2, which give fences of 4, 3 and 3.
    for (const QString& text : {QStringLiteral("```\nclosed early?\n```"), QStringLiteral("<script>x</script>\n# h\n- i"),
                                QStringLiteral("  indented\n`` ` ``")}) {
        SCOPED_TRACE(text.toStdString());
        // The outline also shows the line feed that ends the last code line, hence the ⏎ after the
        // joined text.
        EXPECT_EQ(commonMarkOutline(QStringLiteral("## Prompt\n\n") + markdownCodeBlock(text)
                                    + QStringLiteral("\n\n## After\n")),
                  QStringLiteral("heading 2: Prompt\ncode_block: ") + joined(text, u'⏎')
                      + QStringLiteral("⏎\nheading 2: After"));
    }
}

} // namespace
