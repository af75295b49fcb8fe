#pragma once
// Error codes of the media command layer, shared by the player and the media
// host (plain C++: the host does not link Qt). Numbers below 512 follow the
// system's media-interface numbering where a matching error exists; 512 and up
// are our own. A missing codec gets a code of its own per plugin description
// (kMissingCodecBase + n, see mci::MciClient::ErrorText).
#include <cstdint>

namespace mci::err {

constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kInvalidDeviceId = 257;
constexpr std::uint32_t kInternal = 277;
constexpr std::uint32_t kFileNotFound = 275;
constexpr std::uint32_t kInvalidFile = 296;
constexpr std::uint32_t kFileRead = 348;

constexpr std::uint32_t kHostTimeout = 512;
constexpr std::uint32_t kHostDied = 513;
constexpr std::uint32_t kHostStart = 514;
constexpr std::uint32_t kDeviceLost = 515;
constexpr std::uint32_t kNoSoundFont = 516;
constexpr std::uint32_t kPrerollTimeout = 517;
constexpr std::uint32_t kCorruptFile = 518;
constexpr std::uint32_t kAccessDenied = 519;
constexpr std::uint32_t kIsDirectory = 520;
constexpr std::uint32_t kNoFileName = 521;
constexpr std::uint32_t kRedirect = 522;
constexpr std::uint32_t kPlaybackFailed = 523;
constexpr std::uint32_t kMissingCodec = 524;   // the host's code; the client turns it into a per-description code

constexpr std::uint32_t kMissingCodecBase = 0x10000;
constexpr std::uint32_t kMissingCodecLimit = 0x20000;

} // namespace mci::err
