// TImage: the header is read when Picture is set (and failures throw from
// there, which fails a window's layout), the pixels are decoded once, from
// when the control is shown or at the first paint, Stretch decides the
// drawing, and a decoding failure reaches the error report once, at the paint.
#include "controls/TImage.h"
#include "platform/Exceptions.h"
#include "support/ControlsTestSupport.h"
#include "support/JpegSamples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPainter>

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

using namespace testing_support;

namespace {

const QString kBackground = QStringLiteral(":/pictures/background.jpg");
const QString kAbout = QStringLiteral(":/pictures/about.jpg");
const QColor kOlive(128, 128, 0);

// A window of the olive colour holding the picture, painted through the
// real paint path.
struct Window {
    QWidget form;
    TImage* image;

    explicit Window(QSize imageSize, QSize formSize)
    {
        form.resize(formSize);
        QPalette pal = form.palette();
        pal.setColor(QPalette::Window, kOlive);
        form.setPalette(pal);
        form.setAutoFillBackground(true);
        image = new TImage(&form);
        image->setGeometry(QRect(QPoint(0, 0), imageSize));
    }
    QImage shot() { return form.grab().toImage(); }
};

bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Points of a 7-pixel grid over `expected` where `shot` is off by more than 3.
int differingSamples(const QImage& shot, const QImage& expected)
{
    int differing = 0;
    for (int y = 0; y < expected.height(); y += 7)
        for (int x = 0; x < expected.width(); x += 7)
            differing += near(shot.pixel(x, y), expected.pixel(x, y), 3) ? 0 : 1;
    return differing;
}

template <class E>
QString thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing thrown>");
}

} // namespace

TEST(Image, SettingPictureReadsTheHeaderButDecodesNothing)
{
    TImage image;
    ASSERT_TRUE(image.setProperty("Picture", kBackground));
    EXPECT_EQ(image.Picture(), kBackground);
    EXPECT_EQ(image.pictureInfo().width, 587);
    EXPECT_EQ(image.pictureInfo().height, 344);
    EXPECT_TRUE(image.bitmap().isNull());
    EXPECT_EQ(image.decodeCount(), 0);
    ASSERT_TRUE(image.setProperty("Stretch", true));
    EXPECT_TRUE(image.Stretch());
}

TEST(Image, UnreadablePictureThrowsFromSetProperty)
{
    TempDir dir;
    const QByteArray background = readResourceFile(QStringLiteral("background.jpg"));
    const QString garbage = dir.file(QStringLiteral("garbage.jpg"), "not a picture at all");
    const QString cut = dir.file(QStringLiteral("cut.jpg"), background.left(120));
    const QString empty = dir.file(QStringLiteral("empty.jpg"));
    const QString missing = dir.path() + QStringLiteral("/missing.jpg");

    struct Case {
        QString path;
        int code;
    } jpegCases[] = {{garbage, JERR_NO_SOI}, {cut, JERR_NO_IMAGE}, {empty, JERR_INPUT_EMPTY}};
    for (const Case& c : jpegCases) {
        SCOPED_TRACE(c.path.toStdString());
        TImage image;
        image.setProperty("Picture", kAbout);
        EXPECT_EQ(thrownBy<EJPEG>([&] { image.setProperty("Picture", c.path); }),
                  QStringLiteral("JPEG error #%1").arg(c.code));
        // the control keeps what it had
        EXPECT_EQ(image.Picture(), kAbout);
        EXPECT_EQ(image.pictureInfo().width, 90);
    }

    // Files that cannot be opened, and one that opens but whose bytes cannot
    // be read: the kernel refuses reads of a process's memory at offset 0.
    const QString folder = dir.dir(QStringLiteral("folder.jpg"));
    const QString memory = QStringLiteral("/proc/self/mem");
    const struct {
        QString path;
        QString message;
    } fileCases[] = {
        {missing, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing)},
        {folder, QStringLiteral("Cannot open file \"%1\". file to open is a directory").arg(folder)},
        {memory, QStringLiteral("Cannot read file \"%1\". Input/output error").arg(memory)},
    };
    for (const auto& c : fileCases) {
        SCOPED_TRACE(c.path.toStdString());
        TImage image;
        image.setProperty("Picture", kAbout);
        EXPECT_THROW_MESSAGE(image.setProperty("Picture", c.path), EInOutError, c.message);
        EXPECT_EQ(image.Picture(), kAbout);
        EXPECT_EQ(image.pictureInfo().width, 90);
    }
    TImage image;
    EXPECT_THROW(image.setProperty("Picture", missing), EInOutError);
    EXPECT_TRUE(image.Picture().isEmpty());
}

TEST(Image, DecodesOnceOnFirstPaintAndReusesTheBitmap)
{
    Window w(QSize(561, 345), QSize(561, 343));
    w.image->setProperty("Stretch", true);
    w.image->setProperty("Picture", kBackground);
    EXPECT_EQ(w.image->decodeCount(), 0);
    w.shot();
    EXPECT_EQ(w.image->decodeCount(), 1);
    EXPECT_EQ(w.image->bitmap().size(), QSize(587, 344));   // full size, not the control's
    EXPECT_EQ(w.image->bitmap().format(), QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i)
        w.shot();
    w.image->resize(300, 200);
    w.shot();
    EXPECT_EQ(w.image->decodeCount(), 1);

    // a new picture is decoded afresh at its first paint
    w.image->setProperty("Picture", kAbout);
    EXPECT_TRUE(w.image->bitmap().isNull());
    w.shot();
    EXPECT_EQ(w.image->decodeCount(), 1);
    EXPECT_EQ(w.image->bitmap().size(), QSize(90, 110));
}

TEST(Image, ShowingTheControlStartsTheDecodingThatItsFirstPaintTakes)
{
    Window w(QSize(561, 345), QSize(561, 345));
    w.image->setProperty("Stretch", true);
    w.image->setProperty("Picture", kBackground);
    w.form.show();
    EXPECT_EQ(w.image->decodeCount(), 1);
    EXPECT_TRUE(w.image->bitmap().isNull()) << "the result is taken by the paint";
    const QImage shot = w.shot();
    EXPECT_EQ(w.image->decodeCount(), 1);
    ASSERT_EQ(w.image->bitmap().size(), QSize(587, 344));
    // stretched as a paint that decodes by itself stretches
    const QImage expected =
        w.image->bitmap().scaled(561, 345, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(differingSamples(shot, expected), 0);

    // resized after the decoding started: drawn at the new size
    w.image->setProperty("Picture", kAbout);
    w.form.hide();
    w.form.show();
    w.image->resize(45, 55);
    const QImage small = w.shot();
    const QImage about = w.image->bitmap().scaled(45, 55, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_TRUE(near(small.pixel(22, 27), about.pixel(22, 27), 3));
    EXPECT_EQ(QColor(small.pixel(50, 60)), kOlive);
}

TEST(Image, APictureSetWhileTheDecodingRunsReplacesIt)
{
    Window w(QSize(561, 345), QSize(561, 345));
    w.image->setProperty("Picture", kBackground);
    w.form.show();
    ASSERT_EQ(w.image->decodeCount(), 1);
    w.image->setProperty("Picture", kAbout);
    EXPECT_EQ(w.image->decodeCount(), 0);
    const QImage shot = w.shot();
    EXPECT_EQ(w.image->decodeCount(), 1);
    ASSERT_EQ(w.image->bitmap().size(), QSize(90, 110));
    EXPECT_EQ(QColor(shot.pixel(45, 55)), QColor(w.image->bitmap().pixel(45, 55)));
    EXPECT_EQ(QColor(shot.pixel(300, 200)), kOlive) << "nothing of the first picture is drawn";
}

TEST(Image, StretchScalesToTheControlWithoutKeepingProportions)
{
    Window w(QSize(561, 345), QSize(561, 345));
    w.image->setProperty("Stretch", true);
    w.image->setProperty("Picture", kBackground);
    const QImage shot = w.shot();
    const QImage& bitmap = w.image->bitmap();
    // both factors apply: the picture's corners land in the control's corners
    EXPECT_TRUE(near(shot.pixel(1, 1), bitmap.pixel(1, 1)));
    EXPECT_TRUE(near(shot.pixel(559, 343), bitmap.pixel(585, 342)));
    // a feature at picture x = 400 lands at 400 * 561 / 587
    const QImage expected = bitmap.scaled(561, 345, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(differingSamples(shot, expected), 0);
}

TEST(Image, WithoutStretchNaturalSizeFromTheTopLeft)
{
    Window w(QSize(140, 150), QSize(160, 170));
    w.image->setProperty("Stretch", false);
    w.image->setProperty("Picture", kAbout);
    const QImage shot = w.shot();
    const QImage& bitmap = w.image->bitmap();
    for (QPoint p : {QPoint(0, 0), QPoint(45, 55), QPoint(89, 109), QPoint(89, 0), QPoint(0, 109)})
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(bitmap.pixel(p))) << p.x() << "," << p.y();
    // outside the picture, inside the control: not drawn, the window shows
    EXPECT_EQ(QColor(shot.pixel(90, 50)), kOlive);
    EXPECT_EQ(QColor(shot.pixel(50, 110)), kOlive);
    EXPECT_EQ(QColor(shot.pixel(139, 149)), kOlive);
}

TEST(Image, DecodingFailureDuringPaintIsReportedOnce)
{
    TempDir dir;
    const QByteArray broken = withUndefinedHuffmanTable(readResourceFile(QStringLiteral("background.jpg")));
    const QString path = dir.file(QStringLiteral("broken.jpg"), broken);
    Window w(QSize(561, 345), QSize(561, 343));
    w.image->setProperty("Stretch", true);
    ASSERT_NO_THROW(w.image->setProperty("Picture", path));   // the header is fine

    const auto boxes = collectBoxes([&] {
        // the first paint comes with the window's first exposure
        w.form.show();
        waitUntil([&] { return w.image->decodeCount() > 0; });
        // more paints, while and after the box is open, report nothing new
        for (int i = 0; i < 5; ++i) {
            w.image->repaint();
            QCoreApplication::processEvents();
        }
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("JPEG error #%1.").arg(int(JERR_NO_HUFF_TABLE)));
    EXPECT_EQ(boxes[0].icon, int(QMessageBox::Critical));
    EXPECT_EQ(w.image->decodeCount(), 1);
    EXPECT_TRUE(w.image->bitmap().isNull());
    // nothing of the picture is drawn: the window shows through
    EXPECT_EQ(QColor(w.shot().pixel(280, 170)), kOlive);

    // a good picture set afterwards is decoded and shown
    w.image->setProperty("Picture", kBackground);
    const auto none = collectBoxes([&] {
        w.image->update();
        waitUntil([&] { return !w.image->bitmap().isNull(); });
    });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(w.image->decodeCount(), 1);
    EXPECT_FALSE(w.image->bitmap().isNull());
}
