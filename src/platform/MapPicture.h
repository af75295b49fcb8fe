#pragma once
// The picture an X server shows when it maps a window, before the program's
// first paint of it arrives. The toolkit's windows have no background, so the
// server shows whatever lay under the window (black on a bare server, an
// undefined picture under a compositor) from the map until the toolkit has
// answered the window's first expose; a window painted beforehand and given
// that picture as its background is whole from the first moment instead.
#include <QImage>

#include <cstdint>

class QWindow;
struct xcb_connection_t;

namespace x11 {

// The depth of `window` when its pixels are laid out as QImage's RGB32
// (little-endian 32-bit pixels, 8 bits of red, green and blue, a TrueColor
// visual), else 0. One round trip.
int rgb32Depth(xcb_connection_t* connection, std::uint32_t window);

// Makes `picture`, the window as it will be painted, in native pixels, the
// background of `window`, which has a native window that is not mapped; at the
// window's first expose after that the background goes back to none, as the
// toolkit keeps it, so that later exposes show nothing stale. False, and
// nothing changed, when the program does not run on X, the picture's size is
// not the window's or the window's pixels are not RGB32.
bool showAtMap(QWindow* window, const QImage& picture);

} // namespace x11
