// The type-ahead prefix and its 500 ms rule, on a clock the test moves.
#include "controls/TypeAhead.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {

TEST(TypeAhead, PrefixGrowsShrinksAndExpiresAfter500ms)
{
    std::int64_t now = 10'000;
    TypeAhead t;
    t.setClock([&] { return now; });
    const struct {
        std::int64_t after;   // ms since the previous key
        const char* key;      // "\b" for Backspace
        const char* prefix;
    } steps[] = {
        {0, "a", "a"},
        {100, "b", "ab"},
        {499, "c", "abc"},
        {499, "\b", "ab"},
        {500, "x", "x"},      // 500 ms empty the prefix first
        {10, "y", "xy"},
        {1000, "\b", ""},     // after a pause Backspace leaves nothing
        {10, "\b", ""},
        {10, "Z", "Z"},
        {600, " ", " "},
    };
    for (const auto& s : steps) {
        now += s.after;
        const QString& prefix = QByteArray(s.key) == "\b" ? t.backspace() : t.type(QString::fromUtf8(s.key));
        EXPECT_EQ(prefix, QString::fromUtf8(s.prefix)) << "after " << s.after << " key " << s.key;
    }
}

// Keys typed while a handler ran (opening the first file starts the media
// host) arrive late and together; their own times still tell the pause.
TEST(TypeAhead, AKeysOwnTimeCountsRatherThanWhenItIsHandled)
{
    std::int64_t now = 10'000;
    TypeAhead t;
    t.setClock([&] { return now; });
    const struct {
        std::int64_t handledAfter;   // clock ms since the previous key was handled
        quint64 typedAt;             // the key event's own time; 0 for none
        const char* key;
        const char* prefix;
    } steps[] = {
        {0, 5'000, "b", "b"},
        {900, 5'100, "a", "ba"},             // handled late, typed 100 ms after "b"
        {0, 5'250, "d", "bad"},
        {10, 5'750, "x", "x"},               // typed 500 ms after "d"
        {10, 0, "y", "xy"},                  // no time of its own: the clock's 10 ms
        {600, 0, "z", "z"},
        {600, 0xFFFF'FF00u, "p", "p"},       // after a key with no time, the clock's pause
        {0, 0x0000'0010u, "q", "pq"},        // 272 ms later: the window system's 32-bit time wraps
        {0, 0x0000'0300u, "\b", ""},         // 752 ms later: empty, then Backspace
    };
    for (const auto& s : steps) {
        now += s.handledAfter;
        const bool back = QByteArray(s.key) == "\b";
        QKeyEvent e(QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
                    back ? QStringLiteral("\b") : QString::fromUtf8(s.key));
        e.setTimestamp(s.typedAt);
        EXPECT_EQ(t.key(&e), QString::fromUtf8(s.prefix)) << "key " << s.key << " typed at " << s.typedAt;
    }
}

TEST(TypeAhead, TakesPrintableKeysAndBackspaceOnly)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        bool taken;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", true},
        {Qt::Key_A, Qt::ShiftModifier, "A", true},
        {Qt::Key_Space, Qt::NoModifier, " ", true},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", true},
        {Qt::Key_A, Qt::ControlModifier, "\x01", false},
        {Qt::Key_S, Qt::ControlModifier, "s", false},
        {Qt::Key_Down, Qt::NoModifier, "", false},
        {Qt::Key_Return, Qt::NoModifier, "\r", false},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", false},
    };
    for (const auto& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(TypeAhead::takes(&e), c.taken) << c.key;
    }
}

TEST(TypeAhead, FindPrefixIgnoresCaseAndTakesTheFirst)
{
    const QStringList rows = {"alpha.mp3", "Beta.mp3", "beat.wav", "[Bonus.mp3]"};
    auto textOf = [&](int i) { return rows[i]; };
    EXPECT_EQ(findPrefix("b", int(rows.size()), textOf), 1);
    EXPECT_EQ(findPrefix("BEA", int(rows.size()), textOf), 2);
    EXPECT_EQ(findPrefix("[b", int(rows.size()), textOf), 3);
    EXPECT_EQ(findPrefix("q", int(rows.size()), textOf), -1);
}

} // namespace
