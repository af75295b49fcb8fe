#pragma once
// File-system helpers for the browser's tests: names as bytes, and a scope in
// which root's permission override is off, so that permission bits bite.
#include <QByteArray>
#include <QString>

#include <ostream>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testing_support {

inline QByteArray bytesOf(const QString& path)
{
    return path.toUtf8();
}

// Creates an empty file whose name is given as bytes; true on success.
inline bool touchBytes(const QByteArray& directory, const QByteArray& name)
{
    const QByteArray path = directory + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// While alive, the calling thread lacks CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH in its effective set (they stay permitted and come back
// at the end). For a process that is not root it changes nothing.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        m_ok = syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_ok)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_ok)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool active() const { return m_ok; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

} // namespace testing_support
