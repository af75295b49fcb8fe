#include "controls/Cursors.h"

#include <QBitmap>
#include <QHash>

namespace {

// The drawn cursors as 32 x 32 two-colour images: 'X' black, '.' white,
// ' ' (and everything past a row's end) transparent.

// The hand pointer; hot spot at the tip of the index finger (7, 1).
const char* const kHandPoint[] = {
    "",
    "      XX",
    "     X..X",
    "     X..X",
    "     X..X",
    "     X..X",
    "     X..XXX",
    "     X..X..XXX",
    "     X..X..X..XX",
    "  XX X..X..X..X.X",
    " X..XX..X..X..X.X",
    " X...X........X.X",
    "  X..X..........X",
    "  X.............X",
    "   X............X",
    "   X...........X",
    "    X..........X",
    "    X.........X",
    "     X........X",
    "     X........X",
    "     XXXXXXXXXX",
};

// The drag cursor: an arrow with a document below it; hot spot at the tip (0, 0).
const char* const kDrag[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
    "",
    "      XXXXXXXX",
    "      X......XX",
    "      X......X.X",
    "      X......XXXX",
    "      X.........X",
    "      X.XXXXXXX.X",
    "      X.........X",
    "      X.XXXXXXX.X",
    "      X.........X",
    "      X.XXXXX...X",
    "      X.........X",
    "      XXXXXXXXXXX",
};

// The vertical split: two bars with arrows up and down; hot spot (14, 12)
// in the gap between the bars.
const char* const kVSplit[] = {
    "              .",
    "             .X.",
    "            .XXX.",
    "           .XXXXX.",
    "          .XXXXXXX.",
    "         .XXXXXXXXX.",
    "          ...XXX...",
    "            .XXX.",
    "  ...........XXX...........",
    " .XXXXXXXXXXXXXXXXXXXXXXXXX.",
    " .XXXXXXXXXXXXXXXXXXXXXXXXX.",
    "  .........................",
    "",
    "  .........................",
    " .XXXXXXXXXXXXXXXXXXXXXXXXX.",
    " .XXXXXXXXXXXXXXXXXXXXXXXXX.",
    "  ...........XXX...........",
    "            .XXX.",
    "          ...XXX...",
    "         .XXXXXXXXX.",
    "          .XXXXXXX.",
    "           .XXXXX.",
    "            .XXX.",
    "             .X.",
    "              .",
};

constexpr int kSize = 32;

template <size_t Rows>
QCursor drawn(const char* const (&art)[Rows], int hotX, int hotY)
{
    static_assert(Rows <= kSize);
    // XBM layout: rows of 4 bytes, least significant bit leftmost; a set bit
    // is colour1 (black) in the image and opaque in the mask.
    uchar image[kSize * kSize / 8] = {};
    uchar mask[kSize * kSize / 8] = {};
    for (size_t y = 0; y < Rows; ++y) {
        for (int x = 0; x < kSize && art[y][x]; ++x) {
            const char c = art[y][x];
            const size_t byte = y * (kSize / 8) + size_t(x / 8);
            const uchar bit = uchar(1u << (x % 8));
            if (c == 'X' || c == '.')
                mask[byte] |= bit;
            if (c == 'X')
                image[byte] |= bit;
        }
    }
    return QCursor(QBitmap::fromData(QSize(kSize, kSize), image, QImage::Format_MonoLSB),
                   QBitmap::fromData(QSize(kSize, kSize), mask, QImage::Format_MonoLSB), hotX, hotY);
}

QHash<QString, QCursor> makeCursors()
{
    QHash<QString, QCursor> cursors;
    cursors.insert(QStringLiteral("crHandPoint"), drawn(kHandPoint, 7, 1));
    cursors.insert(QStringLiteral("crDrag"), drawn(kDrag, 0, 0));
    cursors.insert(QStringLiteral("crVSplit"), drawn(kVSplit, 14, 12));
    cursors.insert(QStringLiteral("crArrow"), QCursor(Qt::ArrowCursor));
    cursors.insert(QStringLiteral("crIBeam"), QCursor(Qt::IBeamCursor));
    cursors.insert(QStringLiteral("crNoDrop"), QCursor(Qt::ForbiddenCursor));
    return cursors;
}

} // namespace

QCursor stockCursor(const QString& name)
{
    // Built once, on first use (a cursor needs the application object).
    static const QHash<QString, QCursor> cursors = makeCursors();
    return cursors.value(name, QCursor(Qt::ArrowCursor));
}
