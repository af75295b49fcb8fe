// The pictures compiled into the program: the application icon with its
// seven sizes, and the menu bitmaps in the form the menu relies on (24-bit
// uncompressed bottom-up BMP, transparent colour in the bottom-left pixel).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

TEST(Resources, ApplicationIconHoldsSevenSizesWithAlpha)
{
    const QList<QSize> expected = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {72, 72}, {96, 96}, {128, 128}};
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), expected);

    QImageReader reader(QStringLiteral(":/icons/mainicon.ico"));
    ASSERT_EQ(reader.imageCount(), 7);
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        SCOPED_TRACE(image.width());
        EXPECT_EQ(image.size(), expected[i]);
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // the same drawing as the PNG of that size that gets installed
        const QImage png(QStringLiteral(":/icons/mainicon-%1.png").arg(image.width()));
        EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    }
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
