#include "platform/Jpeg.h"

#include "platform/Exceptions.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Pictures larger than this are refused before any pixel memory is taken;
// a forged header could otherwise ask for many gigabytes.
constexpr quint64 kMaxPixels = 64ull * 1024 * 1024;
// libjpeg's own working memory (coefficient buffers of progressive files).
constexpr long kMaxDecoderMemory = 512l * 1024 * 1024;

constexpr int kNoError = -1;

// libjpeg reports errors through error_exit, which must not return; the
// default one calls exit(). Ours jumps back to the phase that was running.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = kNoError;
    JpegWarnings warnings;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->code = err->pub.msg_code;
    std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0)
        return;   // trace messages
    if (err->warnings.count++ == 0)
        err->warnings.firstCode = err->pub.msg_code;
    ++err->pub.num_warnings;
}

void outputMessage(j_common_ptr) {}   // the program writes no log

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;

    Decoder()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        jpeg_std_error(&err.pub);
        err.pub.error_exit = errorExit;
        err.pub.emit_message = emitMessage;
        err.pub.output_message = outputMessage;
        cinfo.err = &err.pub;
    }
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

// The phases below are the only places that call into libjpeg. Each arms
// its own jump target and holds nothing that needs a destructor, so a
// longjmp out of libjpeg skips no C++ cleanup.

int openAndReadHeader(Decoder& d, const QByteArray& data)
{
    if (setjmp(d.err.jump))
        return d.err.code;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    return kNoError;
}

bool isCmyk(const jpeg_decompress_struct& cinfo)
{
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

int startDecompress(Decoder& d)
{
    if (setjmp(d.err.jump))
        return d.err.code;
    if (isCmyk(d.cinfo))
        d.cinfo.out_color_space = JCS_CMYK;
    else
        d.cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_calc_output_dimensions(&d.cinfo);
    if (quint64(d.cinfo.output_width) * d.cinfo.output_height > kMaxPixels)
        ERREXIT1(&d.cinfo, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
    jpeg_start_decompress(&d.cinfo);
    return kNoError;
}

// Reads every scanline into rows[]; a CMYK picture goes through cmykRow.
int readScanlines(Decoder& d, uchar* const* rows, unsigned char* cmykRow)
{
    if (setjmp(d.err.jump))
        return d.err.code;
    const bool inverted = d.cinfo.saw_Adobe_marker;   // Adobe writes CMYK inverted
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION y = d.cinfo.output_scanline;
        JSAMPROW row = cmykRow ? cmykRow : rows[y];
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1)
            break;
        if (!cmykRow)
            continue;
        QRgb* out = reinterpret_cast<QRgb*>(rows[y]);
        for (JDIMENSION x = 0; x < d.cinfo.output_width; ++x) {
            int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], yy = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    return kNoError;
}

[[noreturn]] void fail(int code)
{
    throw EJPEG(jpegErrorText(code));
}

// The SOF marker that starts the frame, found by walking the marker
// segments (libjpeg 6.2 does not tell baseline from extended sequential).
int frameMarker(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return -1;
        const int marker = p[i + 1];
        if (marker == 0xFF) {   // fill byte
            ++i;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (marker == 0xDA || marker == 0xD9)
            return -1;
        i += 2 + ((p[i + 2] << 8) | p[i + 3]);
    }
    return -1;
}

} // namespace

QString jpegErrorText(int messageCode)
{
    return QStringLiteral("JPEG error #%1").arg(messageCode);
}

JpegInfo readJpegHeader(const QByteArray& data)
{
    Decoder d;
    if (const int code = openAndReadHeader(d, data); code != kNoError)
        fail(code);
    JpegInfo info;
    info.width = int(d.cinfo.image_width);
    info.height = int(d.cinfo.image_height);
    info.components = d.cinfo.num_components;
    info.bitsPerSample = d.cinfo.data_precision;
    info.progressive = d.cinfo.progressive_mode;
    info.baseline = frameMarker(data) == 0xC0;
    return info;
}

QImage decodeJpeg(const QByteArray& data, JpegWarnings* warnings)
{
    Decoder d;
    if (const int code = openAndReadHeader(d, data); code != kNoError)
        fail(code);
    if (const int code = startDecompress(d); code != kNoError)
        fail(code);

    QImage image(int(d.cinfo.output_width), int(d.cinfo.output_height), QImage::Format_RGB32);
    if (image.isNull())
        fail(JERR_OUT_OF_MEMORY);
    std::vector<uchar*> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);
    std::vector<unsigned char> cmyk(isCmyk(d.cinfo) ? size_t(image.width()) * 4 : 0);
    if (const int code = readScanlines(d, rows.data(), cmyk.empty() ? nullptr : cmyk.data()); code != kNoError)
        fail(code);
    if (warnings)
        *warnings = d.err.warnings;
    return image;
}
