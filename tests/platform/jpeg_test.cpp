// The JPEG layer on the committed pictures and on broken data: which failures
// the header read reports, which only the decoder meets, and which damage
// libjpeg only warns about and still decodes.
#include "platform/Exceptions.h"
#include "platform/Jpeg.h"
#include "support/JpegSamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>

#include <cstdio>
#include <functional>

#include <jpeglib.h>
#include <jerror.h>

using namespace testing_support;

namespace {

// The message of the EJPEG that `action` throws, or "" when none is thrown.
QString jpegFailure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EJPEG& e) {
        return e.Message();
    }
    return {};
}

QString code(int messageCode)
{
    return QStringLiteral("JPEG error #%1").arg(messageCode);
}

} // namespace

TEST(JpegPictures, BackgroundIsBaselineTrueColour587x344)
{
    const QByteArray data = readResourceFile(QStringLiteral("background.jpg"));
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(data.size(), 19660);
    // A JFIF file: its header segment right after the start-of-image marker.
    EXPECT_EQ(data.left(4), QByteArray("\xff\xd8\xff\xe0", 4));
    EXPECT_EQ(data.mid(6, 5), QByteArray("JFIF\0", 5));
    // Baseline by the file's own frame marker, whatever the reader says.
    const auto sof0 = markerOffsets(data, 0xC0);
    const auto sos = markerOffsets(data, 0xDA);
    ASSERT_EQ(sos.size(), 1);
    ASSERT_EQ(sof0.size(), 1);
    EXPECT_LT(sof0[0], sos[0]);

    const JpegInfo info = readJpegHeader(data);
    EXPECT_EQ(info.width, 587);
    EXPECT_EQ(info.height, 344);
    EXPECT_EQ(info.components, 3);
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_FALSE(info.progressive);
    EXPECT_TRUE(info.baseline);

    JpegWarnings warnings;
    const QImage image = decodeJpeg(data, &warnings);
    EXPECT_EQ(image.size(), QSize(587, 344));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(warnings.count, 0);
    // It belongs on an olive window: yellow-green hues, red and green close,
    // little blue, lighter at the top than at the bottom.
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
    EXPECT_LT(std::abs(r - g), r / 8);
    EXPECT_LT(b, r / 2);
    EXPECT_GT(qGray(image.pixel(100, 2)), qGray(image.pixel(100, 340)) + 60);
}

TEST(JpegPictures, AboutIsProgressiveTrueColour90x110)
{
    const QByteArray data = readResourceFile(QStringLiteral("about.jpg"));
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(markerOffsets(data, 0xC2).size(), 1);
    EXPECT_GT(markerOffsets(data, 0xDA).size(), 1);   // several scans

    const JpegInfo info = readJpegHeader(data);
    EXPECT_EQ(info.width, 90);
    EXPECT_EQ(info.height, 110);
    EXPECT_EQ(info.components, 3);
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_TRUE(info.progressive);
    EXPECT_FALSE(info.baseline);

    const QImage image = decodeJpeg(data);
    EXPECT_EQ(image.size(), QSize(90, 110));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
}

TEST(JpegErrors, HeaderFailuresCarryTheReadersCode)
{
    const QByteArray background = readResourceFile(QStringLiteral("background.jpg"));
    const QByteArray png = readResourceFile(QStringLiteral("icons/mainicon-16.png"));
    QByteArray lossless = background;
    lossless[markerOffsets(background, 0xC0).value(0) + 1] = char(0xC3);
    struct Case {
        const char* what;
        QByteArray data;
        int expected;
    } cases[] = {
        {"empty", QByteArray(), JERR_INPUT_EMPTY},
        {"text", QByteArray("this is not a picture"), JERR_NO_SOI},
        {"a PNG file", png, JERR_NO_SOI},
        {"start of image only", QByteArray("\xFF\xD8", 2), JERR_NO_IMAGE},
        {"cut inside the tables", background.left(100), JERR_NO_IMAGE},
        {"cut before the frame", background.left(markerOffsets(background, 0xC0).value(0)), JERR_NO_IMAGE},
        {"zero width", withFrameSize(background, 0, 344), JERR_EMPTY_IMAGE},
        {"lossless frame", lossless, JERR_SOF_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jpegFailure([&] { readJpegHeader(c.data); }), code(c.expected));
        // decoding reads the same header first and fails the same way
        EXPECT_EQ(jpegFailure([&] { decodeJpeg(c.data); }), code(c.expected));
    }
}

TEST(JpegErrors, DecoderFailuresBehindAGoodHeader)
{
    const QByteArray background = readResourceFile(QStringLiteral("background.jpg"));
    const QByteArray about = readResourceFile(QStringLiteral("about.jpg"));
    struct Case {
        const char* what;
        QByteArray data;
        int expected;
    } cases[] = {
        {"scan uses an undefined Huffman table", withUndefinedHuffmanTable(background), JERR_NO_HUFF_TABLE},
        {"progressive scan with a bad spectral range", withBadProgression(about), JERR_BAD_PROGRESSION},
        // refused before any pixel memory is taken
        {"frame of 60000 x 60000", withFrameSize(background, 60000, 60000), JERR_IMAGE_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.data.isEmpty());
        EXPECT_NO_THROW(readJpegHeader(c.data));
        EXPECT_EQ(jpegFailure([&] { decodeJpeg(c.data); }), code(c.expected));
    }
}

TEST(JpegWarningsOnly, TruncatedScanDecodesWithGreyFill)
{
    const QByteArray background = readResourceFile(QStringLiteral("background.jpg"));
    const QByteArray cut = background.left(background.size() / 2);
    JpegWarnings warnings;
    const QImage image = decodeJpeg(cut, &warnings);
    ASSERT_EQ(image.size(), QSize(587, 344));
    EXPECT_EQ(warnings.firstCode, JWRN_JPEG_EOF);
    EXPECT_GE(warnings.count, 1);
    // the part that never arrived is mid grey; the top is the picture
    const QColor bottom = QColor(image.pixel(300, 340));
    EXPECT_NEAR(bottom.red(), 128, 2);
    EXPECT_NEAR(bottom.green(), 128, 2);
    EXPECT_NEAR(bottom.blue(), 128, 2);
    EXPECT_EQ(image.pixel(20, 5), decodeJpeg(background).pixel(20, 5));
}

TEST(JpegWarningsOnly, CorruptEntropyDataStillDecodes)
{
    // A marker inside the scan: libjpeg stops the scan there, warns, and
    // fills the rest; the file still ends properly with its EOI.
    QByteArray data = readResourceFile(QStringLiteral("background.jpg"));
    const qsizetype sos = markerOffsets(data, 0xDA).value(0);
    const qsizetype mid = sos + (data.size() - sos) / 2;
    data[mid] = char(0xFF);
    data[mid + 1] = char(0xD5);   // RST5 where no restart interval is set
    JpegWarnings warnings;
    QImage image;
    ASSERT_NO_THROW(image = decodeJpeg(data, &warnings));
    EXPECT_EQ(image.size(), QSize(587, 344));
    EXPECT_GE(warnings.count, 1);
    EXPECT_NE(warnings.firstCode, -1);
}

TEST(JpegPictures, CmykPictureComesOutAsTrueColour)
{
    // tests/fixtures/cmyk.jpg: 16 x 16, red above blue, saved as Adobe CMYK by
    //   convert -size 16x8 xc:'rgb(200,30,30)' -size 16x8 xc:'rgb(30,60,200)' -append
    //           -colorspace CMYK -quality 95 cmyk.jpg
    QFile f(testing_support::fixture(QStringLiteral("cmyk.jpg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_EQ(readJpegHeader(data).components, 4);
    const QImage image = decodeJpeg(data);
    ASSERT_EQ(image.size(), QSize(16, 16));
    const QColor top(image.pixel(8, 2)), bottom(image.pixel(8, 13));
    EXPECT_NEAR(top.red(), 200, 12);
    EXPECT_NEAR(top.green(), 30, 12);
    EXPECT_NEAR(top.blue(), 30, 12);
    EXPECT_NEAR(bottom.red(), 30, 12);
    EXPECT_NEAR(bottom.green(), 60, 12);
    EXPECT_NEAR(bottom.blue(), 200, 12);
}
