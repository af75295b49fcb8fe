#pragma once
// What a file is: the checks on it before a pipeline is built for it, the
// reading of the media types that typefind finds in it, and the search for the
// MIDI synthesizer's soundfont.
#include <cstdint>
#include <string>

#include "protocol/Protocol.h"

namespace mediahost {

struct Sniffed {
    std::uint32_t error = 0;   // the file cannot be opened at all
    bool midi = false;         // a Standard MIDI File (or RIFF RMID)
    std::int64_t size = 0;
};

Sniffed sniffFile(const std::string& fileName);

// Whether a media type holds no sound or moving picture: text of any kind,
// and the programs, archives and documents the type finder knows by their
// marks. For the whole file or for a stream inside it.
bool isNoMediaType(const std::string& type);
// Whether what the whole file was found to be is no media: such a type, or a
// still picture (playbin would show one as a video of one frame). A stream's
// own type may be a picture format, as in a JPEG 2000 video track.
bool isNoMediaFile(const std::string& foundType);
// The kind of device that a file of this type plays on.
mci::protocol::DeviceTypeValue deviceTypeOf(const std::string& foundType);

// The General MIDI soundfont in `folder`, or empty when there is none.
std::string findSoundFont(const std::string& folder);

} // namespace mediahost
