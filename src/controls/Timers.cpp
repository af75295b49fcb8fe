#include "controls/Timers.h"

#include "platform/Exceptions.h"

#include <QTimer>

void startWindowTimer(QTimer& timer)
{
    timer.start();
    // A refused start leaves the timer "active" with no timer id (0).
    if (timer.timerId() <= 0)
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
}
