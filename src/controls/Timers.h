#pragma once
// Starting a window's timers: a timer the system refuses is an error of the
// window being made, not a timer that silently never ticks.
class QTimer;

// Starts the timer; throws EOutOfResources "Not enough timers available" when
// it could not be started.
void startWindowTimer(QTimer& timer);
