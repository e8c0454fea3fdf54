#include "qm/markdown_text.h"

#include "qm/commonmark_outline.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using qm::markdownCodeBlock;
using qm::markdownLine;
using qm::markdownLines;
using qm::test::commonMarkOutline;
using qm::test::hostileMarkdownTexts;
using qm::test::HostileText;

namespace {

QString joined(QString lines, QChar by)
{
    return lines.replace(u'\n', by);
}

// The reader the other tests stand on sees the markup of raw text.
TEST(MarkdownText, theOutlineShowsWhatRawTextWouldOpen)
{
    EXPECT_EQ(commonMarkOutline(QStringLiteral("# h\n\n- a <b>x</b> [l](javascript:x) *e*\n  > q\n\n```\nc\n```\n---\n")),
              QStringLiteral("heading 1: h\n"
                             "list bullet\n"
                             "  item\n"
                             "    paragraph: a ⟦html⟧<b>⟦/html⟧x⟦html⟧</b>⟦/html⟧ ⟦link javascript:x⟧l⟦/link⟧ ⟦emph⟧e⟦/emph⟧\n"
                             "    block_quote\n"
                             "      paragraph: q\n"
                             "code_block: c⏎\n"
                             "thematic_break"));
    EXPECT_EQ(commonMarkOutline(QStringLiteral("<div>\nx\n</div>\n\n1. one\n")),
              QStringLiteral("html_block: <div>⏎x⏎</div>⏎\nlist ordered\n  item\n    paragraph: one"));
}

TEST(MarkdownText, escapesOnlyWhatAReaderWouldTakeForMarkup)
{
    struct Case {
        QString text;
        QString line;
    };
    const std::vector<Case> cases{
        {QStringLiteral("# heading #"), QStringLiteral("\\# heading \\#")},
        {QStringLiteral("- item"), QStringLiteral("\\- item")},
        {QStringLiteral("+ item"), QStringLiteral("\\+ item")},
        {QStringLiteral("> quote"), QStringLiteral("\\> quote")},
        {QStringLiteral("==="), QStringLiteral("\\===")},
        {QStringLiteral("1. one"), QStringLiteral("1\\. one")},
        {QStringLiteral("2024) year"), QStringLiteral("2024\\) year")},
        {QStringLiteral("a - b + c = d > e 1. f"), QStringLiteral("a - b + c = d > e 1. f")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("&lt;b>x&lt;/b>")},
        {QStringLiteral("[x](javascript:alert(1))"), QStringLiteral("\\[x\\](javascript:alert(1))")},
        {QStringLiteral("*a* _b_ `c` ~d~ |e|"), QStringLiteral("\\*a\\* \\_b\\_ \\`c\\` \\~d\\~ \\|e\\|")},
        {QStringLiteral("R&D &amp; &#60;"), QStringLiteral("R&D &amp;amp; &amp;\\#60;")},
        {QStringLiteral("C:\\dir \\* end\\"), QStringLiteral("C:\\dir \\\\\\* end\\\\")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b\x7f") + QChar(0x9f) + QStringLiteral("c\td"),
         QStringLiteral("abc\td")},
        {QStringLiteral("  one\n\n  two  \r\nthree  "), QStringLiteral("one two three")},
        {QStringLiteral("ลูกค้าโทรตามซ้ำ 3 ครั้ง → จัดอันดับ"), QStringLiteral("ลูกค้าโทรตามซ้ำ 3 ครั้ง → จัดอันดับ")},
        {QStringLiteral(" \n\t\n") + QChar(0), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markdownLine(c.text), c.line) << c.text.toStdString();
}

TEST(MarkdownText, linesKeepTheirBreaksAndTheIndentOfTheirBlock)
{
    EXPECT_EQ(markdownLines(QStringLiteral("first\n# second\n\n  - third  \r\n4. fourth"), 2),
              QStringLiteral("first\n  \\# second\n  \\- third\n  4\\. fourth"));
    EXPECT_EQ(markdownLines(QStringLiteral("first\n---"), 0), QStringLiteral("first\n\\---"));
    EXPECT_EQ(markdownLines(QStringLiteral("one line"), 2), QStringLiteral("one line"));
}

TEST(MarkdownText, codeBlockFenceOutrunsTheBackticksInside)
{
    EXPECT_EQ(markdownCodeBlock(QStringLiteral("plain <b>\n# not a heading")),
              QStringLiteral("```\nplain <b>\n# not a heading\n```"));
    EXPECT_EQ(markdownCodeBlock(QStringLiteral("a\n```\nb ````` c")), QStringLiteral("``````\na\n```\nb ````` c\n``````"));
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
        EXPECT_EQ(commonMarkOutline(QStringLiteral("# Title — ") + markdownLine(h.text) + u'\n'),
                  QStringLiteral("heading 1: Title — ") + oneLine);
        EXPECT_EQ(commonMarkOutline(QStringLiteral("## Section\n\n") + markdownLines(h.text, 0)
                                    + QStringLiteral("\n\n## Next\n")),
                  QStringLiteral("heading 2: Section\nparagraph: ") + broken + QStringLiteral("\nheading 2: Next"));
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

TEST(MarkdownText, aReaderShowsACodeBlockWhole)
{
    for (const QString& text : {QStringLiteral("```\nclosed early?\n```"), QStringLiteral("<script>x</script>\n# h\n- i"),
                                QStringLiteral("  indented\n`` ` ``")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(commonMarkOutline(QStringLiteral("## Prompt\n\n") + markdownCodeBlock(text)
                                    + QStringLiteral("\n\n## After\n")),
                  QStringLiteral("heading 2: Prompt\ncode_block: ") + joined(text, u'⏎')
                      + QStringLiteral("⏎\nheading 2: After"));
    }
}

} // namespace
