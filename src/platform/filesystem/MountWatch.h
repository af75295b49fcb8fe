#pragma once
// Notice of changes to the mount table. The kernel marks an open
// /proc/self/mountinfo as exceptional (POLLPRI, with POLLERR) after every
// mount and unmount in the process's namespace; a poll that reports it takes
// the notice. Nothing of the mounted volumes is read.
#include <QByteArray>

namespace fs {

class MountWatch {
public:
    explicit MountWatch(const QByteArray& table = "/proc/self/mountinfo");
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    // The descriptor to wait on for POLLPRI; -1 when the table cannot be opened.
    int descriptor() const { return m_fd; }
    // Without waiting: true when the table changed since the last notice taken.
    bool takeChange();

private:
    int m_fd = -1;
};

} // namespace fs
