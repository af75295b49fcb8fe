// The pictures compiled into the program: the application icon with its
// seven sizes, the menu bitmaps in the form the menu relies on (24-bit
// uncompressed bottom-up BMP, transparent colour in the bottom-left pixel),
// and that the windows read their pictures without the image-format plugins.
#include "forms/unit1.h"
#include "forms/unit3.h"
#include "platform/BuiltinImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

#include <set>
#include <string>

using ::testing::IsEmpty;
using ::testing::Not;

TEST(Resources, ApplicationIconHoldsSevenSizesWithAlpha)
{
    const QList<QSize> expected = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {72, 72}, {96, 96}, {128, 128}};
    const QIcon icon = QApplication::windowIcon();
    EXPECT_EQ(icon.availableSizes(), expected);
    for (const QSize& size : expected) {
        SCOPED_TRACE(size.width());
        const QImage png = readBuiltinImage(QStringLiteral(":/icons/mainicon-%1.png").arg(size.width()), "png");
        ASSERT_EQ(png.size(), size);
        EXPECT_TRUE(png.hasAlphaChannel());
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
        // the window icon at that size is the drawing that gets installed
        // (compared premultiplied, as a pixmap holds it)
        EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  png.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

// Asking the toolkit's plugin search for a format it decodes itself loads
// every image-format plugin; the start-up must not pay for that.
TEST(Resources, MakingAndPaintingTheWindowsLoadsNoImageFormatPlugin)
{
    const auto imagePlugins = [] {
        std::set<std::string> found;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n'))
                if (line.contains("/imageformats/"))
                    found.insert(line.mid(line.indexOf('/')).toStdString());
        return found;
    };
    // Run alone, as CTest runs it, the process has none yet. After other
    // tests of this program it may have them all, and the check could see
    // nothing.
    if (!imagePlugins().empty())
        GTEST_SKIP() << "an earlier test in this process loaded the image-format plugins; run this one alone";
    {
        TForm1 form;
        TAboutBox1 about;
        EXPECT_FALSE(form.grab().isNull());
        EXPECT_FALSE(about.grab().isNull());
    }
    EXPECT_THAT(imagePlugins(), IsEmpty());
    // The check sees plugins once they are loaded.
    EXPECT_FALSE(QImage(QStringLiteral(":/menu/stop.bmp")).isNull());
    EXPECT_THAT(imagePlugins(), Not(IsEmpty()));
}

TEST(Resources, MenuBitmapsAre24BitBottomUpWithTheirTransparentColour)
{
    struct Case {
        const char* path;
        QSize size;
        QRgb transparent;
    } cases[] = {
        {":/menu/stop.bmp", {37, 46}, qRgb(255, 255, 255)},
        {":/menu/about.bmp", {128, 128}, qRgb(255, 255, 255)},
        {":/menu/exit.bmp", {26, 26}, qRgb(61, 51, 170)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QFile f(QString::fromLatin1(c.path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bmp = f.readAll();
        ASSERT_GE(bmp.size(), 54);
        const auto* p = reinterpret_cast<const uchar*>(bmp.constData());
        EXPECT_EQ(bmp.left(2), QByteArray("BM"));
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 14), 40u);                  // BITMAPINFOHEADER
        EXPECT_EQ(qFromLittleEndian<qint32>(p + 18), c.size.width());
        EXPECT_EQ(qFromLittleEndian<qint32>(p + 22), c.size.height());        // positive: bottom-up
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 28), 24);                    // bits per pixel
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 30), 0u);                    // BI_RGB
        // the first stored row is the bottom one
        const quint32 offset = qFromLittleEndian<quint32>(p + 10);
        ASSERT_LT(offset + 2, quint32(bmp.size()));
        EXPECT_EQ(qRgb(p[offset + 2], p[offset + 1], p[offset]), c.transparent);

        const QImage image(QString::fromLatin1(c.path));
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(0, image.height() - 1), c.transparent);
        // a drawing, not a blank: most of the picture is something else
        int other = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                other += (image.pixel(x, y) & 0xFFFFFF) != (c.transparent & 0xFFFFFF);
        EXPECT_GT(other, image.width() * image.height() / 3);
    }
}
