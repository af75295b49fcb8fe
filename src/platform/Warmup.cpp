#include "platform/Warmup.h"

#include "platform/BuiltinImage.h"

#include <QThread>

#include <fontconfig/fontconfig.h>

#include <future>

struct Warmup::Impl {
    std::promise<void> fontsLoaded;
    std::shared_future<void> fonts = fontsLoaded.get_future().share();
    std::future<QList<QImage>> icon;
};

Warmup::Warmup(const QStringList& iconPaths) : d(std::make_unique<Impl>())
{
    // The toolkit takes the first thread that uses it for its main thread, and
    // the second thread's file reads use it. The thread that makes this object
    // goes on to make the application object; it claims that role first, or a
    // slow start of its own could leave the toolkit bound to the other thread.
    QThread::currentThread();
    d->icon = std::async(std::launch::async, [this, iconPaths] {
        // Loads the configuration the toolkit's font database will use: the
        // library keeps it as its current one.
        FcInit();
        d->fontsLoaded.set_value();
        QList<QImage> images;
        for (const QString& path : iconPaths) {
            QImage image = readBuiltinImage(path, "png");
            if (!image.isNull())
                images.append(std::move(image));
        }
        return images;
    });
}

Warmup::~Warmup()
{
    if (d->icon.valid())
        d->icon.wait();
}

QList<QImage> Warmup::iconImages()
{
    return d->icon.valid() ? d->icon.get() : QList<QImage>();
}

void Warmup::waitFonts()
{
    d->fonts.wait();
}
