#pragma once
// The committed pictures and broken variants of them, made by editing the
// marker segments of a real file.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace testing_support {

inline QByteArray readResourceFile(const QString& relative)
{
    QFile f(QStringLiteral(SONVEL_SOURCE_DIR "/resources/") + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Offsets of every marker `code` (the byte after 0xFF). Entropy-coded data
// never holds 0xFF followed by a marker code other than 0x00 or RSTn, so a
// plain scan finds the later scans' headers of a progressive file too.
inline QList<qsizetype> markerOffsets(const QByteArray& data, uchar code)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i + 1 < data.size(); ++i)
        if (uchar(data[i]) == 0xFF && uchar(data[i + 1]) == code)
            found << i;
    return found;
}

// The first scan header's table selectors point at Huffman tables 3, which
// the file never defines: the header reads, the decoder fails.
inline QByteArray withUndefinedHuffmanTable(QByteArray data)
{
    const qsizetype sos = markerOffsets(data, 0xDA).value(0, -1);
    if (sos < 0)
        return {};
    const int components = uchar(data[sos + 4]);
    for (int c = 0; c < components; ++c)
        data[sos + 5 + 2 * c + 1] = char(0x33);
    return data;
}

// The second scan of a progressive file asks for an impossible spectral
// range (Ss > Se).
inline QByteArray withBadProgression(QByteArray data)
{
    const qsizetype sos = markerOffsets(data, 0xDA).value(1, -1);
    if (sos < 0)
        return {};
    const int components = uchar(data[sos + 4]);
    const qsizetype ss = sos + 5 + 2 * components;
    data[ss] = char(40);
    data[ss + 1] = char(10);
    return data;
}

// The frame header claims a size of width x height.
inline QByteArray withFrameSize(QByteArray data, int width, int height)
{
    for (uchar sof : {uchar(0xC0), uchar(0xC2)}) {
        const qsizetype at = markerOffsets(data, sof).value(0, -1);
        if (at < 0)
            continue;
        data[at + 5] = char(height >> 8);
        data[at + 6] = char(height & 0xFF);
        data[at + 7] = char(width >> 8);
        data[at + 8] = char(width & 0xFF);
        return data;
    }
    return {};
}

} // namespace testing_support
