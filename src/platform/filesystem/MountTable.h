#pragma once
// The mount table in the format of /proc/self/mountinfo, read by libmount.
// Parsing never touches the mounted file systems.
#include <QByteArray>

#include <vector>

namespace fs {

struct MountEntry {
    QByteArray mountPoint;   // escapes decoded
    QByteArray root;         // the part of the volume mounted there ("/" for all of it)
    QByteArray source;
    QByteArray fsType;
    unsigned major = 0;
    unsigned minor = 0;
    bool pseudo = false;     // libmount's idea of a pseudo file system
    bool network = false;    // libmount's idea of a network file system
};

// Entries in table order; lines that cannot be parsed are left out.
std::vector<MountEntry> parseMountInfo(const QByteArray& text);

// /proc/self/mountinfo; empty when it cannot be read.
std::vector<MountEntry> readMountTable();

} // namespace fs
