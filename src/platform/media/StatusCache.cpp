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

// While a device plays, its position is the pipeline's clock time, so a
// reading the host marked as advancing, plus the time since, is what the host
// would answer now (up to the length, where the position stops). Such a
// reading answers reads for kAdvancingMs, until a command or a notice for the
// device; the indicators' ticks then ask the host once a second, not ten times.
void StatusCache::reading(DeviceId id, std::int32_t position, std::int32_t length, bool advancing)
{
    if (advancing)
        m_entries[id].advancing = Reading{position, length, m_clock.nsecsElapsed()};
}

bool StatusCache::position(DeviceId id, std::int32_t& position, std::int32_t& length)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.advancing)
        return false;
    const Reading& r = *it->second.advancing;
    const qint64 sinceNs = m_clock.nsecsElapsed() - r.atNs;
    if (sinceNs >= 0 && sinceNs <= kAdvancingMs * 1000000) {
        const std::int64_t moved = std::int64_t(r.position) + sinceNs / 1000000;
        position = clamped(r.length > 0 ? std::min<std::int64_t>(moved, r.length) : moved);
        length = r.length;
        return true;
    }
    it->second.advancing.reset();
    return false;
}

void StatusCache::forget(DeviceId id)
{
    m_entries.erase(id);
}

void StatusCache::forgetAll()
{
    m_entries.clear();
}

} // namespace mci
