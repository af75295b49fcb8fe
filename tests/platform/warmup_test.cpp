// The start-up thread: the icon's images as the file holds them, and nothing
// (without blocking) for a file that is missing or no image.
#include "platform/Warmup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Warmup, DecodesEveryImageOfTheIconInFileOrder)
{
    Warmup warmup(QStringLiteral(":/icons/mainicon.ico"));
    warmup.waitFonts();
    const QList<QImage> images = warmup.iconImages();
    const QList<int> widths = {16, 32, 48, 64, 72, 96, 128};
    ASSERT_EQ(images.size(), widths.size());
    for (int i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(widths[i], widths[i]));
        EXPECT_TRUE(images[i].hasAlphaChannel());
    }
}

TEST(Warmup, MissingOrBrokenIconGivesNoImages)
{
    testing_support::TempDir dir;
    const QString text = dir.file(QStringLiteral("icon.ico"), "not an icon at all\n");
    for (const QString& path : {dir.path() + QStringLiteral("/missing.ico"), text, QString()}) {
        SCOPED_TRACE(path.toStdString());
        Warmup warmup(path);
        EXPECT_TRUE(warmup.iconImages().isEmpty());
        warmup.waitFonts();
    }
}
