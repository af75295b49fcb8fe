/*
 * Translates an errno into one of the program's error codes, the code into a message, and throws
 * that message as EInOutError. raiseIoError chains the two steps; callers must pass errno on
 * before another call can change it.
 */
#include "platform/filesystem/IoError.h"

#include "platform/Exceptions.h"

#include <cerrno>

namespace fs {

int ioErrorCode(int e)
{
    switch (e) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOMEM:
        return 8;
    case EIO:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ENOTCONN:
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
        return 21;
    case ELOOP:
        return 1921;
    default:
        // Keeps the errno readable in the message: ENOSPC, 28 on Linux, gives "I/O error 1028".
        return 1000 + e;
    }
}

QString ioErrorMessage(int code)
{
    // For a real errno ioErrorCode yields none of 100, 101 and 106; those texts serve codes passed
    // in directly.
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    case 100:
        return QStringLiteral("Read beyond end of file");
    case 101:
        return QStringLiteral("Disk full");
    case 106:
        return QStringLiteral("Invalid numeric input");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

void raiseIoError(int errnoValue)
{
    throw EInOutError(ioErrorMessage(ioErrorCode(errnoValue)));
}

} // namespace fs
