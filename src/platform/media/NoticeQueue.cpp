/*
 * A bounded first-in, first-out queue drained by a zero-delay timer; push only stores, so delivery
 * needs a later schedule or deliver.
 */
#include "platform/media/NoticeQueue.h"

#include "platform/Guard.h"

#include <QTimer>

namespace mci {

NoticeQueue::NoticeQueue(QObject* context, std::function<bool(const Notice&)> current,
                         std::function<void(DeviceId, Notify)> handOn)
    : m_context(context), m_current(std::move(current)), m_handOn(std::move(handOn))
{
}

bool NoticeQueue::push(const Notice& notice)
{
    if (m_queue.size() >= kCapacity)
        return false;
    m_queue.push_back(notice);
    return true;
}

void NoticeQueue::schedule()
{
    if (m_scheduled || m_queue.empty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, m_context, [this] {
        // Cleared before delivery, so a handler's schedule can arm another timer.
        m_scheduled = false;
        guard::run([this] { deliver(); });
    });
}

void NoticeQueue::deliver()
{
    if (m_delivering)
        return;
    m_delivering = true;
    // Resets the flag even if a handler throws; left set, it would block every later delivery.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_delivering};
    while (!m_queue.empty()) {
        const Notice n = m_queue.front();
        m_queue.pop_front();
        // Checked only now, as an earlier handler may have closed the device.
        if (m_current(n))
            m_handOn(n.device, n.kind);
    }
}

} // namespace mci
