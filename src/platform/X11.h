#pragma once
// The toolkit's own connection to the X server, for what the toolkit does not
// do itself, and what the window manager says about a window's frame.
#include <QMargins>

#include <chrono>
#include <optional>

#include <xcb/xcb.h>

class QWindow;

namespace x11 {

// nullptr when the program does not run on X.
xcb_connection_t* connection();

// The frame the window manager will put around `window`, a top-level window
// that has a native window and is not mapped yet: asked for with
// _NET_REQUEST_FRAME_EXTENTS, for managers that offer it, and waited for up to
// `limit`. Nothing without such a manager or an answer.
std::optional<QMargins> requestFrameExtents(QWindow* window, std::chrono::milliseconds limit);

// Keeps `window`, a top-level window that has a native window and is not
// mapped, out of the task bar and the pager (_NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER), adding to the states already asked for. The
// manager drops the states when the window is unmapped: call it before each
// showing. Nothing off X.
void skipTaskbarAndPager(QWindow* window);

} // namespace x11
