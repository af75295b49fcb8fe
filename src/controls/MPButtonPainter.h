#pragma once
// Drawing of one media player button: the framed, raised (or pressed) face
// with its picture centred, and the dotted focus rectangle.
#include "controls/AutoEnable.h"

#include <QRect>

class QPainter;

enum class TGlyphLook { Colored, Black, Outline };

// `frame` includes the 1-pixel black edges the button shares with its neighbours.
void paintMPButton(QPainter& p, const QRect& frame, TMPBtnType kind, TGlyphLook look, bool down, bool focused);

// The colour of a button's picture when coloured (Play green, Pause yellow, Stop red).
QColor glyphColor(TMPBtnType kind);
