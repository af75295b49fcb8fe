#pragma once
// The media host process: started with a socket pair whose other end is its
// fd 3, dying with the player, and ended by one routine that always reaps it.
// Tests derive from it to put a peer of their own at the other end.
#include "platform/media/HostOptions.h"

#include <QtGlobal>

#include <sys/types.h>

namespace mci {

class HostProcess {
public:
    explicit HostProcess(HostOptions options);
    virtual ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Starts a host; the player's end of its channel (the caller owns it), or
    // -1 when the host cannot be started.
    virtual int start();
    // Ends the host started last, if any: waits up to graceMs for it to exit
    // by itself (its channel closed), then kills it; reaps it either way.
    virtual void end(int graceMs);
    // The running host's process id, -1 when none runs.
    virtual qint64 pid() const { return m_pid; }

    const HostOptions& options() const { return m_options; }

private:
    HostOptions m_options;
    pid_t m_pid = -1;
};

} // namespace mci
