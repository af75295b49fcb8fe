#include "controls/Cursors.h"

// Placeholder until the drawn cursors land: system shapes.
QCursor stockCursor(const QString& name)
{
    if (name == QLatin1String("crHandPoint"))
        return QCursor(Qt::PointingHandCursor);
    if (name == QLatin1String("crDrag"))
        return QCursor(Qt::DragMoveCursor);
    if (name == QLatin1String("crVSplit"))
        return QCursor(Qt::SplitVCursor);
    if (name == QLatin1String("crIBeam"))
        return QCursor(Qt::IBeamCursor);
    if (name == QLatin1String("crNoDrop"))
        return QCursor(Qt::ForbiddenCursor);
    return QCursor(Qt::ArrowCursor);
}
