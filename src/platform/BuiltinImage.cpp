#include "platform/BuiltinImage.h"

#include <QImageReader>

QImage readBuiltinImage(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    // With the format given and detection off, the reader takes the plugin
    // registered for that format, of which there is none, or the built-in one.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
