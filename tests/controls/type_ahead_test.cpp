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
