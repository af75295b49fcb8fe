#pragma once
// Reads the layout settings that a .ui file carries as dynamic properties and
// that the toolkit has no property for: pixel-sized fonts (FontFamily, FontPx,
// FontBold, FontItalic), colours by name (Color for the background, FontColor
// for text), stock cursors (Cursor), AutoSize of labels, anchoring to the right
// edge (AnchorRight). Then applies the scaling rule for screens that differ
// from the design density (PixelsPerInch, TextHeight of the form).
#include <QString>

class QColor;
class QWidget;
class QFont;

void applyLayoutData(QWidget* form);

// Gives the widget's texts (labels, buttons, edit fields) one colour in every
// state, as the layouts' FontColor does.
void setTextColor(QWidget* w, const QColor& color);

// The installed face that draws a font the layouts name (FontFamily), in
// regular or bold; other names are returned as they are. Either carries a
// foundry ("Family [Foundry]") when that picks a TrueType or OpenType copy over
// a Type 1 one.
QString installedFace(const QString& layoutFace, bool bold);

// The factor the layout is scaled by: measured height of "0" in the window font
// over the design text height (1 when they are equal).
double layoutScale(const QFont& windowFont, int designTextHeight);
