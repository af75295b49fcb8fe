/*
 * Holds the mount table open and polls that descriptor for changes to it.
 */
#include "platform/filesystem/MountWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace fs {

MountWatch::MountWatch(const QByteArray& table) : m_fd(::open(table.constData(), O_RDONLY | O_CLOEXEC)) {}

MountWatch::~MountWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MountWatch::takeChange()
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLPRI, 0};
    // Timeout 0 returns at once; POLLERR without POLLPRI is no change.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLPRI);
}

} // namespace fs
