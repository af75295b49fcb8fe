// The start-up thread: the icon's images in the order of their files, leaving
// out (without blocking) a file that is missing or no PNG.
#include "platform/Warmup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Warmup, DecodesEveryImageOfTheIconInOrder)
{
    // The widths are deliberately not ascending: a result sorted by size would put 16 first, while
    // images[0] must be 128 wide.
    const QList<int> widths = {128, 16, 32, 48, 64, 72, 96};
    QStringList paths;
    for (int width : widths)
        paths.append(QStringLiteral(":/icons/mainicon-%1.png").arg(width));
    Warmup warmup(paths);
    warmup.waitFonts();
    const QList<QImage> images = warmup.iconImages();
    // Stops the test on a count mismatch, since the loop uses the image index to read widths too.
    ASSERT_EQ(images.size(), widths.size());
    for (int i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(widths[i], widths[i]));
        EXPECT_TRUE(images[i].hasAlphaChannel());
    }
}

TEST(Warmup, MissingOrBrokenFilesAreLeftOut)
{
    testing_support::TempDir dir;
    const QString text = dir.file(QStringLiteral("icon.png"), "not an icon at all\n");
    // Only the fourth of five entries may yield an image, so a failed entry must not end the
    // reading of those after it.
    Warmup warmup({dir.path() + QStringLiteral("/missing.png"), text, QStringLiteral(":/pictures/about.jpg"),
                   QStringLiteral(":/icons/mainicon-32.png"), QString()});
    const QList<QImage> images = warmup.iconImages();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].size(), QSize(32, 32));
    // Here the fonts are waited for after the images, the reverse of the test above.
    warmup.waitFonts();

    Warmup none(QStringList{});
    EXPECT_TRUE(none.iconImages().isEmpty());
    none.waitFonts();
}
