/*
 * Paints one player button out of plain pixel fills. paintMPButton lays down the black frame and
 * the bevelled face, then passes the picture's top-left corner to drawGlyph, which builds a mask
 * with shape and asks edge which of its cells lie on the rim. The look decides how rim and inside
 * are coloured, and the dotted rectangle comes last, over everything else. Nothing is kept between
 * calls.
 */
#include "controls/MPButtonPainter.h"

#include "controls/SystemColors.h"

#include <QPainter>

#include <array>

namespace {

constexpr int G = 11;   // pictures are drawn in an 11 × 11 cell
using Mask = std::array<std::array<bool, G>, G>;

// Cells are stored row first, m[y][x]; edge and drawGlyph index them in the same order.
Mask shape(TMPBtnType kind)
{
    Mask m{};
    for (int y = 0; y < G; ++y) {
        for (int x = 0; x < G; ++x) {
            bool on = false;
            switch (kind) {
            case TMPBtnType::btPlay:     // right-pointing triangle
                // The distance to the nearer of the top and bottom rows limits the width: row 0
                // sets only x = 3, row 5 sets x = 3 to 8, row 10 again only x = 3.
                on = x >= 3 && x - 3 <= std::min(y, G - 1 - y);
                break;
            case TMPBtnType::btPause:    // two upright bars
                on = y >= 1 && y <= 9 && ((x >= 2 && x <= 4) || (x >= 6 && x <= 8));
                break;
            case TMPBtnType::btStop:     // a square
                on = x >= 1 && x <= 9 && y >= 1 && y <= 9;
                break;
            default:                     // the hidden kinds: a small dot
                on = x >= 4 && x <= 6 && y >= 4 && y <= 6;
                break;
            }
            m[y][x] = on;
        }
    }
    return m;
}

// A cell is on the rim when one of its four direct neighbours is unset or off the grid; diagonals
// do not count. The bounds are tested before the mask is read, so x - 1 = -1 never becomes an
// index.
bool edge(const Mask& m, int x, int y)
{
    auto inside = [&](int xx, int yy) { return xx >= 0 && yy >= 0 && xx < G && yy < G && m[yy][xx]; };
    return !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
}

void drawGlyph(QPainter& p, QPoint at, TMPBtnType kind, TGlyphLook look)
{
    const Mask m = shape(kind);
    auto each = [&](auto&& body) {
        for (int y = 0; y < G; ++y)
            for (int x = 0; x < G; ++x)
                if (m[y][x])
                    body(x, y, edge(m, x, y));
    };
    auto dot = [&](int x, int y, const QColor& c) { p.fillRect(at.x() + x, at.y() + y, 1, 1, c); };
    switch (look) {
    case TGlyphLook::Colored:
        // A pause bar is three cells wide, so its yellow core is the single column x = 3 or x = 7,
        // rows 2 to 8.
        each([&](int x, int y, bool rim) { dot(x, y, rim ? clBlack : glyphColor(kind)); });
        break;
    case TGlyphLook::Black:
        each([&](int x, int y, bool) { dot(x, y, clBlack); });
        break;
    case TGlyphLook::Outline:
        // Etched: a white copy of the rim one pixel down and right, the grey rim over it.
        each([&](int x, int y, bool rim) { if (rim) dot(x + 1, y + 1, clWhite); });
        each([&](int x, int y, bool rim) { if (rim) dot(x, y, QColor(128, 128, 128)); });
        break;
    }
}

void dottedRect(QPainter& p, const QRect& r)
{
    auto dot = [&](int x, int y) {
        // The parity of the absolute position picks the pixels, so the corners, visited by both
        // loops, get the same answer twice.
        if (((x + y) & 1) == 0)
            p.fillRect(x, y, 1, 1, clBlack);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        dot(x, r.bottom());
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        dot(r.left(), y);
        dot(r.right(), y);
    }
}

} // namespace

QColor glyphColor(TMPBtnType kind)
{
    switch (kind) {
    case TMPBtnType::btPlay:
        return QColor(0, 160, 0);
    case TMPBtnType::btPause:
        return clYellow;
    case TMPBtnType::btStop:
        return clRed;
    default:
        return clBlack;
    }
}

void paintMPButton(QPainter& p, const QRect& frame, TMPBtnType kind, TGlyphLook look, bool down, bool focused)
{
    const QColor light = clWhite;
    const QColor shadow(128, 128, 128);
    p.setPen(Qt::NoPen);
    // Black edges.
    p.fillRect(frame.left(), frame.top(), frame.width(), 1, clBlack);
    // bottom() and right() are the last row and column inside the rectangle: with top 0 and height
    // 20 this fills row 19.
    p.fillRect(frame.left(), frame.bottom(), frame.width(), 1, clBlack);
    p.fillRect(frame.left(), frame.top(), 1, frame.height(), clBlack);
    p.fillRect(frame.right(), frame.top(), 1, frame.height(), clBlack);

    const QRect face = frame.adjusted(1, 1, -1, -1);
    // A frame no more than 2 pixels wide or high is all edge and gets no face or picture.
    if (face.isEmpty())
        return;
    p.fillRect(face, clSilver);
    // A pressed face has shadow at the top and left only. On a raised one the shadow is filled
    // after the light and so takes the two corners they share.
    if (down) {
        p.fillRect(face.left(), face.top(), face.width(), 1, shadow);
        p.fillRect(face.left(), face.top(), 1, face.height(), shadow);
    } else {
        p.fillRect(face.left(), face.top(), face.width(), 1, light);
        p.fillRect(face.left(), face.top(), 1, face.height(), light);
        p.fillRect(face.left(), face.bottom(), face.width(), 1, shadow);
        p.fillRect(face.right(), face.top(), 1, face.height(), shadow);
    }
    const int shift = down ? 1 : 0;
    // Integer division puts the odd pixel on the right and bottom: a face 20 wide leaves 9, so 4
    // to the left and 5 to the right.
    const QPoint at(face.left() + (face.width() - G) / 2 + shift, face.top() + (face.height() - G) / 2 + shift);
    drawGlyph(p, at, kind, look);
    if (focused)
        dottedRect(p, face.adjusted(2, 2, -2, -2));
}
