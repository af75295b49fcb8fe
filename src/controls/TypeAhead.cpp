/*
 * Builds a search prefix from key presses and finds the first row that begins with it. Typing and
 * Backspace both go through expire() first, which drops a stale prefix before the key is applied
 * and records this key's times for the next one. key() appends the event's text unchecked, so
 * takes() has to be asked beforehand.
 */
#include "controls/TypeAhead.h"

#include <QKeyEvent>

#include <algorithm>

#include <chrono>

TypeAhead::TypeAhead()
    : m_clock([] {
          using namespace std::chrono;
          return std::int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      })
{
}

bool TypeAhead::takes(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (e->key() == Qt::Key_Backspace)
        return true;
    const QString text = e->text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

void TypeAhead::expire(quint64 eventTime)
{
    const std::int64_t now = m_clock();
    // X times are 32-bit milliseconds that wrap; their difference does not.
    const std::int64_t since = eventTime && m_lastEvent ? std::int64_t(quint32(eventTime - m_lastEvent)) : now - m_last;
    // Event times 4294967200 and then 100 differ by 196 after the 32-bit wrap, which is under 500,
    // so the prefix stays.
    if (m_any && since >= ResetMs)
        m_prefix.clear();
    m_last = now;
    m_lastEvent = eventTime;
    m_any = true;
}

const QString& TypeAhead::type(const QString& text, quint64 eventTime)
{
    expire(eventTime);
    m_prefix += text;
    return m_prefix;
}

const QString& TypeAhead::backspace(quint64 eventTime)
{
    expire(eventTime);
    // On an empty prefix, for instance one just expired, this does nothing.
    m_prefix.chop(1);
    return m_prefix;
}

const QString& TypeAhead::key(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Backspace ? backspace(e->timestamp()) : type(e->text(), e->timestamp());
}

int findPrefix(const QString& prefix, int count, const std::function<QString(int)>& textOf)
{
    for (int i = 0; i < count; ++i) {
        if (textOf(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
