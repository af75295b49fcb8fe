// X side of the benchmarks.
//
//   xprobe startup COMMAND [ARGS...]
//     Runs COMMAND and prints the milliseconds from its start to the first
//     drawing into a mapped top-level window of the display (XDamage), then
//     ends it. Without a window manager the program's windows are children of
//     the root window, so that is where they are looked for.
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

int startup(Display* dpy, char** command)
{
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "xprobe: the display has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    std::set<Window> watched;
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
        } else if (ev.type == damageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, d->drawable, &a) && a.map_state == IsViewable && a.width > 1
                && a.height > 1)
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
    if (argc >= 3 && std::strcmp(argv[1], "startup") == 0)
        return startup(dpy, argv + 2);
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0)
        return pixel(dpy, Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: xprobe startup COMMAND [ARGS...] | xprobe pixel WINDOW X Y\n");
    return 2;
}
