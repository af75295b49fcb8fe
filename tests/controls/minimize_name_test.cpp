// Shortening the path label to its width.
#include "controls/LayoutData.h"
#include "controls/MinimizeName.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

namespace {

// Stands in for font metrics by counting one unit per UTF-16 code unit, so a case's limit is
// simply a string length. The fixed tables therefore don't depend on installed fonts; the last
// test passes real QFontMetrics to check the same shortening against a pixel width.
int charWidth(const QString& s)
{
    return int(s.size());
}

TEST(MinimizeName, ShortensFolderByFolderAsFarAsNeeded)
{
    const QString path = QStringLiteral("/Program Files/Media/Albums/Rock");   // 32 wide
    // Limits come in pairs around each form's length: "/.../Media/Albums/Rock" is 22 wide, so 22
    // keeps it and 21 drops "Media" as well. The bare name is the floor, returned even for limit
    // 0.
    const struct {
        int limit;
        const char* shown;
    } cases[] = {
        {100, "/Program Files/Media/Albums/Rock"},
        {32, "/Program Files/Media/Albums/Rock"},
        {31, "/.../Media/Albums/Rock"},
        {22, "/.../Media/Albums/Rock"},
        {21, "/.../Albums/Rock"},
        {16, "/.../Albums/Rock"},
        {15, "/.../Rock"},
        {9, "/.../Rock"},
        {8, ".../Rock"},
        {7, "Rock"},
        {0, "Rock"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinimizeName(path, charWidth, c.limit), QString::fromUtf8(c.shown)) << c.limit;
}

TEST(MinimizeName, GoesThroughEveryStepInOrder)
{
    QStringList measured;
    const QString result = MinimizeName(
        QStringLiteral("/Program Files/Media/Albums/Rock"),
        [&](const QString& s) {
            // Every candidate reports 1000 against a limit of 10, which forces the full sequence.
            // "Rock" is missing from the record because the last resort is returned without being
            // measured.
            measured << s;
            return 1000;
        },
        10);
    EXPECT_EQ(measured, QStringList({"/Program Files/Media/Albums/Rock", "/.../Media/Albums/Rock", "/.../Albums/Rock",
                                     "/.../Rock", ".../Rock"}));
    EXPECT_EQ(result, "Rock");
}

TEST(MinimizeName, ShortPaths)
{
    // "/ab/cd/e" is 8 wide; with limit 7, "/.../cd/e" would be 9, so the result is "/.../e" at 6.
    const struct {
        const char* path;
        int limit;
        const char* shown;
    } cases[] = {
        {"/", 10, "/"},
        {"/home", 10, "/home"},
        {"/home", 4, "home"},
        {"/a/b", 4, "/a/b"},
        {"/a/b", 3, "b"},   // "/.../b" and ".../b" are wider still; it goes on
        {"/ab/cd/e", 7, "/.../e"},
        {"/.../x", 3, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinimizeName(QString::fromUtf8(c.path), charWidth, c.limit), QString::fromUtf8(c.shown))
            << c.path << " " << c.limit;
}

TEST(MinimizeName, FitsTheLabelInItsFont)
{
    QFont font(installedFace(QStringLiteral("MS Sans Serif"), true));
    font.setPixelSize(11);
    font.setBold(true);
    const QFontMetrics metrics(font);
    QString path;
    for (int i = 0; i < 40; ++i)
        path += QStringLiteral("/Тека%1").arg(i);
    path += QStringLiteral("/Last folder");
    const QString shown = MinimizeName(path, metrics, 529);
    EXPECT_LE(metrics.horizontalAdvance(shown), 529);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/.../"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Тека39/Last folder"))) << shown.toStdString();
    // One more folder would not have fitted.
    const qsizetype cut = path.indexOf(shown.mid(5));
    // Skipping the five characters of "/.../" makes cut the index of the first kept folder's name.
    // Its slash is at cut - 1, so searching back from cut - 2 finds the slash of the folder
    // dropped last, and longer is the label with that folder restored.
    const QString longer = QStringLiteral("/...") + path.mid(path.lastIndexOf(QLatin1Char('/'), cut - 2));
    EXPECT_GT(metrics.horizontalAdvance(longer), 529) << longer.toStdString();

    // A name wider than the label is shown whole.
    const QString name(200, QLatin1Char('W'));
    EXPECT_EQ(MinimizeName(QStringLiteral("/music/") + name, metrics, 529), name);
}

} // namespace
