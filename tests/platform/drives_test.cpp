// The drive list from mount-table text, with a sysfs and /dev tree of the
// test's own.
#include "platform/filesystem/Drives.h"
#include "platform/filesystem/MountTable.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <unistd.h>

using namespace testing_support;

namespace {

// A fake /sys and /dev: block devices by number, their removable flags and
// partitions, and the by-label links.
class FakeSystem {
public:
    // symlink() creates no parent directories, so both directories that later receive links are
    // made here, before any call to disk(), partition() or label().
    FakeSystem()
    {
        m_tmp.dir(QStringLiteral("sys/dev/block"));
        m_tmp.dir(QStringLiteral("dev/disk/by-label"));
    }
    // The link is named by device number and points to the disk's directory, relative to the
    // link's own place: sys/dev/block/8:0 leads to sys/devices/block/sda.
    void disk(const QString& name, const QString& number, bool removable)
    {
        m_tmp.file("sys/devices/block/" + name + "/removable", removable ? "1\n" : "0\n");
        link("../../devices/block/" + name, "sys/dev/block/" + number);
    }
    // A partition's directory lies inside its disk's and gets no removable file of its own. For
    // 8:17 the flag is therefore found one level up, in sdb.
    void partition(const QString& disk, const QString& name, const QString& number)
    {
        m_tmp.file("sys/devices/block/" + disk + "/" + name + "/partition", "1\n");
        link("../../devices/block/" + disk + "/" + name, "sys/dev/block/" + number);
    }
    // The target, such as dev/sda2, is never created, so the link dangles. A label has to be found
    // from the link itself, without opening the device.
    void label(const QString& linkName, const QString& device)
    {
        link("../../" + device, "dev/disk/by-label/" + linkName);
    }
    QByteArray sys() const { return bytesOf(m_tmp.path() + "/sys"); }
    QByteArray dev() const { return bytesOf(m_tmp.path() + "/dev"); }

private:
    // The target is stored as given, while `at` is taken from the root of the temporary tree. A
    // failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    void link(const QString& target, const QString& at)
    {
        ASSERT_EQ(symlink(bytesOf(target).constData(), bytesOf(m_tmp.path() + "/" + at).constData()), 0);
    }
    TempDir m_tmp;
};

// Besides ordinary volumes the rows hold special cases: 47 mounts a subfolder of the device
// already at /Home, 49 and 50 share one mount point, and one line has no mount form at all. The
// third field is the device number that FakeSystem's links must match.
const char* kTable =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
    "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
    "27 24 0:25 / /dev/pts rw - devpts devpts rw\n"
    "32 23 0:29 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "33 28 0:40 / /run rw - tmpfs tmpfs rw\n"
    "28 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
    "40 28 8:3 / /Home rw - ext4 /dev/sda3 rw\n"
    "41 28 8:17 / /media/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
    "42 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "43 28 0:50 / /mnt/nas rw - nfs4 Server:/Export rw\n"
    "44 28 0:51 / /mnt/share rw - cifs //host/Music rw\n"
    "45 28 0:52 / /mnt/ssh rw - fuse.sshfs user@box:/srv rw\n"
    "46 28 0:53 / /tmp rw - tmpfs tmpfs rw\n"
    "47 28 8:3 /sub /srv/bound rw - ext4 /dev/sda3 rw\n"
    "48 28 0:54 / /run/media/u/Key rw - exfat /dev/sdc1 rw\n"
    "this line is not a mount\n"
    "49 28 0:55 / /mnt/over rw - ext4 /dev/sda2 rw\n"
    "50 49 0:56 / /mnt/over rw - tmpfs tmpfs rw\n";

TEST(MountTable, ParsesFieldsAndDecodesEscapes)
{
    const auto mounts = fs::parseMountInfo(kTable);
    ASSERT_GE(mounts.size(), 18u);
    // Returns a copy of the first match, or a blank entry when the point is missing, so a failed
    // lookup shows up in the expectations that follow.
    auto find = [&](const QByteArray& point) {
        for (const auto& m : mounts)
            if (m.mountPoint == point)
                return m;
        return fs::MountEntry{};
    };
    // The table spells this point with \040, octal for 32, the space. The lookup succeeds only if
    // the parser has decoded it.
    const fs::MountEntry usb = find("/media/USB Stick");
    EXPECT_EQ(usb.source, "/dev/sdb1");
    EXPECT_EQ(usb.fsType, "vfat");
    EXPECT_EQ(usb.major, 8u);
    EXPECT_EQ(usb.minor, 17u);
    EXPECT_EQ(find("/srv/bound").root, "/sub");
    EXPECT_TRUE(find("/mnt/nas").network);
    EXPECT_TRUE(find("/proc").pseudo);
    EXPECT_TRUE(fs::parseMountInfo("").empty());
}

TEST(Drives, RowsByKindFromTheMountTable)
{
    FakeSystem sys;
    // The partitions carry the numbers of the table's rows. The whole disks 8:0 and 8:16 are
    // mounted nowhere and serve as the parents that hold the removable flags.
    sys.disk("sda", "8:0", false);
    sys.partition("sda", "sda2", "8:2");
    sys.partition("sda", "sda3", "8:3");
    sys.disk("sdb", "8:16", true);
    sys.partition("sdb", "sdb1", "8:17");
    sys.disk("sr0", "11:0", true);
    // The name holds a literal backslash escape, as a by-label link does. It is decoded and then
    // lowercased, which gives "[root disk]" below.
    sys.label("Root\\x20Disk", "sda2");
    sys.label("HOME", "sda3");
    sys.label("STICK", "sdb1");   // removable: never shown

    fs::VolumeProbe probe(sys.sys(), sys.dev());
    const auto drives = fs::drivesFromMounts(fs::parseMountInfo(kTable), probe);
    QStringList rows;
    for (const auto& d : drives)
        rows << d.text;
    // Rows are ordered without regard to case: cdrom comes before USB Stick, though the byte U is
    // smaller than c. Labels and remote sources are lowercased, mount points are not. A missing
    // label leaves empty brackets, and /srv/bound, a subfolder mount, gets no row.
    EXPECT_EQ(rows, QStringList({
                        "/ [root disk]",
                        "/Home [home]",
                        "/media/cdrom []",
                        "/media/USB Stick",
                        "/mnt/nas server:/export",
                        "/mnt/over []",
                        "/mnt/share //host/music",
                        "/mnt/ssh user@box:/srv",
                        "/run/media/u/Key []",
                        "/tmp []",
                    }));
    // Navigation keeps the mount point's own bytes.
    auto kindOf = [&](const QByteArray& point) {
        for (const auto& d : drives)
            if (d.mountPoint == point)
                return d.type;
        // ASSERT cannot be used in a lambda that returns a value, so the failure is recorded here
        // and the type returned next is only a filler.
        ADD_FAILURE() << "no drive " << point.toStdString();
        return fs::DriveType::Fixed;
    };
    EXPECT_EQ(kindOf("/Home"), fs::DriveType::Fixed);
    EXPECT_EQ(kindOf("/media/USB Stick"), fs::DriveType::Removable);
    EXPECT_EQ(kindOf("/media/cdrom"), fs::DriveType::CDRom);
    EXPECT_EQ(kindOf("/mnt/nas"), fs::DriveType::Remote);
    EXPECT_EQ(kindOf("/mnt/ssh"), fs::DriveType::Remote);
    EXPECT_EQ(kindOf("/tmp"), fs::DriveType::RamDisk);
    EXPECT_EQ(kindOf("/mnt/over"), fs::DriveType::RamDisk);   // the later mount hides the earlier
}

// Each \x with two hex digits becomes one byte, so a two-byte UTF-8 letter takes two escapes. A
// sequence cut short or with other digits stays as it was.
TEST(Drives, LabelEscapes)
{
    EXPECT_EQ(fs::decodeLabelEscapes("My\\x20Disk"), "My Disk");
    EXPECT_EQ(fs::decodeLabelEscapes("a\\x2fb\\x5cc"), "a/b\\c");
    EXPECT_EQ(fs::decodeLabelEscapes("\\xd0\\x9c"), "\xd0\x9c");
    EXPECT_EQ(fs::decodeLabelEscapes("odd\\x2"), "odd\\x2");
    EXPECT_EQ(fs::decodeLabelEscapes("bad\\xzz"), "bad\\xzz");
}

TEST(Drives, DriveOfPathIsTheLongestMountPointHoldingIt)
{
    std::vector<fs::Drive> drives;
    // The root comes first and is a prefix of every path, so a search that stopped at the first
    // match would fail most cases.
    for (const char* p : {"/", "/home", "/home/user/nas", "/media/cd"})
        drives.push_back({p, fs::DriveType::Fixed, QString::fromLatin1(p)});
    // A mount point holds a path only at a component boundary: /homework starts with /home but
    // belongs to the root.
    const struct {
        const char* path;
        const char* drive;
    } cases[] = {
        {"/", "/"},
        {"/etc", "/"},
        {"/home", "/home"},
        {"/homework", "/"},
        {"/home/user", "/home"},
        {"/home/user/nas/x", "/home/user/nas"},
        {"/media/cd", "/media/cd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::driveOfPath(drives, c.path), c.drive) << c.path;
    // With no drives the answer is an empty name, which the next test relies on to tell that no
    // volume was found.
    EXPECT_EQ(fs::driveOfPath({}, "/x"), "");
}

// Reads the real mount table, so it checks only what should hold on any machine, not particular
// rows.
TEST(Drives, ThisSystemHasAVolumeHoldingTheWorkingDirectory)
{
    const auto drives = fs::systemDrives();
    EXPECT_FALSE(fs::driveOfPath(drives, fs::currentDirectory()).isEmpty());
    for (const auto& d : drives) {
        EXPECT_FALSE(d.mountPoint.startsWith("/proc"));
        EXPECT_FALSE(d.mountPoint.startsWith("/sys"));
        EXPECT_EQ(d.text, d.text.toLower());
    }
}

} // namespace
