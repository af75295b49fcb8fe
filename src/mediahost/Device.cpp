#include "mediahost/Device.h"

#include <gst/pbutils/missing-plugins.h>

#include "mediahost/ErrorMap.h"
#include "mediahost/Host.h"
#include "mediahost/Sniff.h"
#include "protocol/MciErrors.h"
#include "protocol/Protocol.h"

namespace mediahost {

namespace p = mci::protocol;
using namespace mci::err;

namespace {

constexpr guint kSeekTimeoutMs = 3000;

std::int64_t toMs(gint64 ns) { return ns / GST_MSECOND; }

// How often the end watch looks at the position near the end.
constexpr guint kEndWatchMs = 250;

} // namespace

Device::Device(Host& host, std::uint32_t id, std::uint32_t generation, const DeviceSettings& settings)
    : m_host(host), m_id(id), m_generation(generation), m_settings(settings)
{
}

Device::~Device()
{
    teardown();
}

void Device::teardown()
{
    if (m_openTimer)
        g_source_remove(m_openTimer);
    if (m_seekTimer)
        g_source_remove(m_seekTimer);
    if (m_endWatch)
        g_source_remove(m_endWatch);
    m_openTimer = m_seekTimer = m_endWatch = 0;
    if (m_pipeline) {
        m_pipeline->setBusHandler(nullptr, nullptr);
        // A stuck pipeline would hang here; such a host gets killed instead.
        if (m_transport != Transport::OpenFailed) {
            m_pipeline->reset();
            // One that failed, or never got a file ready, is not trusted with
            // the next one.
            if (playable())
                m_host.givePipeline(std::move(m_pipeline));
        }
        m_pipeline.reset();
        m_playbin = nullptr;
    }
}

GstState Device::pipelineState(Transport transport)
{
    switch (transport) {
    case Transport::Playing:
        return GST_STATE_PLAYING;
    case Transport::Opening:
    case Transport::Stopped:
    case Transport::Paused:
    case Transport::AtEnd:
        return GST_STATE_PAUSED;
    case Transport::Failed:
        return GST_STATE_NULL;
    case Transport::OpenFailed:
        break;
    }
    return GST_STATE_VOID_PENDING;
}

bool Device::setTransport(Transport next)
{
    const GstState target = pipelineState(next);
    // A play is asked of the pipeline each time (it may have been refused, or
    // its window closed); another state only when the pipeline is not in it.
    if (m_playbin && target != GST_STATE_VOID_PENDING
        && (next == Transport::Playing || target != pipelineState(m_transport))) {
        if (gst_element_set_state(m_playbin, target) == GST_STATE_CHANGE_FAILURE && next == Transport::Playing)
            return false;
    }
    m_transport = next;
    if (next == Transport::Playing) {
        // A picture the user closed comes back with the next play.
        if (m_hasVideo)
            m_pipeline->reopenVideo();
        m_frozenTicks = 0;
        m_watchedNs = -1;
        if (!m_endWatch)
            m_endWatch = g_timeout_add(kEndWatchMs, &Device::onEndWatch, this);
    }
    return true;
}

bool Device::prerolled() const
{
    return playable() || m_transport == Transport::Failed;
}

bool Device::playable() const
{
    switch (m_transport) {
    case Transport::Stopped:
    case Transport::Playing:
    case Transport::Paused:
    case Transport::AtEnd:
        return true;
    default:
        return false;
    }
}

bool Device::lengthMayChange() const
{
    return m_transport == Transport::Stopped || m_transport == Transport::Playing || m_transport == Transport::Paused;
}

std::uint32_t Device::playbackError() const
{
    return m_transport == Transport::Failed ? kPlaybackFailed : kNone;
}

void Device::open(const std::string& fileName, std::uint32_t seq)
{
    m_openSeq = seq;
    const Sniffed sniffed = sniffFile(fileName);
    if (sniffed.error) {
        failOpen(sniffed.error);
        return;
    }
    m_fileBytes = sniffed.size;
    if (sniffed.midi && m_settings.soundFont.empty()) {
        failOpen(kNoSoundFont);
        return;
    }
    GError* uriError = nullptr;
    gchar* uri = gst_filename_to_uri(fileName.c_str(), &uriError);
    if (!uri) {
        if (uriError)
            g_error_free(uriError);
        failOpen(kFileNotFound);
        return;
    }
    m_pipeline = m_host.takePipeline();
    if (!m_pipeline) {
        g_free(uri);
        failOpen(kMissingCodec, "playbin");
        return;
    }
    m_playbin = m_pipeline->element();
    g_object_set(m_playbin, "uri", uri, nullptr);
    g_free(uri);
    gchar* title = g_filename_display_basename(fileName.c_str());
    m_title = title;
    g_free(title);

    m_pipeline->setBusHandler(&Device::onBusMessage, this);
    m_openTimer = g_timeout_add(guint(m_settings.prerollTimeoutMs), &Device::onOpenTimeout, this);

    const GstStateChangeReturn r = gst_element_set_state(m_playbin, pipelineState(Transport::Opening));
    if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL)
        finishOpen();
    // ASYNC: the bus says when preroll is done; FAILURE: an error is on the bus.
}

std::string Device::foundType() const
{
    return m_pipeline ? m_pipeline->foundType() : std::string();
}

void Device::onBusMessage(GstMessage* message, void* self)
{
    static_cast<Device*>(self)->handleBusMessage(message);
}

void Device::handleBusMessage(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        handleError(message);
        break;
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(message)) {
            const GstStructure* s = gst_message_get_structure(message);
            const GstCaps* detail = nullptr;
            if (gst_structure_get(s, "detail", GST_TYPE_CAPS, &detail, nullptr) && detail) {
                if (gst_caps_get_size(detail) > 0 && isNoMediaType(gst_structure_get_name(gst_caps_get_structure(detail, 0))))
                    m_notMedia = true;
                gst_caps_unref(const_cast<GstCaps*>(detail));
            }
            if (m_missingPlugin.empty()) {
                gchar* description = gst_missing_plugin_message_get_description(message);
                m_missingPlugin = description ? description : "";
                g_free(description);
            }
        } else if (gst_message_has_name(message, "redirect")) {
            // A reference to another location: never followed, the file is refused.
            m_redirected = true;
            if (m_transport == Transport::Opening)
                failOpen(kRedirect);
        }
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(m_playbin))
            break;
        if (m_transport == Transport::Opening)
            finishOpen();
        else if (m_seeking)
            finishSeek();
        break;
    case GST_MESSAGE_EOS:
        if (m_transport == Transport::Stopped || m_transport == Transport::Playing || m_transport == Transport::Paused)
            reachEnd();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (lengthMayChange())
            updateLength();
        break;
    default:
        break;
    }
}

void Device::handleError(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::uint32_t code = mapError(error);
    if (error)
        g_error_free(error);
    if (code == kMissingCodec && (m_notMedia || isNoMediaFile(foundType())))
        code = kInvalidFile;   // a playlist, a program, an archive: nothing to play here
    if (m_transport == Transport::Opening) {
        failOpen(code, code == kMissingCodec ? m_missingPlugin : std::string());
        return;
    }
    if (!playable())
        return;
    setTransport(Transport::Failed);
    if (m_seeking)
        finishSeek();
    sendOwedNotice(p::kFailure);
}

void Device::reachEnd()
{
    // The end is where playback got to, also when the estimate was short.
    gint64 ns = 0;
    if (gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) && ns > 0)
        m_positionMs = toMs(ns);
    m_lengthMs = std::max(m_lengthMs, m_positionMs);
    m_positionMs = m_lengthMs;
    setTransport(Transport::AtEnd);
    sendOwedNotice(p::kSuccessful);
}

// Some parsers never send the end of stream on a damaged file: wavparse, for
// one, spins on a cut chunk after the data, pushing empty buffers at the last
// timestamp. A position that stands at or past the length for a second while
// playing is taken as the end.
gboolean Device::onEndWatch(gpointer self)
{
    auto* d = static_cast<Device*>(self);
    if (d->m_transport != Transport::Playing) {
        d->m_endWatch = 0;
        return G_SOURCE_REMOVE;
    }
    gint64 ns = -1;
    if (d->m_seeking || !gst_element_query_position(d->m_playbin, GST_FORMAT_TIME, &ns))
        ns = -1;
    const bool frozenAtEnd = ns >= 0 && ns == d->m_watchedNs && d->m_lengthMs > 0 && toMs(ns) >= d->m_lengthMs;
    d->m_frozenTicks = frozenAtEnd ? d->m_frozenTicks + 1 : 0;
    d->m_watchedNs = ns;
    // Nothing can freeze at the end before the end: far from it, look again
    // when the clock will have got there, not four times a second.
    const std::int64_t aheadMs = ns >= 0 && d->m_lengthMs > 0 ? d->m_lengthMs - toMs(ns) : 0;
    if (aheadMs > 2 * kEndWatchMs) {
        d->watchEndIn(aheadMs - kEndWatchMs);
        return G_SOURCE_REMOVE;
    }
    if (d->m_frozenTicks < 4)
        return G_SOURCE_CONTINUE;
    d->m_endWatch = 0;
    d->reachEnd();
    return G_SOURCE_REMOVE;
}

// Replaces the watch's timer by one that first fires in `ms`, then every
// kEndWatchMs.
void Device::watchEndIn(std::int64_t ms)
{
    m_endWatch = g_timeout_add(guint(ms), [](gpointer self) -> gboolean {
        auto* d = static_cast<Device*>(self);
        d->m_endWatch = g_timeout_add(kEndWatchMs, &Device::onEndWatch, d);
        return G_SOURCE_REMOVE;
    }, this);
}

void Device::finishOpen()
{
    if (m_transport != Transport::Opening)
        return;
    if (m_redirected) {
        failOpen(kRedirect);
        return;
    }
    if (m_openTimer)
        g_source_remove(m_openTimer);
    m_openTimer = 0;
    if (isNoMediaFile(foundType())) {
        failOpen(kInvalidFile);
        return;
    }
    gint videoStreams = 0, audioStreams = 0;
    g_object_get(m_playbin, "n-video", &videoStreams, "n-audio", &audioStreams, nullptr);
    if (videoStreams == 0 && audioStreams == 0) {
        failOpen(m_missingPlugin.empty() ? kInvalidFile : kMissingCodec, m_missingPlugin);
        return;
    }
    m_hasVideo = videoStreams > 0;
    if (m_hasVideo && !m_pipeline->showsVideo()) {
        failOpen(kPlaybackFailed);
        return;
    }
    setTransport(Transport::Stopped);
    if (m_hasVideo)
        m_pipeline->showVideo(m_title);
    p::Message reply = Host::replyTo(m_openSeq, m_id);
    capabilities(reply.values[p::kCapsBits], reply.values[p::kCapsDeviceType]);
    status(p::kLength, reply.values[p::kOpenLength]);
    status(p::kMode, reply.values[p::kOpenMode]);
    status(p::kPosition, reply.values[p::kOpenPosition]);
    m_host.send(reply);
}

void Device::failOpen(std::uint32_t error, const std::string& detail)
{
    teardown();
    setTransport(Transport::OpenFailed);   // never used again; the host drops it
    m_host.reply(m_openSeq, m_id, error, 0, 0, 0, detail);
    m_host.discard(m_id);
}

void Device::failOpenStuck(std::uint32_t error)
{
    setTransport(Transport::OpenFailed);
    m_host.reply(m_openSeq, m_id, error, p::kRestartHost);
}

gboolean Device::onOpenTimeout(gpointer self)
{
    auto* d = static_cast<Device*>(self);
    d->m_openTimer = 0;
    // The pipeline never prerolled; a parser may be spinning in its thread, so
    // stopping the pipeline could block too. The client restarts the host.
    d->failOpenStuck(kPrerollTimeout);
    return G_SOURCE_REMOVE;
}

// The parser's duration; until it has one (a VBR MP3 without a seek table
// gets it only after some frames), an estimate from the size and bitrate.
void Device::updateLength()
{
    gint64 ns = 0;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
        m_lengthMs = toMs(ns);
        m_lengthKnown = true;
        return;
    }
    if (m_lengthKnown || m_fileBytes <= 0)
        return;
    GstTagList* tags = nullptr;
    g_signal_emit_by_name(m_playbin, "get-audio-tags", 0, &tags);
    if (!tags)
        return;
    guint bitrate = 0;
    if (!gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate))
        gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate);
    gst_tag_list_unref(tags);
    if (bitrate > 0)
        m_lengthMs = m_fileBytes * 8000 / bitrate;
}

void Device::capabilities(std::int64_t& bits, std::int64_t& deviceType) const
{
    bits = p::kCanPlay | (m_hasVideo ? std::int64_t(p::kHasVideo) : 0);
    deviceType = deviceTypeOf(foundType());
}

void Device::sendOwedNotice(int kind)
{
    if (m_notice == Notice::None)
        return;
    m_notice = Notice::None;
    m_host.notice(*this, kind);
}

void Device::sendDeferredNotice()
{
    if (m_notice == Notice::AfterReply)
        sendOwedNotice(p::kSuccessful);
}

void Device::abortNotify()
{
    sendOwedNotice(p::kAborted);
}

std::uint32_t Device::play(bool notify)
{
    if (!prerolled())
        return kInvalidDeviceId;
    if (notify)
        sendOwedNotice(p::kSuperseded);
    if (m_transport == Transport::Failed)
        return playbackError();
    if (m_transport == Transport::AtEnd) {
        // Playing from the end: done at once. Its notice goes right after
        // the reply (sendDeferredNotice).
        if (notify)
            m_notice = Notice::AfterReply;
        return kNone;
    }
    if (!setTransport(Transport::Playing))
        return kPlaybackFailed;
    if (notify)
        m_notice = Notice::WhenDone;
    return kNone;
}

std::uint32_t Device::pause()
{
    if (!prerolled())
        return kInvalidDeviceId;
    if (m_transport == Transport::Failed)
        return playbackError();
    if (m_transport == Transport::Playing)
        setTransport(Transport::Paused);
    return kNone;
}

std::uint32_t Device::resume(bool notify)
{
    return play(notify);
}

std::uint32_t Device::stop()
{
    sendOwedNotice(p::kAborted);
    if (!prerolled())
        return kInvalidDeviceId;
    if (m_transport == Transport::Failed)
        return playbackError();
    // A device at its end stays there.
    if (m_transport == Transport::Playing || m_transport == Transport::Paused)
        setTransport(Transport::Stopped);
    return kNone;
}

void Device::seekToStart(std::uint32_t seq)
{
    sendOwedNotice(p::kAborted);
    if (!playable()) {
        m_host.reply(seq, m_id, prerolled() ? playbackError() : kInvalidDeviceId);
        return;
    }
    if (m_seeking)
        finishSeek();
    setTransport(Transport::Stopped);
    m_positionMs = 0;
    if (!gst_element_seek_simple(m_playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0)) {
        m_host.reply(seq, m_id, kNone);
        return;
    }
    m_seeking = true;
    m_seekSeq = seq;
    m_seekTimer = g_timeout_add(kSeekTimeoutMs, &Device::onSeekTimeout, this);
}

gboolean Device::onSeekTimeout(gpointer self)
{
    auto* d = static_cast<Device*>(self);
    d->m_seekTimer = 0;
    d->finishSeek();
    return G_SOURCE_REMOVE;
}

void Device::finishSeek()
{
    if (!m_seeking)
        return;
    m_seeking = false;
    if (m_seekTimer)
        g_source_remove(m_seekTimer);
    m_seekTimer = 0;
    m_host.reply(m_seekSeq, m_id, playbackError());
}

std::uint32_t Device::status(std::int64_t item, std::int64_t& value)
{
    if (!prerolled())
        return kInvalidDeviceId;
    gint64 ns = 0;
    switch (item) {
    case p::kLength:
        // Asked each time: a VBR file's length estimate changes as it plays.
        if (lengthMayChange())
            updateLength();
        value = m_lengthMs;
        return kNone;
    case p::kPosition:
        if (m_transport == Transport::AtEnd) {
            value = m_lengthMs;
            return kNone;
        }
        if (m_transport != Transport::Failed && !m_seeking
            && gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
            m_positionMs = toMs(ns);
        value = m_lengthMs > 0 ? std::min(m_positionMs, m_lengthMs) : m_positionMs;
        return kNone;
    case p::kMode:
        value = m_seeking                           ? p::kModeSeeking
            : m_transport == Transport::Playing ? p::kModePlaying
            : m_transport == Transport::Paused  ? p::kModePaused
                                                : p::kModeStopped;
        return kNone;
    default:
        return kInternal;
    }
}

bool Device::advancing(std::int64_t positionMs) const
{
    if (m_transport != Transport::Playing || m_seeking)
        return false;
    if (m_lengthMs > 0 && positionMs >= m_lengthMs)
        return false;
    GstState current = GST_STATE_VOID_PENDING;
    gst_element_get_state(m_playbin, &current, nullptr, 0);
    return current == GST_STATE_PLAYING;
}

} // namespace mediahost
