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
//   xprobe pixel WINDOW X Y
//     Prints the colour of one pixel of a window as RRGGBB.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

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
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0)
        return pixel(dpy, Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: xprobe startup [--name NAME] COMMAND [ARGS...] | xprobe pixel WINDOW X Y\n");
    return 2;
}
