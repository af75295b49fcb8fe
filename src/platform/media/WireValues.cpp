// The numbers the host puts on the wire for status items, modes, device types
// and notices are the client's own enum values: the client casts them
// straight back. Checked here, where both sides are visible.
#include "platform/media/MciClient.h"
#include "protocol/Protocol.h"

namespace mci {

namespace p = protocol;

static_assert(p::kPosition == std::int64_t(StatusItem::Position));
static_assert(p::kLength == std::int64_t(StatusItem::Length));
static_assert(p::kMode == std::int64_t(StatusItem::Mode));

static_assert(p::kModeNotReady == std::int64_t(Mode::NotReady));
static_assert(p::kModeStopped == std::int64_t(Mode::Stopped));
static_assert(p::kModePlaying == std::int64_t(Mode::Playing));
static_assert(p::kModeRecording == std::int64_t(Mode::Recording));
static_assert(p::kModeSeeking == std::int64_t(Mode::Seeking));
static_assert(p::kModePaused == std::int64_t(Mode::Paused));
static_assert(p::kModeOpen == std::int64_t(Mode::Open));

static_assert(p::kTypeOther == std::int64_t(DeviceType::Other));
static_assert(p::kTypeWaveAudio == std::int64_t(DeviceType::WaveAudio));
static_assert(p::kTypeSequencer == std::int64_t(DeviceType::Sequencer));
static_assert(p::kTypeDigitalVideo == std::int64_t(DeviceType::DigitalVideo));

static_assert(p::kSuccessful == int(Notify::Successful));
static_assert(p::kSuperseded == int(Notify::Superseded));
static_assert(p::kAborted == int(Notify::Aborted));
static_assert(p::kFailure == int(Notify::Failure));

} // namespace mci
