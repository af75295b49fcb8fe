#pragma once
// Failures of the file system, raised as EInOutError with the message that
// belongs to their error code.
//
// errno is mapped to the program's error codes:
//   ENOENT                          2    "File not found"
//   ENOTDIR, ENAMETOOLONG, EILSEQ,
//   EINVAL                          3    "Invalid filename"
//   EMFILE, ENFILE                  4    "Too many open files"
//   EACCES, EPERM, EROFS            5    "File access denied"
//   ENOMEM                          8    "I/O error 8"
//   EIO, ENOMEDIUM, ENXIO, ENODEV,
//   ENOTCONN, ESTALE, EHOSTDOWN,
//   EHOSTUNREACH, ETIMEDOUT         21   "I/O error 21" (volume not ready)
//   ELOOP                           1921 "I/O error 1921" (name cannot be resolved)
//   any other                       1000 + errno
#include <QString>

namespace fs {

int ioErrorCode(int errnoValue);
QString ioErrorMessage(int code);

// Throws EInOutError for the given errno.
[[noreturn]] void raiseIoError(int errnoValue);

} // namespace fs
