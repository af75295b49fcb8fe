#include "platform/media/StatusCache.h"

#include <algorithm>

namespace mci {

namespace {

// How soon after the open's reply a status read may still be answered from it.
constexpr qint64 kOpenStatusMs = 50;

// How long a position reading taken while playing answers position reads,
// moved on by the time since, before the host is asked again.
constexpr qint64 kAdvancingMs = 1000;

std::int32_t clamped(std::int64_t value)
{
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

StatusCache::StatusCache()
{
    m_clock.start();
}

void StatusCache::opened(DeviceId id, std::int32_t mode, std::int32_t position, std::int32_t length)
{
    Entry& e = m_entries[id];
    e = Entry{};
    e.opened[int(StatusItem::Position)] = position;
    e.opened[int(StatusItem::Length)] = length;
    e.opened[int(StatusItem::Mode)] = mode;
    e.openedAtMs = m_clock.elapsed();
}

std::optional<std::int32_t> StatusCache::takeOpened(DeviceId id, StatusItem item)
{
    const int index = int(item);
    auto it = m_entries.find(id);
    if (it == m_entries.end() || index < 0 || index >= 3)
        return std::nullopt;
    std::optional<std::int32_t> value;
    std::swap(value, it->second.opened[index]);
    if (value && m_clock.elapsed() - it->second.openedAtMs <= kOpenStatusMs)
        return value;
    return std::nullopt;
}

// While a device plays, its position is the pipeline's clock time. A host
// says a device advances as soon as it plays, but its clock may not run yet
// (a sound output can take a second to start): so only a reading whose
// position moved on from the one before, both advancing and with no command
// between, shows a running clock. Such a reading answers position reads for
// kAdvancingMs, moved on by the time since (a running clock keeps real time)
// and up to the length; the indicators' ticks then ask the host once a
// second, not ten times. A reading that did not move, or that is behind what
// was answered here since the reading before (the clock slowed or stopped),
// stops the answers here until two readings show the clock running again.
void StatusCache::reading(DeviceId id, std::int32_t position, std::int32_t length, bool advancing)
{
    Entry& e = m_entries[id];
    const Reading now{position, length, m_clock.nsecsElapsed(), advancing};
    e.running.reset();
    const bool behind = e.answered && position < *e.answered;
    e.answered.reset();
    if (advancing && !behind && e.last && e.last->advancing && position > e.last->position && now.atNs > e.last->atNs) {
        e.running = now;
    }
    e.last = now;
}

bool StatusCache::position(DeviceId id, std::int32_t& position, std::int32_t& length)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.running)
        return false;
    const Reading& r = *it->second.running;
    const qint64 sinceNs = m_clock.nsecsElapsed() - r.atNs;
    if (sinceNs >= 0 && sinceNs <= kAdvancingMs * 1000000) {
        const std::int64_t moved = std::int64_t(r.position) + sinceNs / 1000000;
        position = clamped(r.length > 0 ? std::min<std::int64_t>(moved, r.length) : moved);
        length = r.length;
        it->second.answered = position;
        return true;
    }
    it->second.running.reset();
    return false;
}

void StatusCache::forget(DeviceId id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    Entry& e = it->second;
    const std::optional<Reading> last = e.last;
    e = Entry{};
    e.last = last;
}

void StatusCache::drop(DeviceId id)
{
    m_entries.erase(id);
}

void StatusCache::forgetAll()
{
    m_entries.clear();
}

} // namespace mci
