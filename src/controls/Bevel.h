#pragma once
// The 1-pixel edge of the classic 3-D look: one colour along the top and left
// sides of a rectangle, another along the bottom and right ones. Light above
// dark raises an area; dark above light lowers it.
#include <QColor>
#include <QRect>

class QPainter;

// Draws the edge on the outermost pixels of `r` (a QRect's right and bottom
// are its last pixels) and returns the rectangle within it.
QRect drawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight);
