#pragma once
// The search prefix of type-ahead in lists and selectors: each typed character
// is added, Backspace removes the last one, and the prefix is first emptied
// when 500 ms or more have passed since the previous key. A key event's own
// time counts when it has one (the window system's, when the key was
// typed), so that keys typed while a handler ran are not taken as a pause;
// otherwise the clock's at the call.
#include <QString>

#include <cstdint>
#include <functional>

class QKeyEvent;

class TypeAhead {
public:
    using Clock = std::function<std::int64_t()>;   // milliseconds, monotonic
    static constexpr std::int64_t ResetMs = 500;

    TypeAhead();

    void setClock(Clock clock) { m_clock = std::move(clock); }

    // A key that type-ahead takes: a printable character without Ctrl, Alt or
    // Meta, or Backspace.
    static bool takes(const QKeyEvent* e);

    // Applies the key and returns the prefix after it.
    const QString& key(const QKeyEvent* e);
    // `eventTime`: the key's own time in ms, 0 when it has none.
    const QString& type(const QString& text, quint64 eventTime = 0);
    const QString& backspace(quint64 eventTime = 0);

    const QString& prefix() const { return m_prefix; }

private:
    void expire(quint64 eventTime);

    Clock m_clock;
    QString m_prefix;
    std::int64_t m_last = 0;       // the clock at the previous key
    quint64 m_lastEvent = 0;       // the previous key's own time, 0 if none
    bool m_any = false;
};

// The first of `count` rows whose text begins with `prefix`, letter case
// ignored; -1 when none does.
int findPrefix(const QString& prefix, int count, const std::function<QString(int)>& textOf);
