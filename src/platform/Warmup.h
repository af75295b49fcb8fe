#pragma once
// Start-up work that needs no window system, done on a second thread: loading
// the font configuration (reading fontconfig's XML files and caches, about
// 8 ms) while the toolkit connects to the display, then decoding the images of
// the application icon. The first window then shows that much sooner.
//
// The icon's files are read only once the toolkit has started: the toolkit's
// image reader looks its plugins up through the application's library paths,
// which the making of the application object resets without a lock.
#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>

class Warmup {
public:
    // Starts the thread. `iconPaths` name the PNG files of the icon's
    // images, one size each.
    explicit Warmup(const QStringList& iconPaths);
    ~Warmup();   // lets the thread go on and waits for it
    Warmup(const Warmup&) = delete;
    Warmup& operator=(const Warmup&) = delete;

    // The application object is made: the thread may read the icon.
    void toolkitStarted();
    // Lets the thread read the icon if it waits still, waits until it is
    // done and returns the icon's images in the order of their paths, leaving
    // out any file that could not be read. Not while another thread makes the
    // application object.
    QList<QImage> iconImages();
    // Waits until the font configuration is loaded.
    void waitFonts();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
