#pragma once
// Directory search with attribute bits and wildcard masks.
//
// Linux has no attribute bits; they are derived from what a directory entry
// says about itself: a dot-name is hidden, a directory (or a link to one) is a
// directory, a regular file carries the archive bit, a device, fifo or socket
// is a system file, and an entry without the owner's write permission is
// read-only. Like a search on the original platform, an entry that is hidden,
// a system file or a directory is returned only when the search asks for that
// attribute; every other entry is returned whatever was asked for.
// Patterns match as fnmatch with FNM_CASEFOLD decides (no FNM_PERIOD: "*"
// matches dot-names too); "*.ext" pieces take a quicker road to the same
// answer. "." and ".." are never returned.
#include <QByteArray>

#include <cstddef>
#include <functional>
#include <vector>

namespace fs {

enum FileAttr : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

struct SearchEntry {
    const char* name;
    std::size_t length;
    int attributes;
};

// Reads `directory` once and calls `found` for every entry that matches a
// pattern, once per matching pattern. An empty pattern matches nothing. The
// read-only bit costs a stat per entry and is only worked out when asked for.
// Throws EInOutError when the directory cannot be read.
void searchDirectory(const QByteArray& directory, const std::vector<QByteArray>& patterns,
                     int attributes, bool wantReadOnly,
                     const std::function<void(const SearchEntry&)>& found);

// Whether `name` matches the wildcard `pattern` as the search decides it; an
// empty pattern matches nothing.
bool matchesPattern(const QByteArray& pattern, const char* name, std::size_t length);

// The visible subdirectories of `directory`: no dot-names; sorted without
// regard to case in the user's locale, names equal that way by their bytes.
std::vector<QByteArray> listSubdirectories(const QByteArray& directory);

} // namespace fs
