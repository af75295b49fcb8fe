/*
 * Turns the bytes of an AVI file into a list of decoded images and a time per frame. load() reads
 * the file and hands it to parse(), which runs an AviParser over it once. The parser walks the
 * nested chunks in file order: the header lists fix the video stream, its size, row stride and
 * palette, and the movie chunks are then decoded with these. Headers must therefore precede the
 * frames. A failure at any depth is thrown as Failure and becomes an empty optional in parse().
 */
#include "platform/AviClip.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Decoded frames of one clip may hold at most this many pixels in all, so a
// small file cannot ask for a huge amount of memory.
constexpr qint64 MaxTotalPixels = 16 * 1024 * 1024;

struct Chunk {
    QByteArray id;
    qsizetype body = 0;   // offset of the chunk's data
    qsizetype size = 0;   // size of the data, without the pad byte
};

// Reads a little-endian value byte by byte, so neither alignment nor the machine's byte order
// matters. The caller must have checked that four bytes exist at the offset.
quint32 u32(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

struct Failure {
    QString reason;
};

} // namespace

// Walks the chunk tree; throws Failure internally, which parse() turns into
// an empty result.
class AviParser {
public:
    // Keeps a reference, not a copy, so the data must outlive the parser.
    explicit AviParser(const QByteArray& data) : d(data) {}

    AviClip run()
    {
        if (d.size() < 12 || std::memcmp(d.constData(), "RIFF", 4) != 0
            || std::memcmp(d.constData() + 8, "AVI ", 4) != 0)
            fail(QStringLiteral("not a RIFF AVI file"));
        // The stated size counts from byte 8. In a file of 1000 bytes it may be at most 992; bytes
        // after the stated end are ignored.
        const qint64 riffSize = u32(d, 4);
        if (riffSize < 4 || riffSize > d.size() - 8)
            fail(QStringLiteral("truncated RIFF chunk"));
        walk(12, 8 + riffSize, Level::Top);
        if (!m_haveHeader)
            fail(QStringLiteral("no main header"));
        if (m_videoStream < 0)
            fail(QStringLiteral("no video stream"));
        if (m_clip.m_frames.empty())
            fail(QStringLiteral("no frames"));
        m_clip.m_size = QSize(m_width, m_height);
        m_clip.m_usPerFrame = frameTime();
        // Moves the clip out, so a parser can run only once.
        return std::move(m_clip);
    }

private:
    enum class Level { Top, Header, Stream, Movie };

    [[noreturn]] static void fail(const QString& reason) { throw Failure{reason}; }

    // Reads the chunk at `at` and moves `at` to the one after it. On return the chunk's data lies
    // wholly before `end`, which the fixed-offset reads elsewhere rely on together with their own
    // minimum sizes.
    Chunk next(qsizetype& at, qsizetype end) const
    {
        if (end - at < 8)
            fail(QStringLiteral("truncated chunk header"));
        Chunk c{d.mid(at, 4), at + 8, qsizetype(u32(d, at + 4))};
        if (c.size > end - c.body)
            fail(QStringLiteral("truncated chunk"));
        // Chunks start on even offsets: one at 100 with 5 data bytes has its body at 108 and its
        // successor at 114. With the last pad byte missing, `at` ends one past `end`; the callers'
        // signed subtraction then stops their loops.
        at = c.body + c.size + (c.size & 1);
        return c;
    }

    // Lists and chunks that do not belong to the current level are skipped, because next() has
    // already stepped over them.
    void walk(qsizetype at, qsizetype end, Level level)
    {
        // A pad byte may be missing after the last chunk of a list.
        while (end - at >= 8) {
            const Chunk c = next(at, end);
            if (c.id == "LIST") {
                if (c.size < 4)
                    fail(QStringLiteral("truncated list"));
                const QByteArray type = d.mid(c.body, 4);
                const qsizetype inner = c.body + 4, innerEnd = c.body + c.size;
                if (level == Level::Top && type == "hdrl")
                    walk(inner, innerEnd, Level::Header);
                else if (level == Level::Header && type == "strl")
                    stream(inner, innerEnd);
                else if ((level == Level::Top && type == "movi") || (level == Level::Movie && type == "rec "))
                    walk(inner, innerEnd, Level::Movie);
            } else if (level == Level::Header && c.id == "avih") {
                mainHeader(c);
            } else if (level == Level::Movie) {
                movieChunk(c);
            }
        }
    }

    void mainHeader(const Chunk& c)
    {
        if (c.size < 40)
            fail(QStringLiteral("short main header"));
        m_headerUsPerFrame = u32(d, c.body);
        m_haveHeader = true;
    }

    void stream(qsizetype at, qsizetype end)
    {
        // Every stream list takes a number, whatever its kind, because movie chunks name their
        // stream by its position among all of them.
        const int index = m_streams++;
        bool video = false;
        while (end - at >= 8) {
            const Chunk c = next(at, end);
            if (c.id == "strh") {
                if (c.size < 48)
                    fail(QStringLiteral("short stream header"));
                // The format chunk is interpreted by the kind set here, so it counts only when it
                // comes after the stream header.
                video = d.mid(c.body, 4) == "vids";
                if (video && m_videoStream < 0) {
                    m_scale = u32(d, c.body + 20);
                    m_rate = u32(d, c.body + 24);
                }
            } else if (c.id == "strf" && video && m_videoStream < 0) {
                format(c);
                // Set only after format() succeeds. From then on later video streams are ignored
                // and keep neither their rate nor their format.
                m_videoStream = index;
            }
        }
        if (video && m_videoStream < 0)
            fail(QStringLiteral("video stream without format"));
    }

    void format(const Chunk& c)
    {
        if (c.size < 40)
            fail(QStringLiteral("short bitmap header"));
        const qint64 headerSize = u32(d, c.body);
        const qint32 width = qint32(u32(d, c.body + 4));
        const qint32 height = qint32(u32(d, c.body + 8));
        m_bits = u16(d, c.body + 14);
        const quint32 compression = u32(d, c.body + 16);
        const quint32 colorsUsed = u32(d, c.body + 32);
        if (compression != 0)   // BI_RGB
            fail(QStringLiteral("compressed frames are not supported"));
        if (m_bits != 8 && m_bits != 24 && m_bits != 32)
            fail(QStringLiteral("unsupported bit depth %1").arg(m_bits));
        // This value has no positive counterpart in 32 bits, so std::abs below would overflow on
        // it.
        if (height == std::numeric_limits<qint32>::min())
            fail(QStringLiteral("frame size out of range"));
        // A negative height means that the rows are stored from the top down; its magnitude is the
        // real height.
        m_topDown = height < 0;
        m_width = width;
        m_height = std::abs(height);
        if (m_width < 1 || m_height < 1 || m_width > AviClip::MaxSide || m_height > AviClip::MaxSide)
            fail(QStringLiteral("frame size out of range"));
        // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 +
        // 31) / 32 = 4 words, so 16 bytes for 15 of pixels.
        m_stride = ((qsizetype(m_width) * m_bits + 31) / 32) * 4;
        if (m_bits == 8) {
            // A colour count of 0 stands for the full 256 entries. The palette follows the header
            // at the header's own stated size, which may exceed 40.
            const qint64 count = colorsUsed ? colorsUsed : 256;
            if (count > 256 || headerSize < 40 || headerSize > c.size || count * 4 > c.size - headerSize)
                fail(QStringLiteral("bad palette"));
            // All 256 entries exist even when the file gives fewer, so decode() can index with any
            // byte; the unlisted colours are black.
            m_palette.assign(256, qRgb(0, 0, 0));
            for (qint64 i = 0; i < count; ++i) {
                const qsizetype p = c.body + qsizetype(headerSize + i * 4);
                m_palette[size_t(i)] = qRgb(uchar(d[p + 2]), uchar(d[p + 1]), uchar(d[p]));
            }
        }
    }

    void movieChunk(const Chunk& c)
    {
        if (m_videoStream < 0 || c.id.size() != 4 || (c.id.mid(2) != "db" && c.id.mid(2) != "dc"))
            return;
        bool ok = false;
        // The first two characters are the stream number in decimal: "01db" belongs to stream 1.
        if (c.id.left(2).toInt(&ok) != m_videoStream || !ok)
            return;
        if (qsizetype(m_clip.m_frames.size()) >= AviClip::MaxFrames)
            fail(QStringLiteral("too many frames"));
        // Counted before decoding, and for repeated frames too. At 320 by 240 a frame is 76800
        // pixels, so the limit of 16777216 admits 218 frames.
        m_totalPixels += qint64(m_width) * m_height;
        if (m_totalPixels > MaxTotalPixels)
            fail(QStringLiteral("clip too large"));
        if (c.size == 0) {
            // An empty chunk repeats the frame before it.
            if (m_clip.m_frames.empty())
                fail(QStringLiteral("empty first frame"));
            // QImage shares its pixels between copies, so a repeat costs little memory.
            m_clip.m_frames.push_back(m_clip.m_frames.back());
            return;
        }
        // Guarantees that decode() stays inside the chunk; surplus bytes are ignored.
        if (c.size < m_stride * m_height)
            fail(QStringLiteral("frame data too short"));
        m_clip.m_frames.push_back(decode(c.body));
    }

    QImage decode(qsizetype at) const
    {
        QImage image(m_width, m_height, QImage::Format_RGB32);
        const auto* src = reinterpret_cast<const uchar*>(d.constData() + at);
        for (int y = 0; y < m_height; ++y) {
            // Bottom-up data holds the last row first: with a height of 3, output row 0 comes from
            // stored row 2.
            const uchar* row = src + m_stride * (m_topDown ? y : m_height - 1 - y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < m_width; ++x) {
                if (m_bits == 8) {
                    out[x] = m_palette[row[x]];
                } else {
                    // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is not
                    // used.
                    const uchar* px = row + x * (m_bits / 8);
                    out[x] = qRgb(px[2], px[1], px[0]);
                }
            }
        }
        return image;
    }

    // The rate is a fraction: scale 1 and rate 15 give 1000000 / 15 = 66666 microseconds. If
    // either is 0, or the quotient rounds to 0, the main header's value is used, and failing that
    // a tenth of a second. The result is held between a millisecond and ten seconds.
    qint64 frameTime() const
    {
        qint64 us = 0;
        if (m_rate > 0 && m_scale > 0)
            us = qint64(m_scale) * 1000000 / m_rate;
        if (us <= 0)
            us = m_headerUsPerFrame;
        if (us <= 0)
            us = 100000;
        return std::clamp<qint64>(us, 1000, 10000000);
    }

    const QByteArray& d;
    AviClip m_clip;
    bool m_haveHeader = false;
    qint64 m_headerUsPerFrame = 0;
    int m_streams = 0;
    int m_videoStream = -1;
    quint32 m_scale = 0, m_rate = 0;
    int m_width = 0, m_height = 0, m_bits = 0;
    bool m_topDown = false;
    qsizetype m_stride = 0;
    std::vector<QRgb> m_palette;
    qint64 m_totalPixels = 0;
};

std::optional<AviClip> AviClip::parse(const QByteArray& data, QString* error)
{
    try {
        return AviParser(data).run();
    } catch (const Failure& f) {
        if (error)
            *error = f.reason;
        return std::nullopt;
    }
}

std::optional<AviClip> AviClip::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // Checked before readAll(), so an oversized file is refused without being loaded.
    if (file.size() > MaxFileBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}
