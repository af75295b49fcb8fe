// The main window's context menu and its animation: the entries, opening over
// every control, the shortcuts and their precedence over the edit box, the
// keys of the open menu, and the animation's stop and restart.
#include "controls/TCustomComboBox.h"
#include "forms/unit1.h"
#include "forms/unit3.h"
#include "ui_unit1.h"

#include "controls/SystemColors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QWindow>

#include <vector>

using testing_support::handlePosted;
using testing_support::waitUntil;

namespace {

// Drives a real main window with synthesized mouse and key events and checks what its context menu
// and animation do in answer. Each test gets a fresh, active Form1 and a hidden AboutBox1; the
// helpers reach both through the global pointers, so they work only between SetUp and TearDown. A
// typical test opens the menu, waits until it is the active popup, acts, then waits for the popup
// to go before the next step. Handlers such as STOP1Click are called directly where the route to
// them is not under test.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form1 = new TForm1;
        AboutBox1 = new TAboutBox1;
        AboutBox1->setAttribute(Qt::WA_QuitOnClose, false);   // as the application object does
        Form1->show();
        Form1->activateWindow();
        // Activation comes back from the window system later, and the keys and shortcuts depend on
        // it. If this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == Form1; }));
    }
    void TearDown() override
    {
        // Some tests end with the menu still open, and a failed ASSERT can leave any popup behind.
        // It is closed while the form still exists.
        if (QWidget* p = QApplication::activePopupWidget())
            p->close();
        delete AboutBox1;
        AboutBox1 = nullptr;
        delete Form1;
        Form1 = nullptr;
    }

    static Ui::TForm1& ui() { return Form1->ui(); }
    static TPopupMenu* menu() { return Form1->ui().PopupMenu1; }
    static QWidget* popup() { return QApplication::activePopupWidget(); }
    // Both halves matter, since STOP1Click stops the animation and hides it too. isVisibleTo asks
    // whether the animation would show if the form did, so a hidden form alone does not make this
    // false.
    static bool playing() { return ui().Animate1->Active() && ui().Animate1->isVisibleTo(Form1); }

    // A right click as the window system delivers it: through the top-level
    // window, where the toolkit gives the focus on a press and makes the
    // context-menu request.
    static void rightClick(QWidget* window, QPoint at)
    {
        // windowHandle() is null until the native window exists, so the window must have been
        // shown first. The point is in that window's client coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go where a keyboard's would: to the focused widget, or to the active window when
        // nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    static void openMenu()
    {
        press(Qt::Key_Menu);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on without an
        // open menu.
        ASSERT_TRUE(waitUntil([] { return popup() == menu(); }));
    }
    static void typeLetter(const QString& letter)
    {
        // The key code is the capital's Unicode value and the text is the letter as given: "а" is
        // sent as key 0x410 with the text "а". The event goes straight to the menu, as a press
        // without a release.
        QKeyEvent e(QEvent::KeyPress, letter.toUpper().at(0).unicode(), Qt::NoModifier, letter);
        QApplication::sendEvent(menu(), &e);
    }
    static void focusEdit1()
    {
        ui().Edit1->setFocus();
        ASSERT_TRUE(waitUntil([] { return ui().Edit1->hasFocus(); }));
    }
};

TEST_F(MainMenu, EntriesAsLaidOut)
{
    const QList<QAction*> entries = menu()->actions();
    // Comparing whole lists pins the order and the length, so an added entry fails here too. N1,
    // the separator, has no caption or shortcut to check and is left out of the table below.
    ASSERT_EQ(entries, (QList<QAction*>{ui().STOP1, ui().START1, ui().N3, ui().N1, ui().N2}));
    const struct {
        QAction* entry;
        const char* caption;
        const char* shortcut;
    } expected[] = {
        {ui().STOP1, "Анімал STOP", "Ctrl+Z"},
        {ui().START1, "Анімал START", "Ctrl+S"},
        {ui().N3, "Автор", "Ctrl+A"},
        {ui().N2, "Вихід", "Ctrl+X"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.entry->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.entry->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(e.shortcut));
        EXPECT_TRUE(e.entry->isEnabled());
    }
    EXPECT_TRUE(ui().N1->isSeparator());
    EXPECT_FALSE(ui().N1->isEnabled());
    EXPECT_EQ(menu()->defaultAction(), ui().N2);
    EXPECT_EQ(ui().N2->statusTip(), QStringLiteral("Закрити програму"));
    // toCombined() packs modifier and key into one integer: 0x4000000 for Ctrl and 0x58 for X give
    // 0x4000058.
    EXPECT_EQ(ui().N2->shortcut()[0].toCombined(), 0x4000000 | 0x58) << "Ctrl with the X key";

    // Pictures: the layout's bitmaps as 16 x 16 glyphs.
    const struct {
        QAction* entry;
        const char* bitmap;
    } pictures[] = {{ui().STOP1, ":/menu/stop.bmp"}, {ui().START1, ":/menu/stop.bmp"},
                    {ui().N3, ":/menu/about.bmp"}, {ui().N2, ":/menu/exit.bmp"}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.bitmap);
        const QImage bitmap(QString::fromLatin1(p.bitmap));
        ASSERT_FALSE(bitmap.isNull());
        ASSERT_FALSE(p.entry->icon().isNull());
        // Images of different formats never compare equal, and the format a pixmap yields depends
        // on the platform, so it is converted to a fixed one before the comparison.
        const QImage shown = p.entry->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, menuGlyph(bitmap));
    }
}

TEST_F(MainMenu, EntriesAreNineteenPixelsHighBesideTheSeparator)
{
    openMenu();
    for (QAction* entry : {ui().STOP1, ui().START1, ui().N3, ui().N2}) {
        SCOPED_TRACE(entry->text().toStdString());
        EXPECT_EQ(menu()->actionGeometry(entry).height(), 19);
    }
    const int separator = menu()->actionGeometry(ui().N1).height();
    EXPECT_GT(separator, 0);
    // QRect::bottom() is the last row inside the rectangle: an entry with top 0 and height 19 has
    // bottom 18, and the next one starts at 19.
    EXPECT_LT(separator, 19);
    // The entries follow one another without gaps.
    EXPECT_EQ(menu()->actionGeometry(ui().START1).top(), menu()->actionGeometry(ui().STOP1).bottom() + 1);
}

TEST_F(MainMenu, AccessKeysSAndTOnly)
{
    // The ampersands are there once the menu has been opened; EntriesAsLaidOut reads the same
    // captions without them from a menu not yet opened. Both animation captions contain an S, so
    // START takes T.
    openMenu();
    QStringList texts;
    for (QAction* a : menu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Анімал &STOP", "Анімал S&TART", "Автор", "", "Вихід"}));
}

TEST_F(MainMenu, RightClickOverEveryControlOpensThisMenu)
{
    // Edit1 has to stay last: its click moves the focus, and every earlier row is compared with
    // the focus held at the start.
    const struct {
        const char* control;
        QPoint at;   // client coordinates
    } places[] = {
        {"Image1", {470, 320}},         {"Label1", {20, 15}},         {"SpeedButton1", {500, 278}},
        {"Gauge1", {100, 338}},         {"Gauge2", {100, 278}},       {"FileListBox1", {300, 100}},
        {"DirectoryListBox1", {50, 150}}, {"DriveComboBox1", {50, 65}}, {"FilterComboBox1", {50, 42}},
        {"MediaPlayer1", {20, 318}},    {"Animate1", {10, 275}},      {"ProgressBar1", {188, 100}},
        {"ProgressBar2", {210, 100}},   {"Edit1", {200, 318}},
    };
    // Where the menu fits on the test screen beside the pointer.
    Form1->move(0, 0);
    QWidget* const focused = QApplication::focusWidget();
    ASSERT_EQ(focused, ui().FileListBox1);
    for (const auto& p : places) {
        SCOPED_TRACE(p.control);
        QWidget* under = Form1->childAt(p.at);
        ASSERT_NE(under, nullptr);
        QWidget* control = Form1->findChild<QWidget*>(QString::fromLatin1(p.control));
        // childAt() returns the deepest child at the point, which may be an inner part of the
        // control, so an ancestor match counts as well.
        EXPECT_TRUE(under == control || control->isAncestorOf(under)) << under->objectName().toStdString();
        rightClick(Form1, p.at);
        // Waits for any popup, not for this menu, so that a wrong one fails the comparison below
        // instead of running into the timeout.
        ASSERT_TRUE(waitUntil([] { return popup() != nullptr; }));
        EXPECT_EQ(popup(), menu()) << "a menu of the control's own opened";
        EXPECT_EQ(menu()->pos(), Form1->mapToGlobal(p.at));
        menu()->close();
        // The old menu must be gone before the next click, or the next wait would be satisfied by
        // it at once.
        ASSERT_TRUE(waitUntil([] { return popup() == nullptr; }));
        // Only the edit box takes the focus on the way.
        if (control != ui().Edit1) {
            EXPECT_EQ(QApplication::focusWidget(), focused);
        }
    }
    // The last click, over the edit box, moved the focus into it.
    EXPECT_TRUE(ui().Edit1->hasFocus());
    EXPECT_EQ(ui().FileListBox1->ItemIndex(), -1) << "the click over the file list chose no row";
}

TEST_F(MainMenu, RightClickWhereTheHiddenAnimationSits)
{
    Form1->STOP1Click();
    // The point lies within the animation's 16 x 16 square at (5, 270), which STOP1Click has just
    // hidden.
    rightClick(Form1, {10, 275});
    EXPECT_TRUE(waitUntil([] { return popup() == menu(); }));
}

TEST_F(MainMenu, MenuKeyAndShiftF10OpenAtTheClientAreasCorner)
{
    focusEdit1();
    for (auto [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        press(key, modifiers);
        ASSERT_TRUE(waitUntil([] { return popup() == menu(); }));
        // The focus is in the edit box, yet the menu opens at the form's client origin and not
        // beside the focused control.
        EXPECT_EQ(menu()->pos(), Form1->mapToGlobal(QPoint(0, 0)));
        menu()->close();
        ASSERT_TRUE(waitUntil([] { return popup() == nullptr; }));
    }
}

TEST_F(MainMenu, TheAboutWindowHasNoContextMenu)
{
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == AboutBox1; }));
    rightClick(AboutBox1, {AboutBox1->width() / 2, 10});
    // No popup is expected, so there is no condition to wait for.
    handlePosted();
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(MainMenu, ShortcutsBeatTheEditBoxAndMatchExactModifiers)
{
    focusEdit1();
    QLineEdit* edit = ui().Edit1;
    // Clears any selection and puts the cursor at the end, so the "q" is appended. It also gives
    // the edit box something to undo, without which a stray Ctrl+Z would go unnoticed.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("q"));
    const QString typed = edit->text();

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(ui().Animate1->Active());
    EXPECT_FALSE(ui().Animate1->isVisibleTo(Form1));
    EXPECT_EQ(edit->text(), typed) << "the edit box undid";

    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(playing());

    // The animation was started again just above, so a combination wrongly taken for Ctrl+Z would
    // show by stopping it.
    for (auto modifiers : {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier,
                           Qt::KeyboardModifiers(Qt::NoModifier)}) {
        press(Qt::Key_Z, modifiers);
        EXPECT_TRUE(playing()) << modifiers;
    }

    // Read again, because the plain Z of the last round may have been typed into the box.
    const QString before = edit->text();
    // With all the text selected and a known clipboard, a cut by the edit box would show twice:
    // the text gone and the clipboard replaced.
    QApplication::clipboard()->setText(QStringLiteral("clipboard"));
    edit->selectAll();
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), before) << "the edit box cut";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clipboard"));
    EXPECT_TRUE(waitUntil([] { return !Form1->isVisible(); })) << "the program did not end";
}

TEST_F(MainMenu, ShortcutsWorkWhileASelectorsListIsOpen)
{
    for (TCustomComboBox* selector : {static_cast<TCustomComboBox*>(ui().FilterComboBox1),
                                      static_cast<TCustomComboBox*>(ui().DriveComboBox1)}) {
        SCOPED_TRACE(selector->objectName().toStdString());
        // The previous round stopped the animation, so each round starts it anew.
        Form1->START1Click();
        ASSERT_TRUE(playing());
        selector->setFocus();
        selector->showPopup();
        ASSERT_TRUE(waitUntil([] { return popup() != nullptr; }));
        ASSERT_NE(popup(), menu());
        // press() sends to the focused widget, so this makes sure the shortcut really starts from
        // inside the list's window.
        ASSERT_EQ(QApplication::focusWidget()->window(), popup()) << "the keys go to the open list";
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(playing());
        EXPECT_TRUE(waitUntil([] { return popup() == nullptr; })) << "the list stayed open";
    }
    // The menu keys are the open list's own: they open no menu over it.
    ui().FilterComboBox1->showPopup();
    ASSERT_TRUE(waitUntil([] { return popup() != nullptr; }));
    QWidget* list = popup();
    press(Qt::Key_F10, Qt::ShiftModifier);
    handlePosted();
    EXPECT_EQ(popup(), list);
    list->close();
}

TEST_F(MainMenu, ShortcutsDeadWhileTheAboutWindowIsActive)
{
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == AboutBox1; }));
    // Each key would leave a trace if it worked: Z would stop the animation and X would close the
    // main window.
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_S, Qt::Key_A})
        press(key, Qt::ControlModifier);
    EXPECT_TRUE(playing());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(AboutBox1->isVisible());

    // Closed by its "Закрити" button, which takes "Автор" off the main window:
    // the shortcuts work again, Ctrl+A included.
    AboutBox1->SpeedButton1Click();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == Form1; }));
    // Z goes first, while the main window is active; Ctrl+A brings up the About window, where the
    // shortcuts are dead.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(ui().Animate1->Active());
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([] { return AboutBox1->isVisible(); }));
}

TEST_F(MainMenu, KeysOfTheOpenMenu)
{
    openMenu();
    QTest::keyClick(menu(), Qt::Key_S);
    EXPECT_FALSE(ui().Animate1->Active());
    ASSERT_TRUE(waitUntil([] { return popup() == nullptr; }));

    openMenu();
    QTest::keyClick(menu(), Qt::Key_T);
    EXPECT_TRUE(playing());
    ASSERT_TRUE(waitUntil([] { return popup() == nullptr; }));

    openMenu();
    typeLetter(QStringLiteral("а"));   // Cyrillic: the first letter of "Автор"
    EXPECT_TRUE(waitUntil([] { return AboutBox1->isVisible(); }));
    EXPECT_TRUE(playing());

    AboutBox1->close();
    // openMenu() sends its key to the focused widget or active window, so the main window has to
    // be active again first.
    Form1->activateWindow();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == Form1; }));
    openMenu();
    typeLetter(QStringLiteral("В"));
    EXPECT_TRUE(waitUntil([] { return !Form1->isVisible(); }));
}

TEST_F(MainMenu, MouseChoosesWithEitherButtonButNotTheSeparator)
{
    auto click = [](QAction* entry, Qt::MouseButton button) {
        const QPoint at = menu()->actionGeometry(entry).center();
        QTest::mouseMove(menu(), at);
        QTest::mouseClick(menu(), button, {}, at);
    };
    openMenu();
    click(ui().N1, Qt::LeftButton);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_TRUE(playing());
    EXPECT_FALSE(AboutBox1->isVisible());

    // The menu is still open from the separator click, so it is not opened again here.
    click(ui().STOP1, Qt::RightButton);
    EXPECT_FALSE(ui().Animate1->Active());
    ASSERT_TRUE(waitUntil([] { return popup() == nullptr; }));

    openMenu();
    click(ui().START1, Qt::LeftButton);
    EXPECT_TRUE(playing());
}

TEST_F(MainMenu, AnimationFromStartUpThroughStopAndStart)
{
    TAnimate* a = ui().Animate1;
    EXPECT_EQ(a->geometry(), QRect(5, 270, 16, 16));
    EXPECT_EQ(a->CommonAVI(), TAnimate::aviFindFile);
    EXPECT_TRUE(a->FileName().isEmpty());
    EXPECT_TRUE(a->Active());
    EXPECT_EQ(a->PlayFrom(), 1);
    // The range at start-up ends at frame 8; after START1Click it ends at the last frame, as
    // checked below.
    EXPECT_EQ(a->PlayTo(), 8);
    EXPECT_EQ(a->StopFrame(), a->FrameCount());
    EXPECT_EQ(a->palette().color(QPalette::Window), QColor(colorByName(QStringLiteral("cl3DDkShadow"))));

    // Past frame 2 the clip has visibly moved on, so the return to frame 1 after the stop is a
    // real change.
    ASSERT_TRUE(waitUntil([&] { return a->CurrentFrame() > 2; }));
    Form1->STOP1Click();
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->CurrentFrame(), 1);
    Form1->STOP1Click();
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(a->CurrentFrame(), 1);

    Form1->START1Click();
    EXPECT_TRUE(a->Active());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->PlayFrom(), 1);
    EXPECT_EQ(a->PlayTo(), a->FrameCount());
    ASSERT_TRUE(waitUntil([&] { return a->CurrentFrame() > 2; }));
    const int frame = a->CurrentFrame();
    Form1->START1Click();
    // No events run between the two readings, so the frame cannot wrap around on its own. A
    // restart would show as 1, below the frame above 2 read before.
    EXPECT_GE(a->CurrentFrame(), frame) << "starting a playing animation restarted it";
}

// The clip runs at the rate the indicators refresh, so that its frames and the
// four timers' ticks come in the same turns of the event loop: one wake-up for
// all of them, ten times a second.
TEST_F(MainMenu, AnimationFramesComeInTheTurnsOfTheIndicatorTicks)
{
    TAnimate* a = ui().Animate1;
    ASSERT_TRUE(a->Active());
    QTimer* const timers[] = {&Form1->Timer1, &Form1->Timer2, &Form1->Timer3, &Form1->Timer4};
    for (QTimer* t : timers)
        EXPECT_EQ(a->FrameInterval(), t->interval());

    // What happened between two waits of the event loop: how many of the timers ticked and whether
    // the clip moved.
    struct Turn {
        int ticks = 0;
        bool frameChanged = false;
    };
    std::vector<Turn> turns;
    Turn current;
    int lastFrame = a->CurrentFrame();
    bool recording = false;
    for (QTimer* t : timers)
        QObject::connect(t, &QTimer::timeout, a, [&current] { ++current.ticks; });
    // Each wait for events ends the turn before it.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, a, [&] {
        // aboutToBlock comes just before the loop sleeps, when the turn's work is done. Turns with
        // neither a tick nor a new frame are dropped, and the counters are cleared even while
        // nothing is recorded, so no early ticks leak into the first recorded turn.
        current.frameChanged = a->CurrentFrame() != lastFrame;
        lastFrame = a->CurrentFrame();
        if (recording && (current.ticks > 0 || current.frameChanged))
            turns.push_back(current);
        current = {};
    });

    // Coarse timers of one interval settle on the same boundaries within a
    // few periods of their start.
    QEventLoop loop;
    // The first 1.5 seconds let the timers settle; the second after that is recorded, about ten
    // turns at ten a second.
    QTimer::singleShot(1500, &loop, [&] { recording = true; });
    QTimer::singleShot(2500, &loop, &QEventLoop::quit);
    loop.exec();
    // The lambdas refer to locals of this test while the animation, their context object, outlives
    // it, so they are disconnected before the test returns.
    QObject::disconnect(QAbstractEventDispatcher::instance(), nullptr, a, nullptr);
    for (QTimer* t : timers)
        QObject::disconnect(t, nullptr, a, nullptr);

    int frames = 0;
    for (const Turn& turn : turns) {
        frames += turn.frameChanged;
        // A frame change in a turn of its own is recorded with 0 ticks and fails here, as does a
        // turn in which only some of the timers fired.
        EXPECT_EQ(turn.ticks, 4) << "a turn with " << turn.ticks << " of the four ticks"
                                 << (turn.frameChanged ? " and a frame change" : "");
    }
    // Without this, a clip that stood still would pass, since turns with four ticks and no frame
    // change satisfy the loop. Five is about half of what a second should bring.
    EXPECT_GE(frames, 5) << "the animation hardly ran";
}

} // namespace
