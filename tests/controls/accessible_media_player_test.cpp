// The media player as a screen reader sees it through Qt's QAccessible, over
// the real media command layer and media host: its buttons as children, their
// names and enabled states as drawn, their Press actions doing what clicks
// do, the focus events that follow the focus rectangle, and (over a fake
// client) the state events that follow the buttons as drawn.
#include "controls/TMediaPlayer.h"
#include "support/FakeMediaClient.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using enum TMPBtnType;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Two fixtures reach the player through its QAccessible interface, one over a real client with
// headless options, the other over a fake client whose end notices the test sends itself. Both
// look the interface up once in SetUp and keep a bare pointer to it, which is good while the
// player lives. Qt's update handler is a plain function and cannot capture, so the two handlers
// report through globals: g_watched selects the player, g_focusChildren and g_states collect what
// arrived. TearDown removes the handler before it destroys the player.
constexpr auto kHang = 60s;

std::vector<int> g_focusChildren;   // children of the player's focus events
TMediaPlayer* g_watched = nullptr;

void catchFocus(QAccessibleEvent* event)
{
    // child() is -1 when an event concerns the object itself, so focus events of the player as a
    // whole are left out and the list holds button indexes.
    if (event->type() == QAccessible::Focus && event->object() == g_watched && event->child() >= 0)
        g_focusChildren.push_back(event->child());
}

class AccessibleMediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mci::HostOptions options = media_test::headlessOptions();
        // The same minute as kHang, so a slow start or open is not cut short before the tests' own
        // wait gives up.
        options.commandTimeoutMs = 60000;
        options.openTimeoutMs = 60000;
        client = std::make_unique<mci::MciClient>(options);
        player = std::make_unique<TMediaPlayer>(client.get());
        player->resize(85, 21);
        player->show();
        // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a player or client that was never made.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
        bar = QAccessible::queryAccessibleInterface(player.get());
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(nullptr);
        g_watched = nullptr;
        // The player was given a bare pointer to the client, so it goes first.
        player.reset();
        client.reset();
    }
    void open(const QString& name)
    {
        player->setFileNameText(fixture(name));
        player->Open();
    }
    // The index counts visible buttons, not kinds: with Pause hidden, child 1 is Stop.
    QAccessibleInterface* button(int i) const { return bar->child(i); }
    static bool canPress(QAccessibleInterface* b)
    {
        return b->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
    }
    // Does not ask canPress first, so a test can send the action to a disabled button and check
    // that nothing happens.
    static void press(QAccessibleInterface* b)
    {
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Each visible button as the reader finds it: "P" enabled, "-" disabled,
    // to set beside the buttons as drawn (AutoEnabled).
    std::string readButtons() const
    {
        std::string s;
        for (int i = 0; i < bar->childCount(); ++i) {
            const bool enabled = !button(i)->state().disabled;
            // The disabled state and the list of actions are two separate answers to the reader,
            // and they must agree.
            EXPECT_EQ(enabled, canPress(button(i))) << i;
            // The first letter is one QChar but two bytes in UTF-8, so these strings are compared
            // whole and not indexed.
            s += enabled ? button(i)->text(QAccessible::Name).left(1).toStdString() : "-";
        }
        return s;
    }
    // Goes through all three kinds whether visible or not, so the result matches readButtons only
    // while no button is hidden. The letters are the initials of the Ukrainian names.
    std::string drawnButtons() const
    {
        std::string s;
        for (TMPBtnType k : {btPlay, btPause, btStop}) {
            const bool enabled = player->isEnabled() && player->AutoEnabled().has(k);
            s += enabled ? (k == btPlay ? "В" : k == btPause ? "П" : "С") : "-";
        }
        return s;
    }

    std::unique_ptr<mci::MciClient> client;
    std::unique_ptr<TMediaPlayer> player;
    QAccessibleInterface* bar = nullptr;
};

TEST_F(AccessibleMediaPlayerTest, ChildrenAreTheVisibleButtonsNamedInUkrainian)
{
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Плеєр"));
    ASSERT_EQ(bar->childCount(), 3);
    const QString names[] = {QStringLiteral("Відтворити"), QStringLiteral("Пауза"), QStringLiteral("Стоп")};
    const TMPBtnType kinds[] = {btPlay, btPause, btStop};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(button(i)->role(), QAccessible::Button);
        EXPECT_EQ(button(i)->text(QAccessible::Name), names[i]);
        EXPECT_EQ(button(i)->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(button(i)), i);
        const QRect drawn = player->buttonRect(kinds[i]);
        // buttonRect is in the player's coordinates and the accessible rect in screen coordinates,
        // so the corner is mapped and the size kept.
        EXPECT_EQ(button(i)->rect(), QRect(player->mapToGlobal(drawn.topLeft()), drawn.size()));
        const QPoint centre = button(i)->rect().center();
        EXPECT_EQ(bar->childAt(centre.x(), centre.y()), button(i));
    }

    // Hiding Pause renumbers the children at once, seen through the interface obtained before the
    // change: Stop moves from index 2 to 1.
    player->VisibleButtons = {btPlay, btStop};
    ASSERT_EQ(bar->childCount(), 2);
    EXPECT_EQ(button(1)->text(QAccessible::Name), QStringLiteral("Стоп"));
    EXPECT_EQ(button(1)->rect().topLeft(), player->mapToGlobal(player->buttonRect(btStop).topLeft()));
}

TEST_F(AccessibleMediaPlayerTest, ButtonsAreEnabledAsDrawnAndPressedAsByTheMouse)
{
    EXPECT_EQ(readButtons(), "---");   // no device yet
    press(button(0));
    EXPECT_FALSE(player->isOpen());

    open(QStringLiteral("tone.wav"));
    // The first check ties the reader to the drawing, the second to a fixed value; without the
    // second, both could be wrong alike.
    EXPECT_EQ(readButtons(), drawnButtons());
    EXPECT_EQ(readButtons(), "В--");

    press(button(0));   // Play
    EXPECT_EQ(readButtons(), drawnButtons());
    EXPECT_EQ(readButtons(), "-ПС");
    // Waits for the position to advance, so that Pause acts on playback that is really under way.
    ASSERT_TRUE(waitUntil([&] { return player->Mode() == mci::Mode::Playing && player->Position() > 100; }, kHang));

    press(button(1));   // Pause
    EXPECT_EQ(player->Mode(), mci::Mode::Paused);
    EXPECT_EQ(readButtons(), drawnButtons());
    EXPECT_EQ(readButtons(), "ВПС");
    EXPECT_EQ(player->FocusedButton(), btPause);   // the focus rectangle went there, as with a click

    press(button(2));   // Stop
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
    EXPECT_EQ(readButtons(), "В--");

    // A disabled player is drawn with every button disabled, and presses nothing.
    player->setEnabled(false);
    EXPECT_EQ(readButtons(), "---");
    press(button(0));
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
}

TEST_F(AccessibleMediaPlayerTest, FocusEventsFollowTheFocusRectangle)
{
    g_watched = player.get();
    g_focusChildren.clear();
    QAccessible::installUpdateHandler(catchFocus);
    // The first focus event is counted below, so accessibility has to be active before the window
    // takes the focus.
    ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }));
    player->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(player.get()));
    player->setFocus();
    ASSERT_TRUE(waitUntil([&] { return player->hasFocus(); }));
    EXPECT_EQ(g_focusChildren, std::vector<int>{0});
    EXPECT_TRUE(button(0)->state().focused);
    EXPECT_EQ(bar->focusChild(), button(0));

    g_focusChildren.clear();
    QTest::keyClick(player.get(), Qt::Key_Right);
    QTest::keyClick(player.get(), Qt::Key_Right);
    QTest::keyClick(player.get(), Qt::Key_Left);
    // From button 0, Right gives 1, Right gives 2 and Left goes back to 1, with one event for each
    // move.
    EXPECT_EQ(g_focusChildren, (std::vector<int>{1, 2, 1}));
    EXPECT_TRUE(button(1)->state().focused);
    EXPECT_FALSE(button(0)->state().focused);
    EXPECT_EQ(bar->focusChild(), button(1));

    // A click moves the rectangle too.
    open(QStringLiteral("tone.wav"));
    // Cleared after opening, so only the click counts. The keys left the rectangle on 1, so
    // clicking Play is a real move, and press and release together send one event.
    g_focusChildren.clear();
    const QPoint at = player->buttonRect(btPlay).center();
    QTest::mousePress(player.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(player.get(), Qt::LeftButton, {}, at);
    EXPECT_EQ(g_focusChildren, std::vector<int>{0});
    EXPECT_EQ(bar->focusChild(), button(0));
}

// The state events of the player's buttons, each as the child's index and
// what a reader finds on reading it then: "+" enabled, "-" disabled; "?" for
// an event that does not say the disabled state changed.
std::string g_states;

void catchStates(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::StateChanged || event->object() != g_watched || event->child() < 0)
        return;
    const auto* change = static_cast<QAccessibleStateChangeEvent*>(event);
    char told = '?';
    // The flag in changedStates says that the state changed, not what it became; the new value is
    // read from the button while the event is being handled, so an event sent too early would show
    // the old sign.
    if (change->changedStates().disabled)
        told = event->accessibleInterface()->state().disabled ? '-' : '+';
    if (!g_states.empty())
        g_states += ' ';
    g_states += std::to_string(event->child()) + told;
}

// Public, for the steps of the table to act on.
class AccessibleMediaPlayerStates : public ::testing::Test {
public:
    void SetUp() override
    {
        player = std::make_unique<TMediaPlayer>(&client);
        player->setFileName("tone.wav");
        player->resize(85, 21);
        player->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
        bar = QAccessible::queryAccessibleInterface(player.get());
        ASSERT_NE(bar, nullptr);
        g_watched = player.get();
        g_states.clear();
        QAccessible::installUpdateHandler(catchStates);
        ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }));
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(nullptr);
        g_watched = nullptr;
        player.reset();
    }
    void press(int child)
    {
        // A failed ASSERT leaves this helper only; the loop over the steps goes on.
        ASSERT_TRUE(bar->child(child)->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()))
            << child;
        bar->child(child)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    media_test::FakeMediaClient client;
    std::unique_ptr<TMediaPlayer> player;
    QAccessibleInterface* bar = nullptr;
};

// One step of a running sequence: it starts from the state the step before left, so the order of
// the table matters.
struct Transition {
    const char* what;
    std::function<void(AccessibleMediaPlayerStates&)> act;
    const char* events;   // as g_states
};

TEST_F(AccessibleMediaPlayerStates, EachButtonDrawnOtherwiseSendsOneEvent)
{
    using T = AccessibleMediaPlayerStates;
    const auto finish = [](T& t) { t.client.finish(t.player->DeviceID(), mci::Notify::Successful); };
    // Playing disables Play and enables the other two, hence "0- 1+ 2+"; pausing brings back Play
    // alone. The end notice sent while the player is disabled changes nothing drawn, but on
    // enabling only Play returns, because playback has ended meanwhile. With Pause hidden, Stop is
    // child 1, hence "0- 1+".
    const Transition steps[] = {
        {"open", [](T& t) { t.player->Open(); }, "0+"},
        {"play", [](T& t) { t.press(0); }, "0- 1+ 2+"},
        {"pause", [](T& t) { t.press(1); }, "0+"},
        {"stop", [](T& t) { t.press(2); }, "1- 2-"},
        {"end notice after the stop", finish, ""},
        {"play again", [](T& t) { t.press(0); }, "0- 1+ 2+"},
        {"player disabled", [](T& t) { t.player->setEnabled(false); }, "1- 2-"},
        {"end notice, drawn as before", finish, ""},
        {"player enabled again", [](T& t) { t.player->setEnabled(true); }, "0+"},
        {"Pause hidden, then play", [](T& t) {
             t.player->VisibleButtons = {btPlay, btStop};
             t.press(0);
         }, "0- 1+"},
        {"end notice", finish, "0+ 1-"},
        {"close", [](T& t) { t.player->Close(); }, "0-"},
        {"close again", [](T& t) { t.player->Close(); }, ""},
    };
    for (const Transition& step : steps) {
        g_states.clear();
        step.act(*this);
        // Compared straight after the action, with no wait, so the events have to be sent within
        // the call itself.
        EXPECT_EQ(g_states, step.events) << step.what;
    }
}

} // namespace
