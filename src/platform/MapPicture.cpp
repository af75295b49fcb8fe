/*
 * Lets the X server paint a window by itself when it is mapped, by giving it a prepared pixmap as
 * its background. showAtMap checks the window's depth and size before it changes anything, sends
 * the pixels in bands, sets the background and leaves a BackgroundDropper on the window to undo
 * it. rgb32Depth is the gate: the pixels are sent just as QImage stores them, so the window has to
 * use that same layout.
 */
#include "platform/MapPicture.h"

#include "platform/X11.h"

#include <QEvent>
#include <QExposeEvent>
#include <QObject>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace x11 {

namespace {

// The pixmap format the server uses for `depth`: its bits per pixel, or 0.
int bitsPerPixel(const xcb_setup_t* setup, int depth)
{
    // Depth and storage size can differ: pixels of depth 24 are commonly kept in 32 bits, so the
    // size has to come from the server's own list.
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

// The visual as listed on its screen, and the depth it belongs to.
const xcb_visualtype_t* findVisual(const xcb_setup_t* setup, xcb_visualid_t id, int& depth)
{
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == id) {
                    depth = d.data->depth;
                    return v.data;
                }
            }
        }
    }
    return nullptr;
}

// Drops the window's background at its first expose: by then the server has
// mapped the window with it, and the toolkit paints every later expose itself.
class BackgroundDropper : public QObject {
public:
    // The window is the parent, so one destroyed before its first expose takes this object with
    // it.
    BackgroundDropper(QWindow* window, xcb_connection_t* connection)
        : QObject(window), m_window(window), m_connection(connection)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An expose event also arrives when a window stops being exposed; isExposed() keeps the
        // background in place then.
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            if (x11::connection() == m_connection) {
                const std::uint32_t none[] = {XCB_BACK_PIXMAP_NONE};
                xcb_change_window_attributes(m_connection, xcb_window_t(m_window->winId()), XCB_CW_BACK_PIXMAP,
                                             none);
            }
            // The filter is removed at once because deleteLater() acts only later, and another
            // expose could come in between.
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWindow* m_window;
    xcb_connection_t* m_connection;
};

} // namespace

int rgb32Depth(xcb_connection_t* connection, std::uint32_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return 0;
    const xcb_visualid_t visualId = attributes->visual;
    std::free(attributes);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    int depth = 0;
    const xcb_visualtype_t* visual = findVisual(setup, visualId, depth);
    // Each test protects the raw copy. The pixel 0xff112233 lies in little-endian memory as 33 22
    // 11 ff, which an LSB-first server with these masks reads as red 11, green 22, blue 33.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || (depth != 24 && depth != 32)
        || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff
        || bitsPerPixel(setup, depth) != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return 0;
    return depth;
}

bool showAtMap(QWindow* window, const QImage& picture)
{
    xcb_connection_t* c = connection();
    if (!c || !window || picture.isNull() || xcb_connection_has_error(c))
        return false;
    const auto win = xcb_window_t(window->winId());
    // Sent before rgb32Depth() waits for its own reply, so the two requests share the wait. The
    // reply is collected and freed even when the depth turns out to be 0.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, win);
    const int depth = rgb32Depth(c, win);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    const bool fits = geometry && geometry->width == picture.width() && geometry->height == picture.height();
    std::free(geometry);
    if (!depth || !fits)
        return false;

    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, std::uint8_t(depth), pixmap, win, std::uint16_t(width), std::uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands of rows, each well inside the core protocol's request size,
    // copied row by row so that the image's line padding never matters.
    const int rowBytes = width * 4;
    // At a width of 800, rowBytes is 3200 and a band holds 65536 / 3200 = 20 rows, so 600 rows
    // take 30 requests. A row longer than 64 KiB still goes up, one to a band.
    const int bandRows = std::max(1, (64 * 1024) / rowBytes);
    std::vector<std::uint8_t> band(std::size_t(rowBytes) * std::size_t(std::min(bandRows, height)));
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        for (int y = 0; y < rows; ++y)
            std::memcpy(band.data() + std::size_t(y) * std::size_t(rowBytes), pixels.constScanLine(top + y),
                        std::size_t(rowBytes));
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(width), std::uint16_t(rows), 0,
                      std::int16_t(top), 0, std::uint8_t(depth), std::uint32_t(rows * rowBytes), band.data());
    }
    xcb_free_gc(c, gc);
    const std::uint32_t background[] = {pixmap};
    // Nothing is flushed here: requests on one connection keep their order, so a map request sent
    // later through it finds the background set.
    xcb_change_window_attributes(c, win, XCB_CW_BACK_PIXMAP, background);
    // The window holds the pixmap for as long as it is its background.
    xcb_free_pixmap(c, pixmap);
    new BackgroundDropper(window, c);
    return true;
}

} // namespace x11
