/*
 * Reads and changes the working directory, raising a failed system call as an I/O error, and joins
 * a directory with a name.
 */
#include "platform/filesystem/WorkingDirectory.h"

#include "platform/filesystem/IoError.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace fs {

QByteArray currentDirectory()
{
    // Given a null buffer, getcwd allocates one of the needed size, which must be released with
    // free.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd)
        raiseIoError(errno);
    return QByteArray(cwd.get());
}

void setCurrentDirectory(const QByteArray& path)
{
    // chdir would stop at a null byte and enter the directory named before it.
    if (path.isEmpty() || path.contains('\0'))
        raiseIoError(path.isEmpty() ? ENOENT : EINVAL);
    if (chdir(path.constData()) != 0)
        raiseIoError(errno);
}

QByteArray joinPath(const QByteArray& directory, const QByteArray& name)
{
    if (directory.endsWith('/'))
        return directory + name;
    return directory + '/' + name;
}

} // namespace fs
