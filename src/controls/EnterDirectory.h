#pragma once
// Entering a directory for a browsing control: the working directory moves
// first, and the control takes the directory only if all that follows works.
#include <QByteArray>

#include <functional>

// Makes `path` the working directory and hands `take` the directory as the
// system then reports it. When that fails, or `take` throws, the working
// directory goes back to `back` (read then, so it is the directory the control
// shows by that time) as far as it can, and the error travels on. Throws
// EInOutError when `path` cannot be entered; nothing has changed then.
void enterDirectory(const QByteArray& path, const QByteArray& back,
                    const std::function<void(const QByteArray& entered)>& take);
