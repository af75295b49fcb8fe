#pragma once
// Start-up work that needs no window system, done on a second thread while the
// toolkit connects to the display: loading the font configuration (reading
// fontconfig's XML files and caches, about 8 ms) and decoding the images of
// the application icon. The first window then shows that much sooner.
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class Warmup {
public:
    // Starts the thread. `iconPath` names an image file with one or more
    // images (an .ico); empty for none.
    explicit Warmup(const QString& iconPath);
    ~Warmup();   // waits for the thread
    Warmup(const Warmup&) = delete;
    Warmup& operator=(const Warmup&) = delete;

    // Waits until the thread is done and returns the icon's images, largest
    // first as in the file; empty when the file could not be read.
    QList<QImage> iconImages();
    // Waits until the font configuration is loaded.
    void waitFonts();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
