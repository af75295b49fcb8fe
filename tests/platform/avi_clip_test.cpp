// The AVI reader: the committed clip, clips of every supported kind built here,
// and broken data, which must fail with a reason and never crash.
#include "platform/AviClip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <random>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The size field counts the data without the padding byte that keeps the next chunk on an even
// offset. Three bytes of data give a size of 3 but a chunk of 12 bytes: 8 of header, 3 of data, 1
// of padding.
QByteArray chunk(const QByteArray& id, const QByteArray& data)
{
    QByteArray c = id + le32(quint32(data.size())) + data;
    if (data.size() % 2)
        c += '\0';
    return c;
}

// The list type counts as part of the data, so a list with an empty body has size 4, not 0.
QByteArray list(const QByteArray& type, const QByteArray& body)
{
    return chunk("LIST", type + body);
}

// A clip description; build() writes it as an AVI file.
struct Avi {
    int width = 3;
    int height = 2;
    int bits = 24;
    bool topDown = false;
    quint32 compression = 0;
    quint32 colors = 4;          // palette entries for 8 bits
    int frames = 2;
    quint32 scale = 1, rate = 10;
    quint32 usPerFrame = 250000;
    QByteArray streamType = "vids";
    bool withFormat = true;
    bool recordList = false;     // frames inside LIST 'rec '
    bool emptySecondFrame = false;
    // Applied after the frame is drawn, so the headers still promise the full size. A value equal
    // to the whole frame leaves an empty chunk.
    qsizetype cutFrameData = 0;  // bytes taken off every frame chunk

    // Rows are rounded up to whole groups of 32 bits. At 24 bits a width of 3 needs 72 bits, which
    // becomes 96, so 12 bytes: 9 of pixels and 3 of padding.
    int stride() const { return ((width * bits + 31) / 32) * 4; }

    // Pixel (x, y) of frame f, counted from the top row.
    QRgb pixel(int f, int x, int y) const
    {
        // Must stay the same index formula as in frameData(), since expectFrames() compares the
        // decoded image with this colour.
        if (bits == 8)
            return palette((f + x + y) % int(colors));
        // Each channel depends on the position in its own way, so swapped channels, flipped rows
        // or the wrong frame show up as a mismatch. Frame 1, x 2, y 1 gives red 12, green 23, blue
        // 18.
        return qRgb((10 * f + x) & 0xFF, (20 * y + 3) & 0xFF, (7 * f + 5 * x + y) & 0xFF);
    }
    // Indexes above 8 make the green value negative and larger ones overflow the other channels;
    // qRgb keeps the low eight bits of each, so the 300-colour case can still be built.
    static QRgb palette(int i) { return qRgb(40 * i, 255 - 30 * i, 7 * i); }

    QByteArray frameData(int f) const
    {
        QByteArray data(stride() * height, '\0');
        for (int row = 0; row < height; ++row) {
            // Bottom-up files store the last picture row first: with height 2, stored row 0 holds
            // y 1. Padding bytes keep the zero they were created with.
            const int y = topDown ? row : height - 1 - row;
            char* out = data.data() + row * stride();
            for (int x = 0; x < width; ++x) {
                const QRgb c = pixel(f, x, y);
                if (bits == 8) {
                    out[x] = char((f + x + y) % int(colors));
                } else {
                    char* px = out + x * (bits / 8);
                    // Stored order is blue, green, red. At 32 bits the fourth byte stays 0, which
                    // is why comparisons mask out alpha.
                    px[0] = char(qBlue(c));
                    px[1] = char(qGreen(c));
                    px[2] = char(qRed(c));
                }
            }
        }
        return data.left(data.size() - cutFrameData);
    }

    // Nests the parts as a reader meets them: the header list with the main header and one stream
    // list, a JUNK chunk that has to be skipped, then the movie list. Every part comes out with an
    // even length, so the RIFF size is exactly the file length less 8, which the broken-data cases
    // rely on.
    QByteArray build() const
    {
        const QByteArray avih = le32(usPerFrame) + le32(0) + le32(0) + le32(0x10) + le32(quint32(frames))
                                + le32(0) + le32(1) + le32(0) + le32(quint32(width)) + le32(quint32(height))
                                + QByteArray(16, '\0');
        const QByteArray strh = streamType + QByteArray("DIB ") + le32(0) + le16(0) + le16(0) + le32(0)
                                + le32(scale) + le32(rate) + le32(0) + le32(quint32(frames)) + le32(0)
                                + le32(0xFFFFFFFF) + le32(0) + QByteArray(8, '\0');
        // A negative height is how the format marks top-down rows; frameData() follows the same
        // flag, so header and pixels agree.
        QByteArray strf = le32(40) + le32(quint32(width)) + le32(quint32(topDown ? -height : height)) + le16(1)
                          + le16(quint16(bits)) + le32(compression) + le32(0) + le32(0) + le32(0)
                          + le32(bits == 8 ? colors : 0) + le32(0);
        // The palette follows the 40-byte header directly inside the same chunk, four bytes an
        // entry, with as many entries as the header's colour count says.
        if (bits == 8) {
            for (quint32 i = 0; i < colors; ++i) {
                const QRgb c = palette(int(i));
                strf += char(qBlue(c));
                strf += char(qGreen(c));
                strf += char(qRed(c));
                strf += '\0';
            }
        }
        QByteArray strl = chunk("strh", strh);
        if (withFormat)
            strl += chunk("strf", strf);
        QByteArray movi;
        for (int f = 0; f < frames; ++f)
            movi += chunk("00db", emptySecondFrame && f == 1 ? QByteArray() : frameData(f));
        if (recordList)
            movi = list("rec ", movi);
        const QByteArray body = list("hdrl", chunk("avih", avih) + list("strl", strl)) + chunk("JUNK", "pad!")
                                + list("movi", movi);
        return chunk("RIFF", "AVI " + body);
    }
};

// Compares a clip pixel by pixel with the formulas it was built from. The assertions return only
// from this function, so the caller goes on with its next case.
void expectFrames(const Avi& avi, const AviClip& clip)
{
    ASSERT_EQ(clip.frameCount(), avi.frames);
    EXPECT_EQ(clip.frameSize(), QSize(avi.width, avi.height));
    for (int f = 0; f < avi.frames; ++f) {
        // An empty second chunk must show frame 0 again, while frame 2 is still compared with its
        // own pixels.
        const int source = avi.emptySecondFrame && f == 1 ? 0 : f;
        const QImage& image = clip.frame(f);
        ASSERT_EQ(image.size(), QSize(avi.width, avi.height));
        for (int y = 0; y < avi.height; ++y) {
            for (int x = 0; x < avi.width; ++x)
                ASSERT_EQ(image.pixel(x, y) & RGB_MASK, avi.pixel(source, x, y) & RGB_MASK)
                    << "frame " << f << " at " << x << "," << y;
        }
    }
}

TEST(AviClip, ReadsEveryKindOfUncompressedFrame)
{
    struct Case {
        const char* name;
        Avi avi;
    } cases[] = {
        {"24 bits, bottom-up, rows padded", {}},
        {"24 bits, top-down", [] { Avi a; a.topDown = true; return a; }()},
        {"32 bits", [] { Avi a; a.bits = 32; a.width = 5; return a; }()},
        {"8 bits with a palette", [] { Avi a; a.bits = 8; a.width = 6; a.height = 3; a.frames = 4; return a; }()},
        {"8 bits, odd width", [] { Avi a; a.bits = 8; a.width = 5; return a; }()},
        {"frames inside a record list", [] { Avi a; a.recordList = true; return a; }()},
        {"an empty chunk repeats the frame before", [] { Avi a; a.frames = 3; a.emptySecondFrame = true; return a; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto clip = AviClip::parse(c.avi.build(), &error);
        ASSERT_TRUE(clip.has_value()) << error.toStdString();
        expectFrames(c.avi, *clip);
    }
}

TEST(AviClip, FrameTimeFromTheStreamRateElseTheMainHeader)
{
    Avi avi;
    avi.scale = 1;
    avi.rate = 20;
    // Rate over scale is 20 frames a second, so 1000000 / 20 microseconds. A rate of 0 gives no
    // duration, and the main header's 250000 is used instead.
    EXPECT_EQ(AviClip::parse(avi.build())->microsecondsPerFrame(), 50000);
    avi.rate = 0;
    EXPECT_EQ(AviClip::parse(avi.build())->microsecondsPerFrame(), 250000);
    avi.usPerFrame = 0xFFFFFFFF;   // absurd: bounded
    EXPECT_EQ(AviClip::parse(avi.build())->microsecondsPerFrame(), 10000000);
}

// Each case damages a valid file in one place or builds one with an unacceptable description;
// parsing must return nothing and fill in the error text.
TEST(AviClip, RejectsBrokenData)
{
    const QByteArray good = Avi().build();
    // Overwrites as many bytes as it is given, so later offsets and the file length stay as they
    // were.
    auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray d = good;
        d.replace(at, bytes.size(), bytes);
        return d;
    };
    // Makes the outer size agree with the shortened or lengthened data again, so the RIFF size
    // check does not hide the damage further in.
    auto withRiffSize = [](QByteArray d) {
        d.replace(4, 4, le32(quint32(d.size() - 8)));
        return d;
    };
    // Points at the list type: the list's size field lies 4 bytes before it and the first frame's
    // header 4 bytes after it. A cut at +6 therefore leaves 2 bytes of that header, and one at +20
    // leaves 8 of the frame's 24 data bytes.
    const qsizetype movi = good.indexOf("movi");
    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"eleven bytes", good.left(11)},
        {"wrong RIFF code", patched(0, "RIFX")},
        {"wrong form type", patched(8, "WAVE")},
        {"file shorter than its RIFF size", good.left(good.size() - 1)},
        {"RIFF size of 4 GiB", patched(4, le32(0xFFFFFFFF))},
        {"cut inside the frames, RIFF size fixed", withRiffSize(good.left(movi + 20))},
        {"cut inside a chunk header, RIFF size fixed", withRiffSize(good.left(movi + 6))},
        {"movie list of absurd size", patched(movi - 4, le32(0x7FFFFFF0))},
        {"width 0", [] { Avi a; a.width = 0; return a.build(); }()},
        {"width 100000", [] { Avi a; a.width = 100000; a.frames = 0; return a.build(); }()},
        {"height -2^31", patched(good.indexOf("strf") + 16, le32(0x80000000))},
        {"16 bits", [] { Avi a; a.bits = 16; return a.build(); }()},
        {"RLE8 compression", [] { Avi a; a.bits = 8; a.compression = 1; return a.build(); }()},
        {"palette of 300 colours", [] { Avi a; a.bits = 8; a.colors = 300; return a.build(); }()},
        {"frame data too short", [] { Avi a; a.cutFrameData = 1; return a.build(); }()},
        {"no stream format", [] { Avi a; a.withFormat = false; return a.build(); }()},
        {"audio stream only", [] { Avi a; a.streamType = "auds"; return a.build(); }()},
        {"no frames", [] { Avi a; a.frames = 0; return a.build(); }()},
        {"first frame empty", [] { Avi a; a.frames = 1; a.cutFrameData = a.stride() * a.height; return a.build(); }()},
        // 17 megapixels from a file of a few hundred bytes: repeated empty frames.
        {"decoded size beyond the bound", [&] {
             Avi a;
             a.width = a.height = 1024;
             a.frames = 0;
             QByteArray d = a.build();
             // One full frame of 3072 bytes a row by 1024 rows; the sixteen empty chunks after it
             // add 8 bytes each to the file but a whole megapixel each when decoded.
             QByteArray frames = chunk("00db", QByteArray(1024 * 3 * 1024, '\x11'));
             for (int i = 0; i < 16; ++i)
                 frames += chunk("00db", {});
             const qsizetype at = d.indexOf("movi");
             d.insert(at + 4, frames);
             // The list size covers its 4-byte type and the inserted frames. The RIFF size is set
             // last because it is taken from the final length.
             d.replace(at - 4, 4, le32(quint32(4 + frames.size())));
             return withRiffSize(d);
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(AviClip::parse(c.data, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(AviClip, SurvivesRandomDamageToTheRealClip)
{
    QFile file(QStringLiteral(SONVEL_SOURCE_DIR "/resources/findfile.avi"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray real = file.readAll();
    // A fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(20240607);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray d = real;
        const int damage = 1 + int(random() % 8);
        for (int i = 0; i < damage; ++i) {
            // The remainder needs a nonzero size, which is why the loop below stops once a
            // truncation at 0 has emptied the data.
            const qsizetype at = qsizetype(random() % quint32(d.size()));
            switch (random() % 3) {
            case 0: d[at] = char(random()); break;
            case 1: d.truncate(at); break;
            // Aimed at size fields, though it may land anywhere. Within the last three bytes it
            // also lengthens the data, by up to 3.
            default: d.replace(at, 4, le32(random())); break;
            }
            if (d.isEmpty())
                break;
        }
        const auto clip = AviClip::parse(d);
        if (!clip)
            continue;
        ++parsed;
        // Damaged data may still parse, but then the result has to be consistent: at least one
        // frame, and each of the announced size.
        ASSERT_GT(clip->frameCount(), 0);
        for (int f = 0; f < clip->frameCount(); ++f)
            ASSERT_EQ(clip->frame(f).size(), clip->frameSize());
    }
    // Damage to pixels alone still parses, so both outcomes were exercised.
    EXPECT_GT(parsed, 0);
}

TEST(AviClip, CommittedClipLoopsSixteenPixelFrames)
{
    QString error;
    const auto clip = AviClip::load(QStringLiteral(SONVEL_SOURCE_DIR "/resources/findfile.avi"), &error);
    ASSERT_TRUE(clip.has_value()) << error.toStdString();
    EXPECT_EQ(clip->frameSize(), QSize(16, 16));
    EXPECT_GE(clip->frameCount(), 8);
    EXPECT_EQ(clip->microsecondsPerFrame(), 100000);
    // Compares neighbours only; the step from the last frame back to the first is not checked.
    for (int f = 1; f < clip->frameCount(); ++f)
        EXPECT_NE(clip->frame(f), clip->frame(f - 1)) << "frame " << f + 1 << " repeats the one before";
    // The background colour of the first frame's corner is the key colour.
    EXPECT_EQ(clip->frame(0).pixel(0, 0) & RGB_MASK, qRgb(192, 192, 192) & RGB_MASK);
}

// Compares byte for byte, so the script has to write identical output on every run, and python3
// must be on the path.
TEST(AviClip, CommittedClipIsWhatItsScriptWrites)
{
    testing_support::TempDir dir;
    const QString out = dir.path() + QStringLiteral("/clip.avi");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(SONVEL_SOURCE_DIR "/tools/make_clip.py"), out});
    // Also false when the interpreter could not be started, so the exit code is read only after a
    // real run.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile written(out), committed(QStringLiteral(SONVEL_SOURCE_DIR "/resources/findfile.avi"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), committed.readAll()) << "run tools/make_clip.py again";
}

TEST(AviClip, LoadReportsMissingFiles)
{
    QString error;
    EXPECT_FALSE(AviClip::load(QStringLiteral("/nonexistent/clip.avi"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
