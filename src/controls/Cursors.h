#pragma once
// The stock cursors of the layouts: crHandPoint, crDrag and crVSplit drawn by
// us (32 x 32, two colours and a mask), the system's arrow, I-beam and no-drop.
#include <QCursor>
#include <QString>

QCursor stockCursor(const QString& name);
