#pragma once
// Shows one of a few small, prepared pictures in a native window with a single
// request to the display server, where a toolkit repaint would redraw the area
// into the window's backing store, wait for the server and flush it.
//
// Only on X11: the pictures are kept as server-side pixmaps of the window's
// depth and copied into the window. create() gives nothing on any other
// platform (offscreen, Wayland), and the caller repaints as usual there.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

class FramePresenter {
public:
    // Nothing unless the application talks to an X server.
    static std::unique_ptr<FramePresenter> create();
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Puts the pictures (all of one size, opaque) on the server for `window`;
    // false when that window's pixel format is not one this class writes, a
    // picture is larger than kMaxFrameBytes (each goes up in one request) or
    // all are larger than kMaxBytes, and nothing is loaded.
    static constexpr qsizetype kMaxFrameBytes = 64 * 1024;
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    bool load(WId window, const std::vector<QImage>& frames);
    void unload();
    bool isLoadedFor(WId window) const { return !m_pixmaps.empty() && window == m_window; }

    // Copies picture `index` into the window with its top-left corner at `at`
    // (native pixels). The server clips it to the window's visible parts.
    void present(int index, QPoint at);

private:
    FramePresenter() = default;

    xcb_connection_t* m_connection = nullptr;
    WId m_window = 0;
    std::uint32_t m_gc = 0;
    std::vector<std::uint32_t> m_pixmaps;
    QSize m_size;
};
