/*
 * Turns the entries of the mount table into a sorted list of drives and finds the drive that holds
 * a path. systemDrives reads the table and passes it with a fresh VolumeProbe to drivesFromMounts,
 * which drops mounts that are no drive, picks a type for the rest and builds their rows. Questions
 * about a block device go to the probe, which follows sysfs links and reads one-character flag
 * files. It reads the label links once, on the first request, so a label changed later needs a new
 * probe. driveOfPath then works on the finished list alone.
 */
#include "platform/filesystem/Drives.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <unistd.h>

namespace fs {
namespace {

QByteArray readLink(const QByteArray& path)
{
    // readlink writes no terminating null, so the result is built from the returned count. A
    // failure gives an empty array.
    char buffer[4096];
    const ssize_t n = readlink(path.constData(), buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, qsizetype(n)) : QByteArray();
}

QByteArray baseName(const QByteArray& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path; an empty path stays
    // empty.
    return path.mid(path.lastIndexOf('/') + 1);
}

// First character of a small sysfs attribute file.
char readFlag(const QByteArray& path)
{
    FILE* f = std::fopen(path.constData(), "re");
    if (!f)
        return '\0';
    const int c = std::fgetc(f);
    std::fclose(f);
    return c == EOF ? '\0' : char(c);
}

bool isUnder(const QByteArray& path, const char* top)
{
    const QByteArray t(top);
    // The added slash keeps "/running" from counting as a place under "/run".
    return path == t || path.startsWith(t + '/');
}

// Places where the system mounts its own file systems.
bool isSystemPlace(const QByteArray& mountPoint)
{
    // Volumes under /run/media stay in the list: "/run/media/u/disk" is no system place,
    // "/run/user/1000" is one.
    if (isUnder(mountPoint, "/run"))
        return !isUnder(mountPoint, "/run/media");
    return isUnder(mountPoint, "/proc") || isUnder(mountPoint, "/sys") || isUnder(mountPoint, "/dev")
           || isUnder(mountPoint, "/snap");
}

bool oneOf(const QByteArray& value, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* s) { return value == s; });
}

} // namespace

VolumeProbe::VolumeProbe(QByteArray sysRoot, QByteArray devRoot)
    : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot))
{
}

QByteArray VolumeProbe::deviceName(unsigned major, unsigned minor) const
{
    // For 8:1 the link /sys/dev/block/8:1 ends in a name such as "sda1", and that last part is the
    // answer.
    return baseName(readLink(m_sysRoot + "/dev/block/" + QByteArray::number(major) + ':'
                             + QByteArray::number(minor)));
}

bool VolumeProbe::isRemovable(unsigned major, unsigned minor) const
{
    const QByteArray dev = m_sysRoot + "/dev/block/" + QByteArray::number(major) + ':' + QByteArray::number(minor);
    // The flag file belongs to the whole disk. A partition's sysfs directory lies inside its
    // disk's, and ".." is resolved after the link is followed, so it leads to the disk.
    const bool partition = access((dev + "/partition").constData(), F_OK) == 0;
    return readFlag(partition ? dev + "/../removable" : dev + "/removable") == '1';
}

QByteArray VolumeProbe::label(const QByteArray& deviceName)
{
    if (!m_labelsRead) {
        // Set before the directory is opened, so a missing one is not tried again for each drive.
        m_labelsRead = true;
        const QByteArray dir = m_devRoot + "/disk/by-label";
        if (DIR* d = opendir(dir.constData())) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] == '.')
                    continue;
                const QByteArray target = baseName(readLink(dir + '/' + e->d_name));
                // The link's name is the label and its target the device: a link "Data" to
                // "../../sda1" is stored as sda1 -> Data. Links that cannot be read are skipped.
                if (!target.isEmpty())
                    m_labels.insert(target, decodeLabelEscapes(e->d_name));
            }
            closedir(d);
        }
    }
    return deviceName.isEmpty() ? QByteArray() : m_labels.value(deviceName);
}

QByteArray decodeLabelEscapes(const QByteArray& linkName)
{
    QByteArray out;
    out.reserve(linkName.size());
    for (qsizetype i = 0; i < linkName.size(); ++i) {
        // Two characters must follow the "x": "My\x20Disk" becomes "My Disk", while a cut-off
        // "\x2" at the end is copied as it stands.
        if (linkName[i] == '\\' && i + 3 < linkName.size() && linkName[i + 1] == 'x') {
            bool ok = false;
            const int value = linkName.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(linkName[i]);
    }
    return out;
}

std::vector<Drive> drivesFromMounts(const std::vector<MountEntry>& mounts, VolumeProbe& probe)
{
    std::map<QByteArray, Drive> byMountPoint;   // a later mount hides an earlier one
    for (const MountEntry& m : mounts) {
        // A root other than "/" means that just a part of a volume is mounted here. Erasing
        // matters even though this mount is no drive, since it still covers whatever was mounted
        // at the same place before.
        if (m.root != "/" || isSystemPlace(m.mountPoint)) {
            byMountPoint.erase(m.mountPoint);
            continue;
        }
        const bool ram = oneOf(m.fsType, {"tmpfs", "ramfs"});
        // These two are kept as drives even when libmount calls them pseudo file systems.
        const bool realPseudo = oneOf(m.fsType, {"overlay", "virtiofs"});
        const bool remote = m.network || oneOf(m.fsType, {"fuse.sshfs", "sshfs", "davfs", "fuse.davfs2"});
        if (m.pseudo && !ram && !realPseudo && !remote) {
            byMountPoint.erase(m.mountPoint);
            continue;
        }
        Drive d;
        d.mountPoint = m.mountPoint;
        // The rest of the row is in lower case; the mount point keeps its
        // own, since another case would name another folder.
        QByteArray rest;
        if (remote) {
            d.type = DriveType::Remote;
            rest = m.source.isEmpty() ? QByteArray(" []") : ' ' + m.source;
        } else {
            // Major 0 stands for a mount without a block device of its own, so sysfs has nothing
            // to look up. Such a mount stays Fixed unless its file system type says otherwise.
            const QByteArray device = m.major != 0 ? probe.deviceName(m.major, m.minor) : QByteArray();
            if (ram || device.startsWith("zram") || device.startsWith("ram"))
                d.type = DriveType::RamDisk;
            else if (device.startsWith("sr") || m.major == 11 || oneOf(m.fsType, {"iso9660", "udf"}))
                d.type = DriveType::CDRom;
            else if (m.major != 0 && probe.isRemovable(m.major, m.minor))
                d.type = DriveType::Removable;
            // A removable drive's row is its mount point alone. Others show the label in brackets,
            // which stay empty when there is none: "/home []".
            if (d.type != DriveType::Removable)
                rest = " [" + probe.label(device) + ']';
        }
        d.text = QString::fromUtf8(m.mountPoint) + QString::fromUtf8(rest).toLower();
        byMountPoint[m.mountPoint] = std::move(d);
    }
    std::vector<Drive> drives;
    for (auto& [point, drive] : byMountPoint)
        drives.push_back(std::move(drive));
    // Rows that differ in case alone, such as those of "/Data" and "/data", are ordered by the
    // bytes of the mount point, so the result is the same each time.
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
        const int order = a.text.compare(b.text, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.mountPoint < b.mountPoint;
    });
    return drives;
}

std::vector<Drive> systemDrives()
{
    VolumeProbe probe;
    return drivesFromMounts(readMountTable(), probe);
}

QByteArray driveOfPath(const std::vector<Drive>& drives, const QByteArray& path)
{
    QByteArray best;
    for (const Drive& d : drives) {
        const QByteArray& mp = d.mountPoint;
        const bool holds = path == mp || mp == "/"
                           || (path.startsWith(mp) && path.size() > mp.size() && path[mp.size()] == '/');
        // "/" passes the test above for any path, so startsWith rules it out for a relative one.
        // With "/" and "/home" mounted, "/home/a" gives "/home" and "/homes" gives "/".
        if (holds && path.startsWith(mp) && mp.size() > best.size())
            best = mp;
    }
    return best;
}

} // namespace fs
