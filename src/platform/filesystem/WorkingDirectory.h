#pragma once
// The process's working directory, as bytes: file names on Linux need not be
// valid UTF-8.
#include <QByteArray>

namespace fs {

// The working directory as the system reports it. Throws EInOutError.
QByteArray currentDirectory();

// Changes the working directory. Throws EInOutError; the working directory is
// then unchanged.
void setCurrentDirectory(const QByteArray& path);

// "dir/name", without doubling the "/" of the root.
QByteArray joinPath(const QByteArray& directory, const QByteArray& name);

} // namespace fs
