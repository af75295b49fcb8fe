#pragma once
// Reads a picture in one of the formats the toolkit decodes itself (PNG, BMP)
// with that decoder alone. A reader left to choose first asks every image
// format plugin whether it reads the format, and the first such question in a
// process loads all of them: three libraries opened under the dynamic
// loader's lock while the main window is being made.
#include <QImage>
#include <QString>

// A null image when the file is missing or is not a picture in `format`.
QImage readBuiltinImage(const QString& path, const char* format);
