#pragma once
#include <QEvent>

// Sent to the widget holding the mouse when an error is reported: a pressed
// button or a drag in progress ends without its action.
inline QEvent::Type CancelModeEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
