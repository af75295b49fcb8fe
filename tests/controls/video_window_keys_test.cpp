// Keys typed into a video window that holds the keyboard reach the focused
// control of the player's window: which keys, with which modifiers and text,
// a held key's repeat and what ends it, a modal window above, and the media
// player control passing on only what its own video window can have typed.
#include "controls/TMediaPlayer.h"
#include "controls/VideoWindowKeys.h"
#include "support/FakeMediaClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

using testing_support::waitUntil;

namespace {

// Kernel key codes.
constexpr std::uint32_t kDown = 108, kUp = 103, kTab = 15, kReturn = 28, kKeypadEnter = 96, kSpace = 57,
                        kBackspace = 14, kLeftShift = 42, kLeftCtrl = 29, kLeftAlt = 56, kRightAlt = 100, kA = 30,
                        kZ = 44, kMeta = 125;

struct Seen {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
};

// A control that takes the focus and notes every key it gets.
class Recorder : public QWidget {
public:
    std::vector<Seen> keys;
    Recorder() { setFocusPolicy(Qt::StrongFocus); }
    int autoRepeats() const
    {
        return int(std::count_if(keys.begin(), keys.end(), [](const Seen& s) { return s.autoRepeat; }));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            keys.push_back({e->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat()});
            return true;
        }
        return QWidget::event(e);
    }
};

// A window with a recorder in it, focused; the keys go to its window.
struct Window {
    QWidget window;
    Recorder* recorder = new Recorder;
    VideoWindowKeys keys{&window};
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(recorder);
        recorder->setFocus();
    }
    // The window takes the keyboard, as when the video window gives it back.
    bool activate()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

mci::TypedKey typed(std::uint32_t code, mci::KeyState state, int rate = 0, int delay = 400)
{
    return {code, state, rate, delay};
}

struct KeyCase {
    const char* name;
    std::vector<std::uint32_t> modifiers;   // held first
    std::uint32_t code;
    int key;
    Qt::KeyboardModifiers expectedModifiers;
    const char* text;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoWindowKeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VideoWindowKeyCases, APressAndItsReleaseReachTheFocusedControl)
{
    const KeyCase& c = GetParam();
    Window w;
    for (std::uint32_t m : c.modifiers)
        w.keys.take(typed(m, mci::KeyState::Pressed));
    w.keys.take(typed(c.code, mci::KeyState::Pressed));
    w.keys.take(typed(c.code, mci::KeyState::Released));
    ASSERT_EQ(w.recorder->keys.size(), 2u);
    const QEvent::Type types[] = {QEvent::KeyPress, QEvent::KeyRelease};
    for (int i = 0; i < 2; ++i) {
        const Seen& s = w.recorder->keys[i];
        EXPECT_EQ(s.type, types[i]);
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.modifiers, c.expectedModifiers);
        EXPECT_EQ(s.text, QString::fromLatin1(c.text));
        EXPECT_FALSE(s.autoRepeat);
    }
}

const KeyCase kKeyCases[] = {
    {"Down", {}, kDown, Qt::Key_Down, Qt::NoModifier, ""},
    {"Return", {}, kReturn, Qt::Key_Return, Qt::NoModifier, "\r"},
    {"KeypadEnter", {}, kKeypadEnter, Qt::Key_Enter, Qt::KeypadModifier, "\r"},
    {"Space", {}, kSpace, Qt::Key_Space, Qt::NoModifier, " "},
    {"ShiftTab", {kLeftShift}, kTab, Qt::Key_Backtab, Qt::ShiftModifier, "\t"},
    {"CtrlDown", {kLeftCtrl}, kDown, Qt::Key_Down, Qt::ControlModifier, ""},
    {"AltSpace", {kLeftAlt}, kSpace, Qt::Key_Space, Qt::AltModifier, ""},
    {"AltGrSpace", {kRightAlt}, kSpace, Qt::Key_Space, Qt::AltModifier, ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, VideoWindowKeyCases, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// What a letter types depends on the layout; other keys have no use here.
TEST(VideoWindowKeys, LettersAndOtherKeysGoNowhere)
{
    Window w;
    for (std::uint32_t code : {kA, kZ, kMeta, 600u}) {
        w.keys.take(typed(code, mci::KeyState::Pressed, 25));
        w.keys.take(typed(code, mci::KeyState::Held, 25));
        w.keys.take(typed(code, mci::KeyState::Released, 25));
    }
    EXPECT_TRUE(w.recorder->keys.empty());
    EXPECT_EQ(w.keys.repeating(), 0u);
}

// A modifier released in the video window no longer applies.
TEST(VideoWindowKeys, AReleasedModifierNoLongerApplies)
{
    Window w;
    w.keys.take(typed(kLeftCtrl, mci::KeyState::Pressed));
    w.keys.take(typed(kLeftCtrl, mci::KeyState::Released));
    w.keys.take(typed(kDown, mci::KeyState::Pressed));
    // The window lost the keyboard: modifiers held there are forgotten.
    w.keys.take(typed(kLeftShift, mci::KeyState::Held));
    w.keys.take(typed(0, mci::KeyState::Left));
    w.keys.take(typed(kUp, mci::KeyState::Pressed));
    ASSERT_EQ(w.recorder->keys.size(), 2u);
    EXPECT_EQ(w.recorder->keys[0].modifiers, Qt::NoModifier);
    EXPECT_EQ(w.recorder->keys[1].modifiers, Qt::NoModifier);
}

TEST(VideoWindowKeys, AHeldKeyRepeatsAtTheWindowsRateUntilReleased)
{
    Window w;
    w.keys.take(typed(kDown, mci::KeyState::Pressed, 50, 100));
    ASSERT_EQ(w.recorder->keys.size(), 1u);
    EXPECT_FALSE(w.recorder->keys[0].autoRepeat);
    ASSERT_TRUE(waitUntil([&] { return w.recorder->autoRepeats() >= 3; }));
    for (const Seen& s : w.recorder->keys) {
        EXPECT_EQ(s.type, QEvent::KeyPress);
        EXPECT_EQ(s.key, Qt::Key_Down);
    }
    w.keys.take(typed(kDown, mci::KeyState::Released, 50, 100));
    EXPECT_EQ(w.keys.repeating(), 0u);
    EXPECT_EQ(w.recorder->keys.back().type, QEvent::KeyRelease);
}

// A key the user held as the video window took the keyboard acted already
// where it was pressed: it repeats on, with no press of its own.
TEST(VideoWindowKeys, AKeyHeldAsTheWindowTookTheKeyboardRepeatsOn)
{
    Window w;
    w.keys.take(typed(kDown, mci::KeyState::Held, 50, 100));
    EXPECT_TRUE(w.recorder->keys.empty());
    EXPECT_EQ(w.keys.repeating(), kDown);
    ASSERT_TRUE(waitUntil([&] { return w.recorder->autoRepeats() >= 2; }));
    // Taken again (the next video's window) it goes on as it was.
    const std::size_t before = w.recorder->keys.size();
    w.keys.take(typed(kDown, mci::KeyState::Held, 50, 100));
    EXPECT_EQ(w.recorder->keys.size(), before);
    EXPECT_EQ(w.keys.repeating(), kDown);
    // Another key pressed there takes over.
    w.keys.take(typed(kUp, mci::KeyState::Pressed, 50, 100));
    EXPECT_EQ(w.keys.repeating(), kUp);
    EXPECT_EQ(w.recorder->keys.back().key, Qt::Key_Up);
    EXPECT_FALSE(w.recorder->keys.back().autoRepeat);
}

// The video window gave the keyboard to the player's window: the held key
// repeats on until the toolkit brings its release there.
TEST(VideoWindowKeys, TheRepeatEndsWithTheReleaseInTheProgramsWindow)
{
    Window w;
    ASSERT_TRUE(w.activate());
    w.keys.take(typed(kDown, mci::KeyState::Held, 50, 100));
    w.keys.take(typed(0, mci::KeyState::Left, 50, 100));
    const int repeats = w.recorder->autoRepeats();
    ASSERT_TRUE(waitUntil([&] { return w.recorder->autoRepeats() >= repeats + 3; }));
    EXPECT_EQ(w.keys.repeating(), kDown) << "stopped while the program's window has the keyboard";
    QTest::keyRelease(w.recorder, Qt::Key_Down);
    EXPECT_EQ(w.keys.repeating(), 0u);
}

// Another key the user presses there ends it too.
TEST(VideoWindowKeys, TheRepeatEndsWithAnotherKeyInTheProgramsWindow)
{
    Window w;
    ASSERT_TRUE(w.activate());
    w.keys.take(typed(kDown, mci::KeyState::Pressed, 50, 100));
    w.keys.take(typed(0, mci::KeyState::Left, 50, 100));
    QTest::keyPress(w.recorder, Qt::Key_Shift);
    EXPECT_EQ(w.keys.repeating(), 0u);
}

// With the keyboard neither in the video window nor in the program's, the
// release would never be seen.
TEST(VideoWindowKeys, TheRepeatEndsWhenNeitherWindowHasTheKeyboard)
{
    Window w;   // never shown: no window of the program has the keyboard
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    w.keys.take(typed(kDown, mci::KeyState::Pressed, 50, 100));
    w.keys.take(typed(0, mci::KeyState::Left, 50, 100));
    EXPECT_EQ(w.keys.repeating(), kDown) << "stopped before the keyboard had a moment to come back";
    ASSERT_TRUE(waitUntil([&] { return w.keys.repeating() == 0; }));
}

// A modal window above the player's takes the keys, as it would take them
// typed on the keyboard.
TEST(VideoWindowKeys, AModalWindowTakesTheKeys)
{
    Window w;
    w.window.show();
    QDialog box(&w.window);
    auto* edit = new QLineEdit(QStringLiteral("ab"), &box);
    box.setModal(true);
    box.show();
    edit->setFocus();
    edit->end(false);
    w.keys.take(typed(kBackspace, mci::KeyState::Pressed));
    w.keys.take(typed(kBackspace, mci::KeyState::Released));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    EXPECT_TRUE(w.recorder->keys.empty());
}

// The media player control: presses only while its device shows a video,
// releases whatever it has open (or had).
TEST(VideoWindowKeys, ThePlayerPassesOnPressesOnlyWhileItsDeviceShowsAVideo)
{
    media_test::FakeMediaClient client;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* recorder = new Recorder;
    auto* player = new TMediaPlayer(&client);
    layout->addWidget(recorder);
    layout->addWidget(player);
    recorder->setFocus();
    auto press = [&] {
        emit client.keyTyped(typed(kDown, mci::KeyState::Pressed));
        emit client.keyTyped(typed(kDown, mci::KeyState::Released));
    };

    player->setFileName("/sound.wav");
    player->Open();
    press();
    ASSERT_EQ(recorder->keys.size(), 1u);
    EXPECT_EQ(recorder->keys[0].type, QEvent::KeyRelease);
    player->Close();
    press();
    ASSERT_EQ(recorder->keys.size(), 2u);
    EXPECT_EQ(recorder->keys[1].type, QEvent::KeyRelease);

    client.caps = {.canPlay = true, .hasVideo = true, .deviceType = mci::DeviceType::DigitalVideo};
    player->setFileName("/video.avi");
    player->Open();
    press();
    ASSERT_EQ(recorder->keys.size(), 4u);
    EXPECT_EQ(recorder->keys[2].type, QEvent::KeyPress);
    EXPECT_EQ(recorder->keys[2].key, Qt::Key_Down);
    player->Close();
    press();
    EXPECT_EQ(recorder->keys.size(), 5u);
}

} // namespace
