#include "platform/Warmup.h"

#include <QImageReader>

#include <fontconfig/fontconfig.h>

#include <future>

struct Warmup::Impl {
    std::promise<void> fontsLoaded;
    std::shared_future<void> fonts = fontsLoaded.get_future().share();
    std::future<QList<QImage>> icon;
};

Warmup::Warmup(const QString& iconPath) : d(std::make_unique<Impl>())
{
    d->icon = std::async(std::launch::async, [this, iconPath] {
        // Loads the configuration the toolkit's font database will use: the
        // library keeps it as its current one.
        FcInit();
        d->fontsLoaded.set_value();
        QList<QImage> images;
        if (iconPath.isEmpty())
            return images;
        QImageReader reader(iconPath);
        do {
            QImage image = reader.read();
            if (image.isNull())
                break;
            images.append(std::move(image));
        } while (reader.jumpToNextImage());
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
