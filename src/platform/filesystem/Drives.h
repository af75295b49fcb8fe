#pragma once
// Drives on Linux: the mounted volumes of the mount table. A drive's "letter"
// is its mount point. Building the list reads the mount table, sysfs and the
// /dev/disk/by-label links, never a mounted file system, so a dead network
// mount cannot hold it up.
#include "platform/filesystem/MountTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace fs {

enum class DriveType { Removable, Fixed, CDRom, RamDisk, Remote };

struct Drive {
    QByteArray mountPoint;   // the bytes to change directory to
    DriveType type = DriveType::Fixed;
    QString text;            // the row: the mount point, then the rest in lower case
};

// What sysfs and /dev say about block devices. The roots are parameters so
// that a test can hand in a tree of its own.
class VolumeProbe {
public:
    explicit VolumeProbe(QByteArray sysRoot = "/sys", QByteArray devRoot = "/dev");

    // The kernel's name of the device ("sda1"); empty when unknown.
    QByteArray deviceName(unsigned major, unsigned minor) const;
    // The removable flag of the device, or of the disk a partition lies on.
    bool isRemovable(unsigned major, unsigned minor) const;
    // The label from the by-label links; empty when there is none.
    QByteArray label(const QByteArray& deviceName);

private:
    QByteArray m_sysRoot;
    QByteArray m_devRoot;
    QHash<QByteArray, QByteArray> m_labels;   // device name -> label
    bool m_labelsRead = false;
};

// udev writes unsafe characters of a label as "\xHH".
QByteArray decodeLabelEscapes(const QByteArray& linkName);

// The drives of a mount table, sorted by their rows.
std::vector<Drive> drivesFromMounts(const std::vector<MountEntry>& mounts, VolumeProbe& probe);

// The drives of this system.
std::vector<Drive> systemDrives();

// The mount point of the drive that holds `path`: the longest mount point that
// is `path` or one of its parents. Empty when no drive holds it.
QByteArray driveOfPath(const std::vector<Drive>& drives, const QByteArray& path);

} // namespace fs
