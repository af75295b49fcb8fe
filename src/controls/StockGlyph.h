#pragma once
// The toolkit's own small pictures of folders and drives for the browsing
// lists, without the desktop icon theme: asking the theme first reads and
// searches its index, several milliseconds before the main window's first
// paint, and the lists want the classic stock glyphs anyway.
#include <QIcon>
#include <QStyle>

class QWidget;

// Open and closed folder, hard, floppy, CD and network drive; any other kind,
// or a toolkit without the pictures, gets the widget style's standard icon.
QIcon stockGlyph(QStyle::StandardPixmap kind, const QWidget* widget);
