#pragma once
// GStreamer's error domains and codes, in our media error codes.
#include <cstdint>
#include <gst/gst.h>

namespace mediahost {

std::uint32_t mapError(const GError* error);

} // namespace mediahost
