/*
 * Reduces a GStreamer error to one media error code, looking at the error's domain before its
 * code, since the same code number means different things in different domains.
 */
#include "mediahost/ErrorMap.h"

#include "protocol/MciErrors.h"

namespace mediahost {

std::uint32_t mapError(const GError* error)
{
    using namespace mci::err;
    // A failure that came without a GError is answered as an invalid file.
    if (!error)
        return kInvalidFile;
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
            return kFileNotFound;
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return kAccessDenied;
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_SEEK:
            return kFileRead;
        default:
            // Output devices (the sound card, the X server) and the rest.
            return kPlaybackFailed;
        }
    }
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_FORMAT:
            return kInvalidFile;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return kMissingCodec;
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DEMUX:
            return kCorruptFile;
        default:
            return kInvalidFile;
        }
    }
    // The core domain reports a missing element here, which gets the same answer as a stream error
    // for a missing codec.
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return kMissingCodec;
    // Other domains and the remaining core codes end here.
    return kInvalidFile;
}

} // namespace mediahost
