#pragma once
// A media client without a media host, for tests of what sits on top of one
// (the device model, the player's buttons): devices that play as the test
// says, a log of the commands in the order they came, and notices sent when
// the test sends them.
#include "protocol/MciErrors.h"
#include "platform/media/MediaClient.h"

#include <map>
#include <string>
#include <vector>

namespace media_test {

class FakeMediaClient : public mci::MediaClient {
public:
    struct Device {
        QByteArray file;
        mci::Mode mode = mci::Mode::Stopped;
        std::int32_t position = 0;
        std::int32_t length = 1000;
        bool lost = false;
        bool notifyPending = false;
    };

    // Commands in order, as "open <file>", "play", "pause", "resume", "stop",
    // "seek", "close", "position", "length", "mode".
    std::vector<std::string> log;
    std::map<mci::DeviceId, Device> devices;
    mci::Capabilities caps{.canPlay = true, .deviceType = mci::DeviceType::WaveAudio};

    Device* device(mci::DeviceId id)
    {
        auto it = devices.find(id);
        return it == devices.end() ? nullptr : &it->second;
    }

    // The play of `id` ends as `kind` says: at the end for Successful,
    // where it is for the others.
    void finish(mci::DeviceId id, mci::Notify kind)
    {
        Device* d = device(id);
        if (d) {
            d->notifyPending = false;
            if (kind == mci::Notify::Successful) {
                d->mode = mci::Mode::Stopped;
                d->position = d->length;
            }
        }
        emit noticed(id, kind);
    }
    // The host goes away: every device is lost, a playing one reports it.
    void loseHost()
    {
        for (auto& [id, d] : devices) {
            d.lost = true;
            if (d.notifyPending) {
                d.notifyPending = false;
                emit noticed(id, mci::Notify::Failure);
            }
        }
    }

    mci::ErrorCode open(const QByteArray& fileName, mci::DeviceId& id) override
    {
        log.push_back("open " + fileName.toStdString());
        id = 0;
        if (fileName.isEmpty())
            return mci::err::kNoFileName;
        if (fileName.contains("missing"))
            return mci::err::kFileNotFound;
        id = ++m_lastId;
        devices[id] = Device{.file = fileName};
        return mci::err::kNone;
    }
    mci::ErrorCode close(mci::DeviceId id) override
    {
        log.push_back("close");
        return devices.erase(id) ? mci::err::kNone : mci::err::kInvalidDeviceId;
    }
    mci::ErrorCode play(mci::DeviceId id, bool notify) override
    {
        return command("play", id, [&](Device& d) {
            d.mode = mci::Mode::Playing;
            d.notifyPending = notify;
        });
    }
    mci::ErrorCode pause(mci::DeviceId id) override
    {
        // A paused play owes no notice here (the host's would come with the resume).
        return command("pause", id, [](Device& d) {
            d.mode = mci::Mode::Paused;
            d.notifyPending = false;
        });
    }
    mci::ErrorCode resume(mci::DeviceId id, bool notify) override
    {
        return command("resume", id, [&](Device& d) {
            d.mode = mci::Mode::Playing;
            d.notifyPending = notify;
        });
    }
    mci::ErrorCode stop(mci::DeviceId id) override
    {
        return command("stop", id, [](Device& d) {
            d.mode = mci::Mode::Stopped;
            d.notifyPending = false;
        });
    }
    mci::ErrorCode seekToStart(mci::DeviceId id) override
    {
        return command("seek", id, [](Device& d) { d.position = 0; });
    }
    mci::ErrorCode status(mci::DeviceId id, mci::StatusItem item, std::int32_t& value) override
    {
        static const char* const names[] = {"position", "length", "mode"};
        return command(names[int(item)], id, [&](Device& d) {
            value = item == mci::StatusItem::Position ? d.position
                    : item == mci::StatusItem::Length ? d.length
                                                      : std::int32_t(d.mode);
        });
    }
    mci::ErrorCode positionAndLength(mci::DeviceId id, std::int32_t& position, std::int32_t& length) override
    {
        return command("position", id, [&](Device& d) {
            position = d.position;
            length = d.length;
        });
    }
    mci::ErrorCode capabilities(mci::DeviceId id, mci::Capabilities& out) override
    {
        if (!device(id))
            return mci::err::kInvalidDeviceId;
        out = caps;
        return mci::err::kNone;
    }

private:
    template <class F>
    mci::ErrorCode command(const char* name, mci::DeviceId id, F&& f)
    {
        log.push_back(name);
        Device* d = device(id);
        if (!d)
            return mci::err::kInvalidDeviceId;
        if (d->lost)
            return mci::err::kDeviceLost;
        f(*d);
        return mci::err::kNone;
    }
    mci::DeviceId m_lastId = 0;
};

} // namespace media_test
