/*
 * Serves the player's requests from one socket on the GLib main loop. Each readable event drains
 * the socket; every decoded request goes through handle(), which finds the device by id, calls it
 * and sends a reply with the request's seq. Open is the exception: the device gets the seq and a
 * successful start sends no reply from here. Notices, typed keys and activation tokens leave
 * through the same send(). Devices that failed to open and freed heap memory are dealt with later,
 * from idle and timer callbacks.
 */
#include "mediahost/Host.h"

#include <csignal>
#include <cstdlib>

#include <glib-unix.h>
#include <malloc.h>
#include <unistd.h>

#include "mediahost/Sandbox.h"
#include "mediahost/VideoOutput.h"
#include "protocol/MciErrors.h"

namespace mediahost {

using mci::protocol::Message;
using mci::protocol::Op;

Host::Host(int fd, DeviceSettings settings, bool testCommands)
    : m_fd(fd), m_settings(std::move(settings)), m_testCommands(testCommands)
{
    // A null context means the default one, which is also where the fd watch, idle and timer
    // sources below attach.
    m_loop = g_main_loop_new(nullptr, FALSE);
    forwardKeysTo([this](const TypedKey& key) { forwardKey(key); });
    forwardActivationTo([this](const std::string& token) {
        Message m;
        m.op = Op::Activation;
        m.text = token;
        send(m);
    });
}

Host::~Host()
{
    // Both callbacks captured `this`, so they are cleared before anything is torn down.
    forwardKeysTo({});
    forwardActivationTo({});
    // A source still pending would otherwise fire with a pointer to a destroyed host.
    if (m_discardIdle)
        g_source_remove(m_discardIdle);
    if (m_trimTimer)
        g_source_remove(m_trimTimer);
    m_discarded.clear();
    m_devices.clear();
    // Comes after the devices, since a closing device may hand its pipeline back to the host.
    m_spare.reset();
    g_main_loop_unref(m_loop);
}

int Host::run()
{
    g_unix_fd_add(m_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &Host::onSocket, this);
    // Requests are only read once the loop runs, so no reply can go out ahead of this hello.
    Message hello;
    hello.op = Op::Hello;
    hello.values[0] = getpid();
    send(hello);
    g_main_loop_run(m_loop);
    return 0;
}

gboolean Host::onSocket(gint fd, GIOCondition, gpointer self)
{
    auto* host = static_cast<Host*>(self);
    // Handles everything already queued before returning to the main loop; only Nothing or Closed
    // ends it.
    for (;;) {
        Message request;
        switch (mci::protocol::receiveMessage(fd, request)) {
        case mci::protocol::Received::Message:
            host->handle(request);
            break;
        case mci::protocol::Received::Malformed:
            host->reply(request.seq, 0, mci::err::kInternal);
            break;
        case mci::protocol::Received::Nothing:
            return G_SOURCE_CONTINUE;
        case mci::protocol::Received::Closed:
            // The player has gone. Tearing down could block on a stuck
            // pipeline, so the alarm ends the process if it takes too long.
            alarm(2);
            g_main_loop_quit(host->m_loop);
            return G_SOURCE_REMOVE;
        }
    }
}

void Host::send(const Message& message)
{
    if (!mci::protocol::sendMessage(m_fd, message))
        g_main_loop_quit(m_loop);
}

void Host::reply(std::uint32_t seq, std::uint32_t device, std::uint32_t error, std::uint32_t flags,
                 std::int64_t v0, std::int64_t v1, const std::string& text)
{
    Message m = replyTo(seq, device, error);
    m.flags = flags;
    m.values[0] = v0;
    m.values[1] = v1;
    m.text = text;
    send(m);
}

Message Host::replyTo(std::uint32_t seq, std::uint32_t device, std::uint32_t error)
{
    Message m;
    m.op = Op::Reply;
    m.seq = seq;
    m.device = device;
    m.error = error;
    return m;
}

void Host::notice(const Device& device, int kind)
{
    Message m;
    m.op = Op::Notice;
    m.device = device.id();
    m.generation = device.generation();
    m.values[0] = kind;
    send(m);
}

void Host::forwardKey(const TypedKey& key)
{
    Message m;
    m.op = Op::Key;
    m.values[mci::protocol::kKeyCode] = key.code;
    m.values[mci::protocol::kKeyState] = key.state;
    m.values[mci::protocol::kKeyRate] = key.rate;
    m.values[mci::protocol::kKeyDelay] = key.delay;
    send(m);
}

void Host::discard(std::uint32_t id)
{
    // The id leaves m_devices at once, so find() no longer sees it, but the object lives on in
    // m_discarded because one of its own methods may still be on the stack.
    auto it = m_devices.find(id);
    if (it == m_devices.end())
        return;
    m_discarded[id] = std::move(it->second);
    m_devices.erase(it);
    if (!m_discardIdle)
        m_discardIdle = g_idle_add(&Host::onDiscard, this);
}

gboolean Host::onDiscard(gpointer self)
{
    auto* host = static_cast<Host*>(self);
    // Cleared first: the source is gone after this return, and a later discard() must be able to
    // schedule a new one.
    host->m_discardIdle = 0;
    host->m_discarded.clear();
    return G_SOURCE_REMOVE;
}

// A closed pipeline frees megabytes (a soundfont's samples, decoder buffers);
// once the user has stopped flipping through files, hand them back to the
// system rather than keep the peak resident.
void Host::scheduleTrim()
{
    // Each close restarts the wait: closes at 0 and 200 ms give a single trim at about 450 ms.
    if (m_trimTimer)
        g_source_remove(m_trimTimer);
    m_trimTimer = g_timeout_add(250, &Host::onTrim, this);
}

gboolean Host::onTrim(gpointer self)
{
    static_cast<Host*>(self)->m_trimTimer = 0;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
}

std::unique_ptr<Pipeline> Host::takePipeline()
{
    // Moving out leaves m_spare null, so a second open before any pipeline comes back builds its
    // own.
    if (m_spare)
        return std::move(m_spare);
    return Pipeline::make(m_settings);
}

void Host::givePipeline(std::unique_ptr<Pipeline> pipeline)
{
    // With a spare already kept, the pipeline passed in is destroyed on return.
    if (!m_spare)
        m_spare = std::move(pipeline);
}

Device* Host::find(std::uint32_t id)
{
    auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : it->second.get();
}

// Requests that only the tests send. A host started for the player answers
// them as it answers a request it does not know.
void Host::handleTestRequest(const Message& r)
{
    if (!m_testCommands) {
        reply(r.seq, 0, mci::err::kInternal);
        return;
    }
    switch (r.op) {
    case Op::TestHang:
        // pause() returns after a handled signal, hence the loop; the main loop stays blocked
        // here.
        for (;;)
            pause();
    case Op::TestCrash:
        std::abort();
    case Op::TestProbeSandbox: {
        const SandboxProbe probe = probeSandbox(r.text, int(r.values[0]));
        reply(r.seq, 0, mci::err::kNone, 0, probe.networkErrno, probe.fileErrno, probe.networkStep);
        return;
    }
    default:
        return;
    }
}

void Host::handle(const Message& r)
{
    using namespace mci::err;
    const bool notify = r.flags & mci::protocol::kNotify;
    if (r.op == Op::TestHang || r.op == Op::TestCrash || r.op == Op::TestProbeSandbox) {
        handleTestRequest(r);
        return;
    }
    if (r.op == Op::Open) {
        // Valid ids run from 1 to 0xFFFF and must not be open already; 0x10000 is refused.
        if (find(r.device) || r.device == 0 || r.device > 0xFFFF) {
            reply(r.seq, r.device, kInvalidDeviceId);
            return;
        }
        auto device = std::make_unique<Device>(*this, r.device, r.generation, m_settings);
        Device* d = device.get();
        // Stored before open() runs, because discard() looks a failed device up in this map.
        m_devices[r.device] = std::move(device);
        d->open(r.text, r.seq);
        return;
    }
    Device* d = find(r.device);
    if (!d) {
        reply(r.seq, r.device, kInvalidDeviceId);
        return;
    }
    switch (r.op) {
    case Op::Close:
        d->abortNotify();
        m_devices.erase(r.device);
        reply(r.seq, r.device, kNone);
        scheduleTrim();
        break;
    case Op::Play:
        reply(r.seq, r.device, d->play(notify));
        // Called after the reply is sent, so a notice held back during play() follows the reply on
        // the socket.
        d->sendDeferredNotice();
        break;
    case Op::Pause:
        reply(r.seq, r.device, d->pause());
        break;
    case Op::Resume:
        reply(r.seq, r.device, d->resume(notify));
        d->sendDeferredNotice();
        break;
    case Op::Stop:
        reply(r.seq, r.device, d->stop());
        break;
    case Op::SeekToStart:
        d->seekToStart(r.seq);
        break;
    case Op::Status: {
        Message m = replyTo(r.seq, r.device);
        m.error = d->status(r.values[0], m.values[0]);
        // A position reply also carries the length and whether playback is advancing, so one
        // request fetches all three.
        if (m.error == kNone && r.values[0] == mci::protocol::kPosition) {
            d->status(mci::protocol::kLength, m.values[mci::protocol::kStatusLength]);
            m.values[mci::protocol::kStatusAdvancing] = d->advancing(m.values[0]);
        }
        send(m);
        break;
    }
    case Op::Capabilities: {
        std::int64_t bits = 0, type = 0;
        d->capabilities(bits, type);
        reply(r.seq, r.device, kNone, 0, bits, type);
        break;
    }
    // Reached only with an open device; an unknown request for an unknown id has already been
    // answered with kInvalidDeviceId.
    default:
        reply(r.seq, r.device, kInternal);
        break;
    }
}

} // namespace mediahost
