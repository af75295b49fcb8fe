#pragma once
// The named colours of the layouts: fixed ones and system ones. System colours
// come from the desktop's palette where it has the role, else from the classic
// desktop scheme.
#include <QColor>
#include <QString>

inline const QColor clBlack{0, 0, 0};
inline const QColor clMaroon{128, 0, 0};
inline const QColor clOlive{128, 128, 0};
inline const QColor clNavy{0, 0, 128};
inline const QColor clPurple{128, 0, 128};
inline const QColor clSilver{192, 192, 192};
inline const QColor clRed{255, 0, 0};
inline const QColor clYellow{255, 255, 0};
inline const QColor clBlue{0, 0, 255};
inline const QColor clWhite{255, 255, 255};

enum class SystemColor {
    clInfoBk,
    clWindowText,
    clWindow,
    clActiveCaption,
    clBackground,
    cl3DDkShadow,
    clBtnFace,
    clHighlight,
    clHighlightText,
};

QColor systemColor(SystemColor which);

// A colour named as in the layouts ("clOlive", "clActiveCaption", ...); an
// invalid colour for an unknown name.
QColor colorByName(const QString& name);
