/*
 * Lets media tests run a client whose sound and picture go to fake sinks, record its completion
 * notices and read its status as plain values.
 */
#pragma once
// A media client on headless sinks for the media tests, and a recorder of its
// completion notices.
#include "platform/media/MciClient.h"
#include "platform/media/MciErrors.h"
#include "support/TestSupport.h"

#include <QFile>

#include <memory>
#include <utility>
#include <vector>

namespace media_test {

inline mci::HostOptions headlessOptions()
{
    mci::HostOptions options;
    options.hostPath = testing_support::mediaHostBinary();
    // With sync=true the fake sinks wait for the clock, so playback takes its real time instead of
    // rushing to the end.
    options.audioSink = QStringLiteral("fakesink sync=true");
    options.videoSink = QStringLiteral("fakesink sync=true");
    return options;
}

struct Recorder {
    std::vector<std::pair<mci::DeviceId, mci::Notify>> notices;
    explicit Recorder(mci::MciClient& client)
    {
        // The handler captures this, so the Recorder must stay at its address while the client can
        // still send notices.
        client.OnNotify = [this](mci::DeviceId id, mci::Notify n) { notices.emplace_back(id, n); };
    }
    bool has(mci::DeviceId id, mci::Notify n) const
    {
        for (const auto& [i, k] : notices)
            if (i == id && k == n)
                return true;
        return false;
    }
};

inline QByteArray fixturePath(const char* name)
{
    return QFile::encodeName(testing_support::fixture(QString::fromLatin1(name)));
}

inline std::int32_t statusOf(mci::MciClient& c, mci::DeviceId id, mci::StatusItem item)
{
    std::int32_t v = -1;
    const mci::ErrorCode e = c.status(id, item, v);
    // Folds a failure into the value: error 5 comes back as -1005, so a failed comparison shows
    // the code.
    return e == 0 ? v : -1000 - std::int32_t(e);
}

inline mci::Mode modeOf(mci::MciClient& c, mci::DeviceId id)
{
    return mci::Mode(statusOf(c, id, mci::StatusItem::Mode));
}

} // namespace media_test
