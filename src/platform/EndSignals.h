#pragma once
// The desktop ends a session by sending its programs SIGTERM, and a terminal
// that closes sends SIGHUP to the programs started from it. The handlers
// installed here only write the signal's number to a pipe, so that the message
// loop can watch its read end and end as after any quit request, with the
// windows closed and destroyed in order.

// Installs the handlers of both signals on the first call and returns the
// pipe's read end (non-blocking, closed on exec); -1 if no pipe could be made,
// and then the signals keep their default action. A signal that is ignored
// when the program starts (under nohup, say) is left ignored.
int endSignalsDescriptor();

// Empties the pipe; returns the number of the last signal read from it, or 0
// when nothing had arrived.
int takeEndSignal(int descriptor);

// Whether a signal has arrived that the pipe still holds.
bool endSignalPending(int descriptor);
