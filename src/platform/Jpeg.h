#pragma once
// JPEG decoding with libjpeg. Errors are EJPEG exceptions with the text
// "JPEG error #%d", the number being libjpeg's message code (J_MESSAGE_CODE).
//
// Warnings do not fail a decode: libjpeg finishes a file that ends early
// (JWRN_JPEG_EOF) by filling the missing part with grey, and goes on past
// corrupt entropy data (JWRN_HIT_MARKER, JWRN_EXTRANEOUS_DATA, ...). Such a
// picture is still shown; the warnings are only counted.
#include <QByteArray>
#include <QImage>

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;      // in the file: 1 grey, 3 YCbCr/RGB, 4 CMYK/YCCK
    int bitsPerSample = 0;
    bool progressive = false;
    bool baseline = false;   // SOF0
};

struct JpegWarnings {
    int count = 0;
    int firstCode = -1;      // message code of the first warning, -1 if none
};

// Reads the header up to the first scan. Throws EJPEG when it cannot be read.
JpegInfo readJpegHeader(const QByteArray& data);

// Decodes the whole picture at full size into a true-colour image
// (QImage::Format_RGB32). Throws EJPEG on the decoder's first error.
QImage decodeJpeg(const QByteArray& data, JpegWarnings* warnings = nullptr);

// The text of a decoder failure.
QString jpegErrorText(int messageCode);
