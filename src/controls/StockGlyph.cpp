/*
 * Builds folder and drive icons from pictures in Qt's own resources and keeps them by kind,
 * leaving the rest to the widget's style.
 */
#include "controls/StockGlyph.h"

#include "platform/BuiltinImage.h"

#include <QFile>
#include <QHash>
#include <QPixmap>
#include <QWidget>

QIcon stockGlyph(QStyle::StandardPixmap kind, const QWidget* widget)
{
    const char* name = nullptr;
    switch (kind) {
    case QStyle::SP_DirOpenIcon: name = "diropen"; break;
    case QStyle::SP_DirClosedIcon: name = "dirclosed"; break;
    case QStyle::SP_DriveHDIcon: name = "harddrive"; break;
    case QStyle::SP_DriveFDIcon: name = "floppy"; break;
    case QStyle::SP_DriveCDIcon: name = "cdr"; break;
    case QStyle::SP_DriveNetIcon: name = "networkdrive"; break;
    default: break;
    }
    // Where Qt's common style keeps the pictures it falls back on.
    const QString base = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png");
    // Shared by all callers without a lock, so calls belong on the GUI thread, as QPixmap does.
    static QHash<int, QIcon> made;
    if (const auto it = made.constFind(kind); it != made.constEnd())
        return *it;
    // Each arg() fills the lowest marker left, so the name goes in before the size:
    // "diropen-16.png".
    if (name && QFile::exists(base.arg(QLatin1String(name)).arg(16))) {
        QIcon icon;
        for (int size : {16, 32})
            icon.addPixmap(QPixmap::fromImage(readBuiltinImage(base.arg(QLatin1String(name)).arg(size), "png")));
        made.insert(kind, icon);
        return icon;
    }
    // This icon depends on the widget's style and is not kept; only this path needs a non-null
    // widget.
    return widget->style()->standardIcon(kind, nullptr, widget);
}
