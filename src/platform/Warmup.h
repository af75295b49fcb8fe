#pragma once
// Start-up work that needs no window system, done on a second thread while the
// toolkit connects to the display: loading the font configuration (reading
// fontconfig's XML files and caches, about 8 ms) and decoding the images of
// the application icon. The first window then shows that much sooner.
#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>

class Warmup {
public:
    // Starts the thread. `iconPaths` name the PNG files of the icon's
    // images, one size each.
    explicit Warmup(const QStringList& iconPaths);
    ~Warmup();   // waits for the thread
    Warmup(const Warmup&) = delete;
    Warmup& operator=(const Warmup&) = delete;

    // Waits until the thread is done and returns the icon's images in the
    // order of their paths, leaving out any file that could not be read.
    QList<QImage> iconImages();
    // Waits until the font configuration is loaded.
    void waitFonts();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
