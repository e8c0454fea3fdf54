#include "qm/commonmark_outline.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>
#include <stdexcept>

namespace qm::test {

namespace {

QByteArray cmarkXml(const QString& markdown)
{
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (cmark.isEmpty())
        throw std::runtime_error("cmark, the CommonMark reference parser, is not on PATH: "
                                 "scripts/install-deps.sh installs it");
    QProcess process;
    process.start(cmark, {QStringLiteral("--to"), QStringLiteral("xml")});
    if (!process.waitForStarted(-1))
        throw std::runtime_error("cmark did not start: " + process.errorString().toStdString());
    process.write(markdown.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("cmark failed: " + process.readAllStandardError().toStdString());
    return process.readAllStandardOutput();
}

QString shownBreaks(QString text)
{
    return text.replace(u'\n', u'⏎');
}

} // namespace

QString commonMarkOutline(const QString& markdown)
{
    const QStringList containers{QStringLiteral("list"), QStringLiteral("item"), QStringLiteral("block_quote"),
                                 QStringLiteral("custom_block")};
    const QStringList literals{QStringLiteral("code_block"), QStringLiteral("html_block")};
    QStringList lines;
    int depth = 0;
    // The heading or paragraph whose inline content is being read.
    std::optional<qsizetype> leaf;
    const auto indent = [&depth] { return QString(depth * 2, u' '); };

    QXmlStreamReader xml(cmarkXml(markdown));
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        if (xml.isStartElement()) {
            if (name == u"document")
                continue;
            if (containers.contains(name)) {
                QString line = indent() + name;
                if (name == u"list")
                    line += u' ' + xml.attributes().value(QStringLiteral("type")).toString();
                lines.append(line);
                ++depth;
            } else if (literals.contains(name)) {
                lines.append(indent() + name + QStringLiteral(": ") + shownBreaks(xml.readElementText()));
            } else if (name == u"thematic_break") {
                lines.append(indent() + name);
            } else if (name == u"heading" || name == u"paragraph") {
                QString line = indent() + name;
                if (name == u"heading")
                    line += u' ' + xml.attributes().value(QStringLiteral("level")).toString();
                lines.append(line + QStringLiteral(": "));
                leaf = lines.size() - 1;
            } else if (leaf) {
                QString& line = lines[*leaf];
                if (name == u"text")
                    line += xml.readElementText();
                else if (name == u"softbreak")
                    line += u'⏎';
                else if (name == u"code" || name == u"html_inline") {
                    const QString kind = name == u"code" ? QStringLiteral("code") : QStringLiteral("html");
                    line += u'⟦' + kind + u'⟧' + xml.readElementText() + QStringLiteral("⟦/") + kind + u'⟧';
                } else if (name == u"link" || name == u"image")
                    line += u'⟦' + name + u' ' + xml.attributes().value(QStringLiteral("destination")).toString() + u'⟧';
                else
                    line += u'⟦' + name + u'⟧';
            }
        } else if (xml.isEndElement()) {
            if (containers.contains(name))
                --depth;
            else if (name == u"heading" || name == u"paragraph")
                leaf.reset();
            else if (leaf && name != u"softbreak" && name != u"linebreak")
                lines[*leaf] += QStringLiteral("⟦/") + name + u'⟧';
        }
    }
    if (xml.hasError())
        throw std::runtime_error("cmark's XML did not read: " + xml.errorString().toStdString());
    return lines.join(u'\n');
}

const std::vector<HostileText>& hostileMarkdownTexts()
{
    static const std::vector<HostileText> texts{
        {QStringLiteral("# heading\n## another"), QStringLiteral("# heading\n## another")},
        {QStringLiteral("first line\n- item\n+ plus\n* star\n1. one\n2) two\n12345. big"),
         QStringLiteral("first line\n- item\n+ plus\n* star\n1. one\n2) two\n12345. big")},
        {QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |"), QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |")},
        {QStringLiteral("> quote\n>> nested"), QStringLiteral("> quote\n>> nested")},
        {QStringLiteral("```\ncode\n```\n~~~\nfenced\n~~~"), QStringLiteral("```\ncode\n```\n~~~\nfenced\n~~~")},
        {QStringLiteral("text\n---\n***\n___\n- - -"), QStringLiteral("text\n---\n***\n___\n- - -")},
        {QStringLiteral("title\n===\nsub\n-"), QStringLiteral("title\n===\nsub\n-")},
        {QStringLiteral("<script>alert(1)</script>\n<b>bold</b> <!-- c --> <?php x ?>"),
         QStringLiteral("<script>alert(1)</script>\n<b>bold</b> <!-- c --> <?php x ?>")},
        {QStringLiteral("<div>\nblock html\n</div>"), QStringLiteral("<div>\nblock html\n</div>")},
        {QStringLiteral("[x](javascript:alert(1)) ![img](http://e.test/x.png) <javascript:alert(1)> <https://e.test>"),
         QStringLiteral("[x](javascript:alert(1)) ![img](http://e.test/x.png) <javascript:alert(1)> <https://e.test>")},
        {QStringLiteral("[ref]: http://e.test\n[ref]"), QStringLiteral("[ref]: http://e.test\n[ref]")},
        {QStringLiteral("*em* **strong** _u_ __uu__ `code` ~~strike~~ snake_case_name"),
         QStringLiteral("*em* **strong** _u_ __uu__ `code` ~~strike~~ snake_case_name")},
        {QStringLiteral("&lt; &amp; &#60; &#x3c; &copy; R&D"), QStringLiteral("&lt; &amp; &#60; &#x3c; &copy; R&D")},
        {QStringLiteral("ends in a backslash\\\nhard\\*break  \nnext \\# \\\\"),
         QStringLiteral("ends in a backslash\\\nhard\\*break\nnext \\# \\\\")},
        {QStringLiteral("    four spaces\n\tindented by a tab\n\n\n  after blank lines  "),
         QStringLiteral("four spaces\nindented by a tab\nafter blank lines")},
        {QStringLiteral("NUL") + QChar(0) + QStringLiteral("ESC\x1b[31mred\x7f C1") + QChar(0x85) + QStringLiteral(" tab\tkept"),
         QStringLiteral("NULESC[31mred C1 tab\tkept")},
        {QStringLiteral("windows\r\nold mac\rend"), QStringLiteral("windows\nold mac\nend")},
        {QStringLiteral("emoji 👍🏽 กำ่่่ 𝒳 עברית العربية zero\u200dwidth"),
         QStringLiteral("emoji 👍🏽 กำ่่่ 𝒳 עברית العربية zero\u200dwidth")},
    };
    return texts;
}

} // namespace qm::test
