/*
 * Turns colour names into colours. colorByName searches a table whose rows hold either a finished
 * colour or the number of a system colour; the latter goes on to systemColor, which reads the
 * application's palette or returns a constant.
 */
#include "controls/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

QColor systemColor(SystemColor which)
{
    // The palette is read anew on each call, so a changed palette shows in the next result, but
    // not in a colour the caller has stored.
    const QPalette p = QGuiApplication::palette();
    switch (which) {
    case SystemColor::clInfoBk:
        return p.color(QPalette::ToolTipBase);
    case SystemColor::clWindowText:
        return p.color(QPalette::WindowText);
    case SystemColor::clWindow:
        return p.color(QPalette::Base);
    case SystemColor::clActiveCaption:
        return QColor(153, 180, 209);   // the desktop's active title bar
    case SystemColor::clBackground:
        return QColor(0, 78, 152);      // the desktop
    case SystemColor::cl3DDkShadow:
        return p.color(QPalette::Shadow);
    case SystemColor::clBtnFace:
        return p.color(QPalette::Button);
    case SystemColor::clHighlight:
        return p.color(QPalette::Highlight);
    case SystemColor::clHighlightText:
        return p.color(QPalette::HighlightedText);
    }
    // Reached only by a value that is none of the enumerators.
    return QColor();
}

QColor colorByName(const QString& name)
{
    // Built once, on the first call. System rows hold the enumerator and not its colour, so they
    // keep following the palette; -1 is free as a mark because the enumerators count from 0.
    static const struct {
        const char* name;
        QColor fixed;
        int system;   // -1: fixed colour
    } table[] = {
        {"clBlack", clBlack, -1},
        {"clMaroon", clMaroon, -1},
        {"clOlive", clOlive, -1},
        {"clNavy", clNavy, -1},
        {"clPurple", clPurple, -1},
        {"clSilver", clSilver, -1},
        {"clRed", clRed, -1},
        {"clYellow", clYellow, -1},
        {"clBlue", clBlue, -1},
        {"clWhite", clWhite, -1},
        {"clInfoBk", {}, int(SystemColor::clInfoBk)},
        {"clWindowText", {}, int(SystemColor::clWindowText)},
        {"clWindow", {}, int(SystemColor::clWindow)},
        {"clActiveCaption", {}, int(SystemColor::clActiveCaption)},
        {"clBackground", {}, int(SystemColor::clBackground)},
        {"cl3DDkShadow", {}, int(SystemColor::cl3DDkShadow)},
        {"clBtnFace", {}, int(SystemColor::clBtnFace)},
        {"clHighlight", {}, int(SystemColor::clHighlight)},
        {"clHighlightText", {}, int(SystemColor::clHighlightText)},
    };
    // The match is exact and case-sensitive: "clred" finds nothing.
    for (const auto& row : table) {
        if (name == QLatin1String(row.name))
            return row.system < 0 ? row.fixed : systemColor(SystemColor(row.system));
    }
    return QColor();
}
