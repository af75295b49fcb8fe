#pragma once
// Transparency by colour key: a picture whose background is drawn in one
// colour shows whatever lies behind it wherever it has that colour.
#include <QImage>

// The picture in ARGB32 with every pixel of the key's colour (alpha ignored)
// made fully transparent.
QImage withColorKey(const QImage& picture, QRgb key);
