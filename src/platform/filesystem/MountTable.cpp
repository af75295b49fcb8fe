#include "platform/filesystem/MountTable.h"

#include <libmount/libmount.h>

#include <cstdio>
#include <memory>
#include <sys/sysmacros.h>

namespace fs {
namespace {

QByteArray str(const char* s)
{
    return s ? QByteArray(s) : QByteArray();
}

int skipBadLine(libmnt_table*, const char*, int)
{
    return 1;   // positive: ignore the line and go on
}

// libmount takes the table's format from its first line and reads every
// line after it as that format: a first line that does not begin with two
// numbers, as a mountinfo line does, would have the rest read as fstab
// lines. Such lines are left out up to the first that does.
qsizetype firstMountInfoLine(const QByteArray& text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        unsigned a = 0, b = 0;
        if (std::sscanf(text.mid(start, end - start).constData(), "%u %u", &a, &b) == 2)
            return start;
        start = end + 1;
    }
    return text.size();
}

} // namespace

std::vector<MountEntry> parseMountInfo(const QByteArray& text)
{
    std::vector<MountEntry> entries;
    const QByteArray lines = text.mid(firstMountInfoLine(text));
    if (lines.isEmpty())
        return entries;
    std::unique_ptr<FILE, decltype(&std::fclose)> stream(
        fmemopen(const_cast<char*>(lines.constData()), size_t(lines.size()), "r"), &std::fclose);
    if (!stream)
        return entries;
    std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)> table(mnt_new_table(), &mnt_unref_table);
    std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> iter(mnt_new_iter(MNT_ITER_FORWARD), &mnt_free_iter);
    if (!table || !iter)
        return entries;
    mnt_table_set_parser_errcb(table.get(), &skipBadLine);
    mnt_table_parse_stream(table.get(), stream.get(), "mountinfo");
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
        MountEntry e;
        e.mountPoint = str(mnt_fs_get_target(fs));
        e.root = str(mnt_fs_get_root(fs));
        e.source = str(mnt_fs_get_source(fs));
        e.fsType = str(mnt_fs_get_fstype(fs));
        const dev_t dev = mnt_fs_get_devno(fs);
        e.major = ::major(dev);
        e.minor = ::minor(dev);
        e.pseudo = mnt_fs_is_pseudofs(fs) == 1;
        e.network = mnt_fs_is_netfs(fs) == 1;
        // libmount takes the fields as they stand; only absolute paths name
        // a place to change directory to.
        if (e.mountPoint.startsWith('/') && e.root.startsWith('/'))
            entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<MountEntry> readMountTable()
{
    QByteArray text;
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen("/proc/self/mountinfo", "re"), &std::fclose);
    if (!f)
        return {};
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        text.append(buffer, qsizetype(n));
    return parseMountInfo(text);
}

} // namespace fs
