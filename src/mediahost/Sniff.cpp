/*
 * Judges a file before playback, first by its opening bytes and then by the names of the media
 * types found in it, and looks up a soundfont. sniffFile does the disk checks and returns an error
 * code or the size and a MIDI flag. The type tests work on strings alone and build on one another:
 * isNoMediaFile asks isNoMediaType, which asks isTextType first. No state is kept between calls.
 */
#include "mediahost/Sniff.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "protocol/MciErrors.h"

namespace mediahost {

using namespace mci::err;
namespace p = mci::protocol;

namespace {

bool isTextType(const std::string& type)
{
    // Playlists name media but hold none, so they count as text under whatever prefix:
    // "audio/x-mpegurl" matches here although it begins with "audio/".
    return type.rfind("text/", 0) == 0 || type == "application/xml" || type == "application/smil"
        || type.find("playlist") != std::string::npos || type.find("mpegurl") != std::string::npos
        || type == "application/dash+xml";
}

} // namespace

Sniffed sniffFile(const std::string& fileName)
{
    Sniffed result;
    if (fileName.empty()) {
        result.error = kNoFileName;
        return result;
    }
    // O_NONBLOCK: a FIFO must not block the host here.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // errno has to be read before another call can change it. Opening a directory read-only
        // succeeds on Linux, so a directory is normally caught by the S_ISDIR test below.
        result.error = (errno == EACCES || errno == EPERM) ? kAccessDenied
            : errno == EISDIR                               ? kIsDirectory
                                                            : kFileNotFound;
        return result;
    }
    struct stat st {};
    // Asking the descriptor rather than the name keeps the checks on the file that was opened,
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        result.error = kFileRead;
    } else if (S_ISDIR(st.st_mode)) {
        result.error = kIsDirectory;
    } else if (!S_ISREG(st.st_mode)) {
        result.error = kInvalidFile;
    } else {
        result.size = st.st_size;
        char head[12] = {};
        // A short or empty file just gives a smaller n, which is no error. The RIFF form needs all
        // 12 bytes: "RIFF" at 0, a length at 4, "RMID" at 8.
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        if (n < 0)
            result.error = kFileRead;
        else if (n >= 4 && std::memcmp(head, "MThd", 4) == 0)
            result.midi = true;
        else if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0)
            result.midi = true;
    }
    ::close(fd);
    return result;
}

// Of the application types only these are containers or tags of media (and
// libav's own, named application/x-gst-av-...).
bool isNoMediaType(const std::string& type)
{
    if (isTextType(type))
        return true;
    // Types outside "application/" pass as media here, still pictures included; isNoMediaFile
    // refuses those for a whole file.
    if (type.rfind("application/", 0) != 0 || type.rfind("application/x-gst-av-", 0) == 0)
        return false;
    static const char* const media[] = {
        "application/ogg",     "application/x-ogm-audio",      "application/x-ogm-video",
        "application/x-annodex", "application/x-id3",          "application/x-apetag",
        "application/x-ape",   "application/mxf",              "application/gxf",
        "application/vnd.rn-realmedia", "application/x-pn-realaudio", "application/x-yuv4mpeg",
        "application/x-cenc",   // an encrypted stream of an MP4 file
    };
    // "application/ogg" is in the list and gives false; "application/zip" is not and gives true.
    for (const char* known : media) {
        if (type == known)
            return false;
    }
    return true;
}

bool isNoMediaFile(const std::string& foundType)
{
    return isNoMediaType(foundType) || foundType.rfind("image/", 0) == 0;
}

p::DeviceTypeValue deviceTypeOf(const std::string& foundType)
{
    if (foundType == "audio/midi" || foundType == "audio/riff-midi")
        return p::kTypeSequencer;
    if (foundType == "audio/x-wav")
        return p::kTypeWaveAudio;
    // Video, and the compressed audio kinds that the system's MPEG video
    // device plays (MP3, WMA).
    return p::kTypeDigitalVideo;
}

std::string findSoundFont(const std::string& folder)
{
    static const char* const preferred[] = {"TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2"};
    for (const char* name : preferred) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // stat follows symbolic links, so a link to a readable regular file will do.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0)
            return path;
    }
    std::vector<std::string> others;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // The length test leaves out a file named just ".sf2".
            if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".sf2") == 0)
                others.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order; sorting makes the choice the same on each run.
    std::sort(others.begin(), others.end());
    for (const std::string& path : others)
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    return {};
}

} // namespace mediahost
