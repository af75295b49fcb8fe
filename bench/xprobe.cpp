// X side of the benchmarks.
//
//   xprobe startup [--name NAME] COMMAND [ARGS...]
//     Runs COMMAND and prints the milliseconds from its start to the first
//     drawing into a mapped top-level window of the display (XDamage), then
//     ends it. Without a window manager the program's windows are children of
//     the root window, so that is where they are looked for. With --name only
//     a window whose _NET_WM_NAME (or, without one, WM_NAME) is NAME counts;
//     the name is read once when the window is mapped (programs name their
//     windows before mapping them), or at its first drawing if that comes
//     first. Fails when no such window is painted within 30 s.
//   xprobe firstframe [--name NAME] COMMAND [ARGS...]
//     Runs COMMAND and checks every picture of its top-level window (the one
//     named NAME, with --name) from the moment it is mapped to its first
//     complete paint. The probe stands in for the window manager
//     (SubstructureRedirect), so the window is mapped by the probe itself:
//     with the server grabbed it maps the window and reads its picture before
//     any request of the program can run, which is exactly what the server
//     shows at the map. After that it reads the picture again at every
//     drawing the server reports (XDamage, raw rectangles), as soon as the
//     report arrives (later drawings may already have been made by then).
//     The reference: 120 pictures read every 25 ms once the window has been
//     up for 1.5 s, and 40 more after the probe has taken the focus away from
//     it (its first pictures are of a window without the focus); a pixel of an early picture is right when it has the
//     value of that pixel in one of the reference pictures (an animation
//     changes some of them by itself). Prints one JSON line: the number of
//     pictures checked (all read before the reference), the wrong pixels of
//     each and of the worst, the rectangle around the worst picture's wrong
//     pixels (left, top, right, bottom), and the milliseconds from the map to the first
//     complete picture (0: complete at the map).
//   xprobe pixel WINDOW X Y
//     Prints the colour of one pixel of a window as RRGGBB.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Windows come and go while we look at them; errors about vanished ones are
// expected.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The window's name: _NET_WM_NAME (UTF-8) if it has one, else WM_NAME.
std::string windowName(Display* dpy, Window w, Atom netWmName, Atom utf8)
{
    std::string name;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data && type == utf8 && format == 8) {
        name.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return name;
    }
    if (data)
        XFree(data);
    XTextProperty text{};
    if (XGetWMName(dpy, w, &text) && text.value) {
        name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return name;
}

int startup(Display* dpy, const char* wanted, char** command)
{
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "xprobe: the display has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(dpy);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    std::set<Window> watched;
    std::map<Window, bool> named;   // with --name: whether the window has it, once read
    const auto hasName = [&](Window w) {
        const auto it = named.find(w);
        if (it != named.end())
            return it->second;
        return named[w] = windowName(dpy, w, netWmName, utf8) == wanted;
    };
    double painted = -1;
    const int xfd = ConnectionNumber(dpy);
    while (painted < 0 && nowMs() - start < 30000) {
        if (!XPending(dpy)) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(xfd, &fds);
            timeval tv{0, 100000};
            select(xfd + 1, &fds, nullptr, nullptr, &tv);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "xprobe: %s ended before painting\n", command[0]);
                return 1;
            }
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && !ev.xcreatewindow.override_redirect) {
            const Window w = ev.xcreatewindow.window;
            if (watched.insert(w).second)
                XDamageCreate(dpy, w, XDamageReportNonEmpty);
        } else if (ev.type == MapNotify && wanted && watched.count(ev.xmap.window)) {
            // A window may be renamed while unmapped: read its name afresh.
            named.erase(ev.xmap.window);
            hasName(ev.xmap.window);
        } else if (ev.type == damageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, d->drawable, &a) && a.map_state == IsViewable && a.width > 1
                && a.height > 1 && (!wanted || hasName(d->drawable)))
                painted = nowMs() - start;
            else
                XDamageSubtract(dpy, d->damage, None, None);
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (painted < 0) {
        if (wanted)
            std::fprintf(stderr, "xprobe: no window of %s named \"%s\" was painted\n", command[0], wanted);
        else
            std::fprintf(stderr, "xprobe: no window of %s was painted\n", command[0]);
        return 1;
    }
    std::printf("%.2f\n", painted);
    return 0;
}

// A window's picture as 32-bit pixels (0 when it cannot be read).
struct Picture {
    double at = 0;               // ms after the map
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
};

Picture readPicture(Display* dpy, Window w, double at)
{
    Picture p;
    p.at = at;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
        return p;
    XImage* image = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return p;
    p.width = a.width;
    p.height = a.height;
    p.pixels.resize(std::size_t(a.width) * std::size_t(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            p.pixels[std::size_t(y) * std::size_t(a.width) + std::size_t(x)] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// The rectangle around the wrong pixels of a picture: left, top, right, bottom.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    void add(int x, int y)
    {
        left = left < 0 ? x : std::min(left, x);
        top = top < 0 ? y : std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

// Pixels of `p` whose value no reference picture has at that place; all of
// them when the sizes differ.
long wrongPixels(const Picture& p, const std::vector<Picture>& reference, Box* box = nullptr)
{
    if (p.pixels.empty() || reference.empty() || p.width != reference.front().width
        || p.height != reference.front().height)
        return long(p.pixels.empty() ? -1 : long(p.pixels.size()));
    long wrong = 0;
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        bool found = false;
        for (const Picture& r : reference)
            if (r.pixels.size() == p.pixels.size() && r.pixels[i] == p.pixels[i]) {
                found = true;
                break;
            }
        wrong += found ? 0 : 1;
        if (!found && box)
            box->add(int(i % std::size_t(p.width)), int(i / std::size_t(p.width)));
    }
    return wrong;
}

int firstFrame(Display* dpy, const char* wanted, char** command)
{
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "xprobe: the display has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(dpy);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    XSelectInput(dpy, root, SubstructureNotifyMask | SubstructureRedirectMask);
    XSync(dpy, False);

    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    const double start = nowMs();
    std::set<Window> watched;
    Window target = 0;
    double mappedAt = -1;
    std::vector<Picture> early;      // at the map, then at each drawing
    std::vector<Picture> reference;
    constexpr std::size_t kMaxEarly = 400;
    constexpr int kReference = 120;
    const int xfd = ConnectionNumber(dpy);
    while (nowMs() - start < 30000) {
        if (mappedAt >= 0 && nowMs() - mappedAt > 1500) {
            // Settled: the reference pictures.
            for (int i = 0; i < kReference; ++i) {
                reference.push_back(readPicture(dpy, target, nowMs() - mappedAt));
                usleep(25000);
            }
            // And without the focus: a window is mapped before it can be
            // given the focus, so its first pictures are those of a window
            // that does not have it.
            XSetInputFocus(dpy, root, RevertToPointerRoot, CurrentTime);
            XSync(dpy, False);
            usleep(500000);
            for (int i = 0; i < kReference / 3; ++i) {
                reference.push_back(readPicture(dpy, target, nowMs() - mappedAt));
                usleep(25000);
            }
            break;
        }
        if (!XPending(dpy)) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(xfd, &fds);
            timeval tv{0, 20000};
            select(xfd + 1, &fds, nullptr, nullptr, &tv);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "xprobe: %s ended before its window settled\n", command[0]);
                return 1;
            }
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && !ev.xcreatewindow.override_redirect) {
            const Window w = ev.xcreatewindow.window;
            if (watched.insert(w).second)
                XDamageCreate(dpy, w, XDamageReportRawRectangles);
        } else if (ev.type == ConfigureRequest) {
            // As a window manager without frames: whatever is asked.
            const XConfigureRequestEvent& r = ev.xconfigurerequest;
            XWindowChanges c{};
            c.x = r.x;
            c.y = r.y;
            c.width = r.width;
            c.height = r.height;
            c.border_width = r.border_width;
            c.sibling = r.above;
            c.stack_mode = r.detail;
            XConfigureWindow(dpy, r.window, unsigned(r.value_mask), &c);
        } else if (ev.type == MapRequest) {
            const Window w = ev.xmaprequest.window;
            const bool ours = target == 0 && watched.count(w)
                && (!wanted || windowName(dpy, w, netWmName, utf8) == wanted);
            if (!ours) {
                XMapWindow(dpy, w);
                continue;
            }
            target = w;
            // Nothing of the program runs between the map and this picture.
            XGrabServer(dpy);
            XMapWindow(dpy, w);
            mappedAt = nowMs();
            early.push_back(readPicture(dpy, w, 0));
            XUngrabServer(dpy);
            XSync(dpy, False);
        } else if (ev.type == damageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            if (d->drawable == target && mappedAt >= 0 && early.size() < kMaxEarly)
                early.push_back(readPicture(dpy, target, nowMs() - mappedAt));
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (mappedAt < 0 || reference.empty()) {
        std::fprintf(stderr, "xprobe: no window of %s%s%s%s was mapped\n", command[0], wanted ? " named \"" : "",
                     wanted ? wanted : "", wanted ? "\"" : "");
        return 1;
    }
    // Every picture read before the reference, the first one at the map.
    std::string wrong;
    double complete = -1;
    long worst = 0;
    Box box;
    for (const Picture& p : early) {
        Box here;
        const long w = wrongPixels(p, reference, &here);
        if (w > worst)
            box = here;
        if (!wrong.empty())
            wrong += ',';
        wrong += std::to_string(w);
        worst = std::max(worst, w);
        if (w == 0 && complete < 0)
            complete = p.at;
    }
    std::printf("{\"pictures\": %zu, \"wrong_pixels\": [%s], \"worst\": %ld, \"pixels\": %zu, "
                "\"worst_box\": [%d, %d, %d, %d], \"complete_ms\": %.2f, \"complete_at_map\": %s}\n",
                early.size(), wrong.c_str(), worst, early.front().pixels.size(), box.left, box.top, box.right,
                box.bottom, complete,
                complete == 0 ? "true" : "false");
    return 0;
}

int pixel(Display* dpy, Window w, int x, int y)
{
    XImage* image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 1;
    std::printf("%06lx\n", XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xprobe: cannot open the display\n");
        return 1;
    }
    if (argc >= 5 && std::strcmp(argv[1], "startup") == 0 && std::strcmp(argv[2], "--name") == 0)
        return startup(dpy, argv[3], argv + 4);
    if (argc >= 3 && std::strcmp(argv[1], "startup") == 0 && std::strcmp(argv[2], "--name") != 0)
        return startup(dpy, nullptr, argv + 2);
    if (argc >= 5 && std::strcmp(argv[1], "firstframe") == 0 && std::strcmp(argv[2], "--name") == 0)
        return firstFrame(dpy, argv[3], argv + 4);
    if (argc >= 3 && std::strcmp(argv[1], "firstframe") == 0 && std::strcmp(argv[2], "--name") != 0)
        return firstFrame(dpy, nullptr, argv + 2);
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0)
        return pixel(dpy, Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: xprobe startup|firstframe [--name NAME] COMMAND [ARGS...] | xprobe pixel WINDOW X Y\n");
    return 2;
}
