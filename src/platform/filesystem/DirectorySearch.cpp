#include "platform/filesystem/DirectorySearch.h"

#include "platform/filesystem/IoError.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {
namespace {

class DirHandle {
public:
    explicit DirHandle(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            raiseIoError(errno);
        m_dir = fdopendir(fd);
        if (!m_dir) {
            const int e = errno;
            ::close(fd);
            raiseIoError(e);
        }
    }
    ~DirHandle() { closedir(m_dir); }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;

    // The next entry, or null at the end. Throws on a read error.
    dirent* next()
    {
        errno = 0;
        dirent* entry = readdir(m_dir);
        if (!entry && errno != 0)
            raiseIoError(errno);
        return entry;
    }
    int fd() const { return dirfd(m_dir); }

private:
    DIR* m_dir = nullptr;
};

// A mask piece. Pieces of the form "*" + plain ASCII text, as all masks of
// the program are, are decided by comparing the name's end without regard
// to ASCII case, which is what fnmatch would decide, at a fraction of its
// cost; a name whose end is not ASCII goes to fnmatch.
class Pattern {
public:
    explicit Pattern(const QByteArray& text) : m_text(text)
    {
        const QByteArray rest = text.mid(1);
        m_suffixOnly = text.startsWith('*')
                       && std::none_of(rest.begin(), rest.end(), [](char c) {
                              return c == '*' || c == '?' || c == '[' || (c & 0x80) || c == '\\';
                          });
        if (m_suffixOnly)
            m_suffix = rest.toLower();
    }

    bool matches(const char* name, std::size_t length) const
    {
        if (m_suffixOnly) {
            const std::size_t n = std::size_t(m_suffix.size());
            if (length < n)
                return false;   // fewer bytes than the text has characters
            const char* tail = name + (length - n);
            bool ascii = true;
            bool equal = true;
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char c = static_cast<unsigned char>(tail[i]);
                if (c & 0x80) {
                    ascii = false;
                    break;
                }
                const char lower = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
                equal = equal && lower == m_suffix[qsizetype(i)];
            }
            if (ascii)
                return equal;
        }
        return fnmatch(m_text.constData(), name, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
    }

private:
    QByteArray m_text;
    QByteArray m_suffix;
    bool m_suffixOnly = false;
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int attributesOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return faDirectory;
    if (S_ISREG(mode))
        return faArchive;
    return faSysFile;
}

int attributesOf(int dirFd, const dirent* entry, bool wantReadOnly)
{
    int attr = entry->d_name[0] == '.' ? faHidden : 0;
    struct stat st {};
    bool haveStat = false;
    switch (entry->d_type) {
    case DT_DIR:
        attr |= faDirectory;
        break;
    case DT_REG:
        attr |= faArchive;
        break;
    case DT_LNK:
    case DT_UNKNOWN:
        // Follow links: a link to a folder is a folder. A dangling link or a
        // link loop stays an ordinary entry.
        haveStat = fstatat(dirFd, entry->d_name, &st, 0) == 0
                   || fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        attr |= haveStat ? attributesOfMode(st.st_mode) : faArchive;
        break;
    default:
        attr |= faSysFile;
        break;
    }
    if (wantReadOnly) {
        if (!haveStat)
            haveStat = fstatat(dirFd, entry->d_name, &st, 0) == 0;
        if (haveStat && !(st.st_mode & S_IWUSR))
            attr |= faReadOnly;
    }
    return attr;
}

} // namespace

bool matchesPattern(const QByteArray& pattern, const char* name, std::size_t length)
{
    return !pattern.isEmpty() && Pattern(pattern).matches(name, length);
}

void searchDirectory(const QByteArray& directory, const std::vector<QByteArray>& patterns,
                     int attributes, bool wantReadOnly,
                     const std::function<void(const SearchEntry&)>& found)
{
    std::vector<Pattern> active;
    for (const QByteArray& p : patterns) {
        if (!p.isEmpty())
            active.emplace_back(p);
    }
    DirHandle dir(directory);
    const int excluded = (faHidden | faSysFile | faDirectory) & ~attributes;
    while (dirent* entry = dir.next()) {
        const char* name = entry->d_name;
        if (isDotOrDotDot(name))
            continue;
        const std::size_t length = std::strlen(name);
        int matches = 0;
        for (const Pattern& pattern : active) {
            if (pattern.matches(name, length))
                ++matches;
        }
        if (matches == 0)
            continue;
        const int attr = attributesOf(dir.fd(), entry, wantReadOnly);
        if (attr & excluded)
            continue;
        const SearchEntry e{name, length, attr};
        for (int i = 0; i < matches; ++i)
            found(e);
    }
}

std::vector<QByteArray> listSubdirectories(const QByteArray& directory)
{
    // Names that differ only in letter case are different folders here, and
    // each is listed: leaving one out would leave it out of reach.
    std::vector<QByteArray> names;
    searchDirectory(directory, {QByteArrayLiteral("*")}, faDirectory, false, [&](const SearchEntry& e) {
        if (!(e.attributes & faDirectory) || (e.attributes & faHidden))
            return;
        names.emplace_back(e.name, qsizetype(e.length));
    });
    // The collator orders by the user's locale; folding first makes the order
    // ignore case even where the collator would not (the C locale).
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, QByteArray>> keyed;
    keyed.reserve(names.size());
    for (QByteArray& n : names)
        keyed.emplace_back(collator.sortKey(QString::fromUtf8(n).toCaseFolded()), std::move(n));
    // Names equal without regard to case keep one order whatever order the
    // directory gives them in: that of their bytes.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (auto& [key, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

} // namespace fs
