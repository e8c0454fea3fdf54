/*
 * Turns a Markdown text into an outline with a line per block by running external readers, so that
 * their readings can be compared as strings. The two cmark programs print XML that is parsed here,
 * while the Python script parses the text itself and prints the finished outline. Both paths have
 * to spell kinds, marks and indents alike, because commonMarkOutline compares whole outlines.
 * Making an outline starts a new process and waits for it, and a reader that is absent or fails
 * ends the call with an exception. The sample texts at the end are constants built on first use.
 */
#include "qm/commonmark_outline.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>
#include <stdexcept>

namespace qm::test {

namespace {

// Gives the full path of the program, never an empty one. markdownItOutline relies on that, as it
// opens the path as a file to learn the interpreter.
QString executable(const QString& name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw std::runtime_error(name.toStdString() + ", a Markdown reader the export tests read with, is not on PATH: "
                                 "scripts/install-deps.sh installs it");
    return path;
}

// Feeds the input as UTF-8 to the program's standard input and returns its raw output. Both waits
// have no time limit. A crash or an exit code other than 0 throws with what the program wrote to
// standard error.
QByteArray run(const QString& program, const QStringList& arguments, const QString& input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        throw std::runtime_error(program.toStdString() + " did not start: " + process.errorString().toStdString());
    process.write(input.toUtf8());
    // Sends end of file once the buffered text is written. A reader that reads its input to the
    // end would otherwise wait for more, and the wait below would not return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + process.readAllStandardError().toStdString());
    return process.readAllStandardOutput();
}

// Keeps a literal block on one outline line: "a\nb\n" becomes "a⏎b⏎", the last line feed included.
// The Python script makes the same replacement.
QString shownBreaks(QString text)
{
    return text.replace(u'\n', u'⏎');
}

// A link that shows its own address (an autolink, or a bare URL that a
// GitHub-flavoured reader links) reads as the text typed: it shows as that
// text alone.
bool showsItsAddress(const QString& shown, const QString& destination)
{
    return destination == shown || destination == QStringLiteral("http://") + shown
        || destination == QStringLiteral("mailto:") + shown;
}

// The outline of cmark's and cmark-gfm's XML.
QString xmlOutline(const QByteArray& document)
{
    // Containers get a line of their own and raise the depth for what they hold until their end
    // tag lowers it again.
    const QStringList containers{QStringLiteral("list"), QStringLiteral("item"), QStringLiteral("block_quote"),
                                 QStringLiteral("custom_block"), QStringLiteral("table"),
                                 QStringLiteral("table_header"), QStringLiteral("table_row")};
    // Leaves get one line, which the inline elements inside them extend until the end tag.
    const QStringList leaves{QStringLiteral("heading"), QStringLiteral("paragraph"), QStringLiteral("table_cell")};
    // Literals hold plain text alone, so they are read whole in one step and leave no state
    // behind.
    const QStringList literals{QStringLiteral("code_block"), QStringLiteral("html_block")};
    QStringList lines;
    int depth = 0;
    // The heading or paragraph whose inline content is being read.
    std::optional<qsizetype> leaf;
    // Where each open link began in its line, and its address.
    std::vector<std::pair<qsizetype, QString>> links;
    // Captures the depth by reference, so each call indents by the depth at that moment.
    const auto indent = [&depth] { return QString(depth * 2, u' '); };

    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        if (xml.isStartElement()) {
            // The root gets no line and no depth, so top-level blocks stand without an indent.
            if (name == u"document")
                continue;
            if (containers.contains(name)) {
                QString line = indent() + name;
                // The type is "bullet" or "ordered", which gives the same "list bullet" and "list
                // ordered" that the script writes.
                if (name == u"list")
                    line += u' ' + xml.attributes().value(QStringLiteral("type")).toString();
                lines.append(line);
                // Raised after the container's own line is made, so only its children move two
                // spaces to the right.
                ++depth;
            } else if (literals.contains(name)) {
                // readElementText also consumes the end tag, so the end branch below does not see
                // these elements.
                lines.append(indent() + name + QStringLiteral(": ") + shownBreaks(xml.readElementText()));
            } else if (name == u"thematic_break") {
                lines.append(indent() + name);
            } else if (leaves.contains(name)) {
                QString line = indent() + name;
                if (name == u"heading")
                    line += u' ' + xml.attributes().value(QStringLiteral("level")).toString();
                lines.append(line + QStringLiteral(": "));
                // Kept as an index, not a reference, because appending to lines can move the
                // strings.
                leaf = lines.size() - 1;
            } else if (leaf) {
                // Inline content of the open leaf. Text, code and raw HTML are read through their
                // end tags here; if those tags reached the end branch, it would add a closing mark
                // such as "⟦/text⟧". Other kinds, such as emph and strong, open a mark here and
                // get it closed there.
                QString& line = lines[*leaf];
                if (name == u"text")
                    line += xml.readElementText();
                else if (name == u"softbreak")
                    line += u'⏎';
                else if (name == u"code" || name == u"html_inline") {
                    // Raw HTML is shortened from "html_inline" to "html", the kind the script uses
                    // too.
                    const QString kind = name == u"code" ? QStringLiteral("code") : QStringLiteral("html");
                    line += u'⟦' + kind + u'⟧' + xml.readElementText() + QStringLiteral("⟦/") + kind + u'⟧';
                } else if (name == u"link" || name == u"image") {
                    const QString destination = xml.attributes().value(QStringLiteral("destination")).toString();
                    // Notes where the mark begins, before it is added, so that the end tag can cut
                    // it out again. Images are not noted and keep their marks even when their text
                    // equals their address.
                    if (name == u"link")
                        links.emplace_back(line.size(), destination);
                    line += u'⟦' + name + u' ' + destination + u'⟧';
                } else
                    line += u'⟦' + name + u'⟧';
            }
        } else if (xml.isEndElement()) {
            if (containers.contains(name)) {
                --depth;
            } else if (leaves.contains(name)) {
                // With no leaf open, the inline branches do nothing until the next heading,
                // paragraph or table cell starts.
                leaf.reset();
            } else if (leaf && name == u"link" && !links.empty()) {
                QString& line = lines[*leaf];
                // Copied out, since the pop destroys the stored entry. The last link opened is the
                // first one closed.
                const auto [at, destination] = links.back();
                links.pop_back();
                const qsizetype shownAt = at + destination.size() + 7;
                const QString shown = line.mid(shownAt);
                if (showsItsAddress(shown, destination))
                    line = line.left(at) + shown;
                else
                    line += QStringLiteral("⟦/link⟧");
            } else if (leaf && name != u"softbreak" && name != u"linebreak") {
                // Both kinds of break are empty elements, complete with the sign written at their
                // start tag, so they get no closing mark.
                lines[*leaf] += QStringLiteral("⟦/") + name + u'⟧';
            }
        }
    }
    // The loop also stops at an error, so broken, cut-off or empty output arrives here and throws
    // instead of passing for a short outline.
    if (xml.hasError())
        throw std::runtime_error("a reader's XML did not read: " + xml.errorString().toStdString());
    return lines.join(u'\n');
}

// markdown-it has no XML form: its tokens are laid out by this script, in
// the interpreter its own command runs under.
const char* const kMarkdownItOutline = R"PY(
import sys
from markdown_it import MarkdownIt

md = MarkdownIt("commonmark").enable(["table", "strikethrough"])
tokens = md.parse(sys.stdin.read())
containers = {"bullet_list_open": "list bullet", "ordered_list_open": "list ordered", "list_item_open": "item",
              "blockquote_open": "block_quote", "table_open": "table", "tr_open": "table_row"}
leaves = {"paragraph_open", "heading_open", "th_open", "td_open"}
literals = {"fence": "code_block", "code_block": "code_block", "html_block": "html_block"}
marks = {"em": "emph", "strong": "strong", "s": "strikethrough"}
lines = []
depth = 0

def inline(children):
    out = ""
    links = []
    for t in children:
        if t.type == "text":
            out += t.content
        elif t.type == "softbreak":
            out += "\u23ce"
        elif t.type == "hardbreak":
            out += "\u27e6linebreak\u27e7"
        elif t.type in ("code_inline", "html_inline"):
            kind = "code" if t.type == "code_inline" else "html"
            out += "\u27e6" + kind + "\u27e7" + t.content + "\u27e6/" + kind + "\u27e7"
        elif t.type == "link_open":
            links.append((len(out), t.attrs.get("href", "")))
            out += "\u27e6link " + t.attrs.get("href", "") + "\u27e7"
        elif t.type == "link_close":
            at, href = links.pop()
            shown = out[at + len(href) + 7:]
            if href in (shown, "http://" + shown, "mailto:" + shown):
                out = out[:at] + shown
            else:
                out += "\u27e6/link\u27e7"
        elif t.type == "image":
            out += "\u27e6image " + t.attrs.get("src", "") + "\u27e7" + inline(t.children or []) + "\u27e6/image\u27e7"
        elif t.type.endswith("_open") and t.type[:-5] in marks:
            out += "\u27e6" + marks[t.type[:-5]] + "\u27e7"
        elif t.type.endswith("_close") and t.type[:-6] in marks:
            out += "\u27e6/" + marks[t.type[:-6]] + "\u27e7"
        else:
            out += "\u27e6" + t.type + "\u27e7"
    return out

pending = None
for t in tokens:
    pad = "  " * depth
    if t.type in containers:
        lines.append(pad + containers[t.type])
        depth += 1
    elif t.type.endswith("_close") and t.type[:-6] + "_open" in containers:
        depth -= 1
    elif t.type in literals:
        lines.append(pad + literals[t.type] + ": " + t.content.replace("\n", "\u23ce"))
    elif t.type == "hr":
        lines.append(pad + "thematic_break")
    elif t.type in leaves:
        name = {"paragraph_open": "paragraph", "heading_open": "heading " + t.tag[1:]}.get(t.type, "table_cell")
        pending = pad + name + ": "
    elif t.type == "inline" and pending is not None:
        lines.append(pending + inline(t.children or []))
        pending = None
sys.stdout.write("\n".join(lines))
)PY";

// Runs the script under the interpreter named in the first line of the markdown-it command, where
// the markdown_it package that the command itself uses can be imported.
QString markdownItOutline(const QString& markdown)
{
    const QString command = executable(QStringLiteral("markdown-it"));
    QFile file(command);
    // Stays in use when the command cannot be opened or does not begin with "#!".
    QString interpreter = QStringLiteral("python3");
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray first = file.readLine().trimmed();
        // "#!/opt/venv/bin/python3" gives "/opt/venv/bin/python3"; the rest of the line is taken
        // whole as the program to start.
        if (first.startsWith("#!"))
            interpreter = QString::fromUtf8(first.mid(2)).trimmed();
    }
    // The script goes in as an argument to -c, which leaves standard input free for the Markdown
    // text.
    return QString::fromUtf8(run(interpreter, {QStringLiteral("-c"), QString::fromUtf8(kMarkdownItOutline)}, markdown));
}

} // namespace

QString markdownReaderName(MarkdownReader reader)
{
    switch (reader) {
    case MarkdownReader::cmark: return QStringLiteral("cmark");
    case MarkdownReader::cmarkGfm: return QStringLiteral("cmark-gfm");
    case MarkdownReader::markdownIt: return QStringLiteral("markdown-it");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a reader added without a case.
    return {};
}

QString markdownOutline(MarkdownReader reader, const QString& markdown)
{
    switch (reader) {
    case MarkdownReader::cmark:
        return xmlOutline(run(executable(QStringLiteral("cmark")), {QStringLiteral("--to"), QStringLiteral("xml")}, markdown));
    case MarkdownReader::cmarkGfm:
        // Each extension needs its own -e. Without them tables, strikethrough and bare URLs would
        // be read as plain text, as cmark reads them.
        return xmlOutline(run(executable(QStringLiteral("cmark-gfm")),
                              {QStringLiteral("--to"), QStringLiteral("xml"), QStringLiteral("-e"), QStringLiteral("autolink"),
                               QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"),
                               QStringLiteral("strikethrough")},
                              markdown));
    case MarkdownReader::markdownIt: return markdownItOutline(markdown);
    }
    return {};
}

// Runs all three readers on every call, so all three must be installed even where they would
// agree.
QString commonMarkOutline(const QString& markdown)
{
    const QString outline = markdownOutline(MarkdownReader::cmark, markdown);
    QString differences;
    for (const MarkdownReader other : {MarkdownReader::cmarkGfm, MarkdownReader::markdownIt}) {
        const QString read = markdownOutline(other, markdown);
        // For "~~gone~~" cmark keeps the tildes as text and the other two read a strikethrough, so
        // both of their outlines are added. A test that expects the plain outline then fails and
        // prints each differing reading.
        if (read != outline)
            differences += QStringLiteral("\n--- but ") + markdownReaderName(other) + QStringLiteral(" reads:\n") + read;
    }
    return differences.isEmpty() ? outline : outline + differences;
}

// The expected side also fixes what counts as a line break: CR LF together, a lone CR, vertical
// tab, form feed, U+0085, U+2028 and U+2029 each become one line feed. NUL, ESC and DEL vanish, so
// "ESC\x1b[31mred" reads "ESC[31mred", while a tab inside a line and the zero-width joiner stay.
const std::vector<HostileText>& hostileMarkdownTexts()
{
    // The literal is split before "form" because a hex escape takes in every hex digit after it,
    // and f is one.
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
         QStringLiteral("NULESC[31mred C1\ntab\tkept")},
        {QStringLiteral("line\u2028separator\u2029paragraph\x0bvertical\x0c""form") + QChar(0x85) + QStringLiteral("next"),
         QStringLiteral("line\nseparator\nparagraph\nvertical\nform\nnext")},
        {QStringLiteral("*across\nlines* _and\nthese_ a*b*c __init__ ***all*** a**b**c"),
         QStringLiteral("*across\nlines* _and\nthese_ a*b*c __init__ ***all*** a**b**c")},
        {QStringLiteral("H~2~O ~~gone~~ `a` ``b`` ` `` x``"), QStringLiteral("H~2~O ~~gone~~ `a` ``b`` ` `` x``")},
        {QStringLiteral("a | b\n--- | ---\nc | d\n:--|--:"), QStringLiteral("a | b\n--- | ---\nc | d\n:--|--:")},
        {QStringLiteral("# closed ##\n--\n=\n+\n-\n1)\n9."), QStringLiteral("# closed ##\n--\n=\n+\n-\n1)\n9.")},
        {QStringLiteral("</div> <!-- c --> <?x?> <a@b.test> x<y>z ![x][y] [x][] [a]\n(b)"),
         QStringLiteral("</div> <!-- c --> <?x?> <a@b.test> x<y>z ![x][y] [x][] [a]\n(b)")},
        {QStringLiteral("<div class\n<!-- open\na <b\nc=\"d\"> e"), QStringLiteral("<div class\n<!-- open\na <b\nc=\"d\"> e")},
        {QStringLiteral("→*x*← 「_y_」 ends in a hash #\nand \\`a\\`"), QStringLiteral("→*x*← 「_y_」 ends in a hash #\nand \\`a\\`")},
        {QStringLiteral("windows\r\nold mac\rend"), QStringLiteral("windows\nold mac\nend")},
        {QStringLiteral("emoji 👍🏽 กำ่่่ 𝒳 עברית العربية zero\u200dwidth"),
         QStringLiteral("emoji 👍🏽 กำ่่่ 𝒳 עברית العربية zero\u200dwidth")},
    };
    return texts;
}

// Many of these hold marker characters in places where they mark nothing: "1. first" in mid-line
// opens no list, and the spaced "*" in "3.5 * 2" opens no emphasis. Position matters, so putting
// other words first or last can change what a text tests.
const std::vector<QString>& ordinaryMarkdownTexts()
{
    static const std::vector<QString> texts{
        QStringLiteral("see https://example.com/docs/getting_started#step-2 before the call"),
        QStringLiteral("ทีมใช้ C# กับ F# เขียนสคริปต์ sales_report_2024.csv ทุกเช้า"),
        QStringLiteral("budget < 5,000 บาท ต่อเดือน, and > 3 quotes"),
        QStringLiteral("ไฟล์อยู่ใน ~/projects/q1 ราว ~200 ไฟล์"),
        QStringLiteral("3.5 * 2 = 7 ชั่วโมงต่อสัปดาห์"),
        QStringLiteral("ขั้นตอน: 1. first 2. second - third"),
        QStringLiteral("call_center_v2 เก็บ user_id กับ __typename"),
        QStringLiteral("email pim@example.com or open www.example.co.th/pricing"),
        QStringLiteral("C++20, Qt 6.4, A+B testing, #1 priority, 50% of leads"),
        QStringLiteral("2024-03-14: kickoff at 9:30 (ห้อง 3)"),
        QStringLiteral("R&D team & sales, C:\\Users\\pim\\Desktop"),
        QStringLiteral("ลูกค้าโทรตามซ้ำ 3 ครั้ง → จัดอันดับ → แจ้งเตือน"),
        QStringLiteral("กำไรต่อหน่วย = ราคา − ต้นทุน ≈ 12.5%"),
        QStringLiteral("branch feat/add-login_page, ticket QM-88"),
        QStringLiteral("ใช้ได้ 80% ของเวลา! ที่เหลือ? ต้องถามหัวหน้า"),
        QStringLiteral("x^2 + y^2, a = b, [draft] in the title, if a<b"),
        QStringLiteral("อีเมลร้องเรียนเรื่องบิล → HIGH, ตอบวันนี้"),
        QStringLiteral("the * key and the _ key, 5 * 3"),
        QStringLiteral("emoji 👍🏽 and a family 👨‍👩‍👧 stay whole"),
        QStringLiteral("แผนก A/B ส่งรายงาน (ฉบับที่ 2) ภายในวันศุกร์"),
    };
    return texts;
}

} // namespace qm::test
