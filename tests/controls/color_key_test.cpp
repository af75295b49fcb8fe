// Colour-key transparency: which pixels go, which stay, whatever the format.
#include "controls/ColorKey.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorKey, OnlyThePixelsOfTheKeysColourGoWhateverTheirAlpha)
{
    const QRgb key = qRgb(192, 192, 192);
    struct Case {
        const char* what;
        QRgb pixel;
        bool keyed;
    } cases[] = {
        {"the key itself", key, true},
        {"the key's colour, half transparent", qRgba(192, 192, 192, 128), true},
        {"one step off in red", qRgb(193, 192, 192), false},
        {"one step off in blue", qRgb(192, 192, 191), false},
        {"black", qRgb(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage picture(2, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, c.pixel);
        picture.setPixel(1, 0, qRgb(10, 20, 30));
        // The key given with no alpha at all matches opaque pixels all the same.
        const QImage keyed = withColorKey(picture, key & RGB_MASK);
        ASSERT_EQ(keyed.format(), QImage::Format_ARGB32);
        // The whole 32-bit value is compared, not just its alpha. A keyed pixel becomes 0, so its
        // colour goes too: 0x80C0C0C0 ends as 0x00000000. A pixel that stays keeps its bits, as
        // opaque black 0xFF000000 does.
        EXPECT_EQ(keyed.pixel(0, 0), c.keyed ? 0u : c.pixel);
        EXPECT_EQ(keyed.pixel(1, 0), qRgb(10, 20, 30)) << "another colour stays";
    }
}

TEST(ColorKey, PicturesWithoutAlphaComeBackWithIt)
{
    QImage indexed(3, 1, QImage::Format_Indexed8);
    // The table has to be set first, since on an Indexed8 image setPixel() takes an index into it
    // and not a colour. The row becomes 0, 1, 0: magenta, green, magenta.
    indexed.setColorTable({qRgb(255, 0, 255), qRgb(0, 128, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    indexed.setPixel(2, 0, 0);
    const QImage keyed = withColorKey(indexed, qRgb(255, 0, 255));
    EXPECT_EQ(keyed.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
    EXPECT_EQ(keyed.pixel(1, 0), qRgb(0, 128, 0));
    EXPECT_EQ(qAlpha(keyed.pixel(2, 0)), 0);
    // A null picture must come back null, without a conversion that gives it a format.
    EXPECT_TRUE(withColorKey(QImage(), qRgb(0, 0, 0)).isNull());
}

} // namespace
