#pragma once
// Checks on a file before a pipeline is built for it, and the search for the
// MIDI synthesizer's soundfont.
#include <cstdint>
#include <string>

namespace mediahost {

struct Sniffed {
    std::uint32_t error = 0;   // the file cannot be opened at all
    bool midi = false;         // a Standard MIDI File (or RIFF RMID)
    std::int64_t size = 0;
};

Sniffed sniffFile(const std::string& fileName);

// The General MIDI soundfont in `folder`, or empty when there is none.
std::string findSoundFont(const std::string& folder);

} // namespace mediahost
