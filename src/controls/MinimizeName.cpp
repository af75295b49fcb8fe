/*
 * Shortens a path by dropping leading folders until the width function says that it fits; the font
 * overload only supplies the font's advance as that function.
 */
#include "controls/MinimizeName.h"

#include <QFontMetrics>

QString MinimizeName(const QString& path, const std::function<int(const QString&)>& widthOf, int maxWidth)
{
    const QString sep = QStringLiteral("/");
    const QString marker = QStringLiteral(".../");
    // Paths here have no drive part; it stays in the algorithm as the empty
    // text so the steps read like their model.
    QString drive;
    // Without a separator this is -1, so folder is empty, name is the whole text and the loop
    // never runs.
    const qsizetype lastSep = path.lastIndexOf(sep);
    QString folder = path.left(lastSep + 1);
    const QString name = path.mid(lastSep + 1);

    while ((!drive.isEmpty() || !folder.isEmpty()) && widthOf(drive + folder + name) > maxWidth) {
        if (folder == sep + marker) {
            drive.clear();
            folder = marker;
        } else if (folder == sep) {
            folder.clear();
        } else if (!folder.isEmpty()) {
            const bool leading = folder.startsWith(sep);
            QString rest = leading ? folder.mid(1) : folder;
            if (rest.startsWith(marker))
                rest = rest.mid(marker.size());
            const qsizetype next = rest.indexOf(sep);
            // Reached when folder is just ".../": nothing is left after the marker, so only the
            // name remains.
            if (next < 0) {
                folder.clear();
            } else {
                // "/a/b/" becomes "/.../b/"; the next round strips the marker, drops "b/" and
                // leaves "/.../".
                folder = (leading ? sep : QString()) + marker + rest.mid(next + 1);
            }
        } else {
            drive.clear();
        }
    }
    return drive + folder + name;
}

QString MinimizeName(const QString& path, const QFontMetrics& metrics, int maxWidth)
{
    return MinimizeName(path, [&metrics](const QString& s) { return metrics.horizontalAdvance(s); }, maxWidth);
}
