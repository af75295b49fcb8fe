/*
 * Makes a copy of a picture in which one colour is see-through.
 */
#include "controls/ColorKey.h"

QImage withColorKey(const QImage& picture, QRgb key)
{
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is dropped on both sides, so key 0xFFFF00FF also matches pixel 0x80FF00FF.
    key &= RGB_MASK;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((row[x] & RGB_MASK) == key)
                row[x] = 0;
        }
    }
    return keyed;
}
