/*
 * Keeps a clip's pictures as pixmaps in the X server and shows one by having the server copy it
 * into a window, so that no pixels travel when a frame is shown. Loading uploads all the frames
 * over the application's shared xcb connection and remembers their window and size; presenting
 * then needs only an index and a position. Each load first drops the previous set, and until one
 * succeeds presenting does nothing.
 */
#include "platform/FramePresenter.h"

#include "platform/MapPicture.h"
#include "platform/X11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

std::unique_ptr<FramePresenter> FramePresenter::create()
{
    xcb_connection_t* connection = x11::connection();
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    std::unique_ptr<FramePresenter> presenter(new FramePresenter);
    presenter->m_connection = connection;
    return presenter;
}

FramePresenter::~FramePresenter()
{
    // At exit the connection may be gone already; the server frees what a
    // closed connection held.
    if (x11::connection() == m_connection)
        unload();
}

void FramePresenter::unload()
{
    for (std::uint32_t pixmap : m_pixmaps)
        xcb_free_pixmap(m_connection, pixmap);
    m_pixmaps.clear();
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    // Zero marks "no context", so a repeated unload frees nothing twice and the next load makes a
    // new one.
    m_gc = 0;
    m_window = 0;
    m_size = {};
}

bool FramePresenter::load(WId window, const std::vector<QImage>& frames)
{
    // Released before any check, so a refused load leaves nothing to present, not the old clip.
    unload();
    if (frames.empty() || !window)
        return false;
    const QSize size = frames.front().size();
    // The null test matters for the first frame, whose size always equals itself.
    for (const QImage& f : frames)
        if (f.size() != size || f.isNull())
            return false;
    // Widened before multiplying, so large sides don't overflow int; 320 by 240 gives 307200 bytes
    // a frame.
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 4;
    if (frameBytes > kMaxFrameBytes || frameBytes * qsizetype(frames.size()) > kMaxBytes)
        return false;

    // One round trip, once per window: its visual says how pixels are laid out.
    const auto win = xcb_window_t(window);
    const int depth = x11::rgb32Depth(m_connection, win);
    if (!depth)
        return false;

    m_window = window;
    m_size = size;
    for (const QImage& f : frames) {
        const QImage pixels = f.convertToFormat(QImage::Format_RGB32);
        const std::uint32_t pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, std::uint8_t(depth), pixmap, win, std::uint16_t(size.width()),
                          std::uint16_t(size.height()));
        // One context serves every pixmap and the window, since X requires them to share its depth
        // and root.
        if (!m_gc) {
            m_gc = xcb_generate_id(m_connection);
            // No exposure events: the pictures are whole, nothing is ever missing.
            const std::uint32_t values[] = {0};
            xcb_create_gc(m_connection, m_gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, values);
        }
        // Row by row, so that the image's own line padding never matters.
        const int rowBytes = size.width() * 4;
        std::vector<std::uint8_t> data(std::size_t(rowBytes) * std::size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(data.data() + std::size_t(y) * std::size_t(rowBytes), pixels.constScanLine(y), std::size_t(rowBytes));
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc, std::uint16_t(size.width()),
                      std::uint16_t(size.height()), 0, 0, 0, std::uint8_t(depth), std::uint32_t(data.size()), data.data());
        m_pixmaps.push_back(pixmap);
    }
    xcb_flush(m_connection);
    return true;
}

void FramePresenter::present(int index, QPoint at)
{
    // Also covers the unloaded state: with no pixmaps every index is out of range, so the window
    // and context are set beyond here.
    if (index < 0 || std::size_t(index) >= m_pixmaps.size())
        return;
    xcb_copy_area(m_connection, m_pixmaps[std::size_t(index)], xcb_drawable_t(m_window), m_gc, 0, 0,
                  std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(m_size.width()),
                  std::uint16_t(m_size.height()));
    // xcb only queues the copy; without the flush the frame could appear late.
    xcb_flush(m_connection);
}
