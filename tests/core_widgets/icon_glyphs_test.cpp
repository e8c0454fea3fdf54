// Every glyph the application names is in the shipped icon font: a missing
// one paints as an empty box, which no screen test would notice.

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(IconGlyphs, everyAppIconInTheSourcesIsInTheShippedIconFont)
{
    const QRawFont icons(QStringLiteral(QM_SHIPPED_ASSETS "/fonts/MaterialIcons-Regular.ttf"), 18);
    ASSERT_TRUE(icons.isValid());
    // AppIcon kName{0xe145} and AppIcon{0xe145, true} alike.
    const QRegularExpression named(QStringLiteral(R"(AppIcon\s*(\w*)\s*\{\s*0x([0-9a-fA-F]+))"));
    int seen = 0;
    QDirIterator files(QStringLiteral(QM_SOURCE_TREE), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : named.globalMatch(text)) {
            ++seen;
            const uint codepoint = match.captured(2).toUInt(nullptr, 16);
            EXPECT_TRUE(icons.supportsCharacter(codepoint))
                << file.fileName().toStdString() << ": " << match.captured(1).toStdString() << " 0x"
                << match.captured(2).toStdString();
        }
    }
    // The scan found the kit's own set, so it read the tree it meant to.
    EXPECT_GT(seen, 50);
}

} // namespace
