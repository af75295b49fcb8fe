#include "platform/Warmup.h"

#include "platform/BuiltinImage.h"

#include <QThread>

#include <fontconfig/fontconfig.h>

#include <future>
#include <mutex>

struct Warmup::Impl {
    std::promise<void> fontsLoaded;
    std::shared_future<void> fonts = fontsLoaded.get_future().share();
    std::promise<void> toolkit;
    std::once_flag toolkitOnce;
    std::future<void> toolkitStarted = toolkit.get_future();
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
        d->toolkitStarted.wait();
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
    toolkitStarted();
    if (d->icon.valid())
        d->icon.wait();
}

void Warmup::toolkitStarted()
{
    std::call_once(d->toolkitOnce, [this] { d->toolkit.set_value(); });
}

QList<QImage> Warmup::iconImages()
{
    toolkitStarted();
    return d->icon.valid() ? d->icon.get() : QList<QImage>();
}

void Warmup::waitFonts()
{
    d->fonts.wait();
}
