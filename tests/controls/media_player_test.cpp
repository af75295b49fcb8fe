// TMediaPlayer through the real media command layer and media host, with
// headless sinks: opening every kind of file, the transport buttons by mouse
// and keyboard, the enabling rules as the user sees them, the end of the
// media, failed opens and the control's look.
#include "controls/TMediaPlayer.h"
#include "platform/Exceptions.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

using enum TMPBtnType;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

mci::HostOptions headless()
{
    return media_test::headlessOptions();
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<mci::MciClient>(headless());
        player = std::make_unique<TMediaPlayer>(client.get());
        player->resize(85, 21);
    }
    void TearDown() override
    {
        player.reset();
        client.reset();
    }

    void open(const QString& fixtureName)
    {
        player->setFileNameText(fixture(fixtureName));
        player->Open();
    }
    bool waitMode(mci::Mode mode, std::chrono::milliseconds limit = 10s)
    {
        return waitUntil([&] { return player->Mode() == mode; }, limit);
    }
    // Waits until the position has moved past `beyond`.
    bool waitPosition(std::int32_t beyond)
    {
        return waitUntil([&] { return player->Position() > beyond; });
    }
    QPoint centre(TMPBtnType kind) const { return player->buttonRect(kind).center(); }
    void click(TMPBtnType kind)
    {
        QTest::mousePress(player.get(), Qt::LeftButton, {}, centre(kind));
        QTest::mouseRelease(player.get(), Qt::LeftButton, {}, centre(kind));
    }
    void key(Qt::Key k) { QTest::keyClick(player.get(), k); }
    // Play, Pause and Stop as "P", "A", "S" when auto-enabled, "-" when not.
    std::string shownButtons() const
    {
        const TButtonSet s = player->AutoEnabled();
        return std::string{s.has(btPlay) ? 'P' : '-', s.has(btPause) ? 'A' : '-', s.has(btStop) ? 'S' : '-'};
    }

    std::unique_ptr<mci::MciClient> client;
    std::unique_ptr<TMediaPlayer> player;
};

void expectNoDeviceError(const std::function<void()>& f, const char* what)
{
    try {
        f();
        ADD_FAILURE() << what << " raised nothing";
    } catch (const EMCIDeviceError& e) {
        EXPECT_EQ(e.Message().toStdString(), "No MCI device open") << what;
    }
}

} // namespace

TEST_F(MediaPlayerTest, WithoutADeviceCommandsRaiseAndPositionDoesNot)
{
    expectNoDeviceError([&] { player->Play(); }, "Play");
    expectNoDeviceError([&] { player->Pause(); }, "Pause");
    expectNoDeviceError([&] { player->Stop(); }, "Stop");
    expectNoDeviceError([&] { player->Resume(); }, "Resume");
    expectNoDeviceError([&] { player->Length(); }, "Length");
    EXPECT_NO_THROW(player->Position());
    EXPECT_NE(player->Error(), 0u);   // its status command failed
    EXPECT_NO_THROW(player->Close());
    EXPECT_EQ(player->DeviceID(), 0);
    EXPECT_EQ(shownButtons(), "---");
}

TEST_F(MediaPlayerTest, ArrowKeysMoveTheFocusAmongVisibleButtonsAndStopAtTheEnds)
{
    EXPECT_EQ(player->FocusedButton(), btPlay);
    key(Qt::Key_Left);
    EXPECT_EQ(player->FocusedButton(), btPlay);
    key(Qt::Key_Right);
    EXPECT_EQ(player->FocusedButton(), btPause);
    key(Qt::Key_Right);
    EXPECT_EQ(player->FocusedButton(), btStop);
    key(Qt::Key_Right);
    EXPECT_EQ(player->FocusedButton(), btStop);
    key(Qt::Key_Left);
    EXPECT_EQ(player->FocusedButton(), btPause);
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(player->FocusedButton(), btPause);
}

TEST_F(MediaPlayerTest, SpaceWithoutADeviceReportsIt)
{
    for (TMPBtnType focus : {btPlay, btPause, btStop}) {
        const auto boxes = collectBoxes([&] { key(Qt::Key_Space); });
        ASSERT_EQ(boxes.size(), 1u) << int(focus);
        EXPECT_EQ(boxes[0].text.toStdString(), "No MCI device open.");
        EXPECT_EQ(shownButtons(), "---");
        key(Qt::Key_Right);
    }
}

TEST_F(MediaPlayerTest, EveryKindOfFileOpensAndPlays)
{
    for (const char* name : {"tone.wav", "tone.mp3", "tone.wma", "clip.avi", "clip.mpg", "tune.mid"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_THROW(open(QString::fromLatin1(name)));
        EXPECT_NE(player->DeviceID(), 0);
        EXPECT_TRUE(player->Capabilities().canPlay);
        EXPECT_EQ(shownButtons(), "P--");
        EXPECT_GT(player->Length(), 0);
        player->Play();
        EXPECT_EQ(player->Error(), 0u);
        EXPECT_TRUE(waitPosition(0));
        // Starting from the program leaves the set as open computed it.
        EXPECT_EQ(shownButtons(), "P--");
        player->Close();
        EXPECT_EQ(player->DeviceID(), 0);
        EXPECT_EQ(shownButtons(), "---");
    }
}

TEST_F(MediaPlayerTest, VideoHasVideoAndCanStep)
{
    open(QStringLiteral("clip.avi"));
    EXPECT_TRUE(player->Capabilities().hasVideo);
    EXPECT_TRUE(player->AutoEnabled().has(btStep));
    open(QStringLiteral("tone.wav"));
    EXPECT_FALSE(player->Capabilities().hasVideo);
    EXPECT_FALSE(player->AutoEnabled().has(btStep));
}

TEST_F(MediaPlayerTest, PauseTwicePausesThenResumes)
{
    open(QStringLiteral("tone.wav"));
    click(btPlay);
    EXPECT_EQ(shownButtons(), "-AS");
    ASSERT_TRUE(waitMode(mci::Mode::Playing));
    ASSERT_TRUE(waitPosition(100));

    click(btPause);
    EXPECT_EQ(player->Mode(), mci::Mode::Paused);
    EXPECT_EQ(shownButtons(), "PAS");
    const std::int32_t held = player->Position();
    QTest::qWait(300);
    EXPECT_EQ(player->Position(), held);

    click(btPause);
    EXPECT_TRUE(waitMode(mci::Mode::Playing));
    EXPECT_TRUE(waitPosition(held));
    EXPECT_EQ(shownButtons(), "PAS");
}

TEST_F(MediaPlayerTest, StopKeepsThePositionAndPlayGoesOnFromThere)
{
    open(QStringLiteral("tone.mp3"));
    click(btPlay);
    ASSERT_TRUE(waitPosition(300));
    click(btStop);
    EXPECT_EQ(shownButtons(), "P--");
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
    const std::int32_t stopped = player->Position();
    EXPECT_GE(stopped, 300);
    EXPECT_LT(stopped, player->Length());
    QTest::qWait(300);
    EXPECT_EQ(player->Position(), stopped);

    click(btPlay);
    EXPECT_EQ(shownButtons(), "-AS");
    // Not from the beginning: the first positions read are not below the stop.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) {
        EXPECT_GE(player->Position(), stopped - 50);
        QTest::qWait(20);
    }
    EXPECT_TRUE(waitPosition(stopped));
}

// A tick's reads, position then length: the length is not held from one tick
// to the next, so it follows a VBR file's estimate and ends at the position.
TEST_F(MediaPlayerTest, LengthReadAfterThePositionFollowsTheHost)
{
    open(QStringLiteral("tone-vbr.mp3"));
    const std::int32_t atOpen = player->Length();
    player->Play();
    std::vector<std::int32_t> seen{atOpen};
    ASSERT_TRUE(waitUntil([&] {
        const std::int32_t position = player->Position();
        const std::int32_t length = player->Length();
        EXPECT_LE(position, length);
        if (length != seen.back())
            seen.push_back(length);
        return player->Mode() == mci::Mode::Stopped && position == length;
    }, 15s));
    EXPECT_GE(seen.size(), 2u);
    // Past the reuse of a recent read, and the end's notice taken.
    waitUntil([] { return false; }, 100ms);
    std::int32_t hostLength = -1;
    ASSERT_EQ(client->status(player->DeviceID(), mci::StatusItem::Length, hostLength), 0u);
    EXPECT_EQ(player->Length(), hostLength);
    EXPECT_EQ(player->Position(), hostLength);
}

TEST_F(MediaPlayerTest, AtTheEndPlayIsEnabledAndPlayRewinds)
{
    open(QStringLiteral("tone.wav"));
    click(btPlay);
    EXPECT_EQ(shownButtons(), "-AS");
    // The completion notice turns the buttons back.
    ASSERT_TRUE(waitUntil([&] { return shownButtons() == "P--"; }));
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
    EXPECT_EQ(player->Position(), player->Length());

    click(btPlay);
    EXPECT_EQ(player->Error(), 0u);
    EXPECT_LT(player->Position(), player->Length() / 2);
    EXPECT_TRUE(waitMode(mci::Mode::Playing));
}

TEST_F(MediaPlayerTest, WithoutAutoRewindPlayAtTheEndStaysThere)
{
    player->AutoRewind = false;
    open(QStringLiteral("tone.wav"));
    player->Play();
    ASSERT_TRUE(waitUntil([&] { return player->Mode() == mci::Mode::Stopped && player->Position() > 0; }));
    const std::int32_t end = player->Length();
    player->Play();
    QTest::qWait(200);
    EXPECT_GE(player->Position(), end - 50);
}

TEST_F(MediaPlayerTest, SpaceActsOnAButtonDrawnDisabled)
{
    open(QStringLiteral("tone.wav"));
    player->Play();                      // as the file list starts it: Stop stays disabled
    ASSERT_TRUE(waitMode(mci::Mode::Playing));
    ASSERT_EQ(shownButtons(), "P--");
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    ASSERT_EQ(player->FocusedButton(), btStop);
    key(Qt::Key_Space);
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
    EXPECT_EQ(shownButtons(), "P--");

    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Space);                  // Play
    EXPECT_EQ(shownButtons(), "-AS");
    EXPECT_TRUE(waitMode(mci::Mode::Playing));
}

TEST_F(MediaPlayerTest, MousePressOnAButtonNotEnabledIsIgnored)
{
    open(QStringLiteral("tone.wav"));
    player->Play();
    ASSERT_TRUE(waitMode(mci::Mode::Playing));
    QTest::mousePress(player.get(), Qt::LeftButton, {}, centre(btPause));
    EXPECT_FALSE(player->isButtonDown(btPause));
    EXPECT_EQ(player->FocusedButton(), btPlay);
    QTest::mouseRelease(player.get(), Qt::LeftButton, {}, centre(btPause));
    EXPECT_EQ(player->Mode(), mci::Mode::Playing);
    EXPECT_EQ(shownButtons(), "P--");
}

TEST_F(MediaPlayerTest, ButtonIsDownWhileThePointerStaysOnItAndReleaseOutsideDoesNothing)
{
    open(QStringLiteral("tone.wav"));
    QTest::mousePress(player.get(), Qt::LeftButton, {}, centre(btPlay));
    EXPECT_TRUE(player->isButtonDown(btPlay));
    QTest::mouseMove(player.get(), centre(btStop));
    EXPECT_FALSE(player->isButtonDown(btPlay));
    QTest::mouseMove(player.get(), centre(btPlay));
    EXPECT_TRUE(player->isButtonDown(btPlay));
    QTest::mouseMove(player.get(), QPoint(200, 10));
    QTest::mouseRelease(player.get(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_FALSE(player->isButtonDown(btPlay));
    EXPECT_EQ(shownButtons(), "P--");
    QTest::qWait(200);
    EXPECT_NE(player->Mode(), mci::Mode::Playing);
    EXPECT_EQ(player->Position(), 0);
}

TEST_F(MediaPlayerTest, FailedOpensRaiseTheMediaLayersTextAndLeaveNoDevice)
{
    TempDir dir;
    const QString folder = dir.dir(QStringLiteral("x.mp3"));
    const QString cases[] = {
        fixture(QStringLiteral("notmedia.mp3")),
        dir.path() + QStringLiteral("/missing.wav"),
        dir.path() + QStringLiteral("/[x.mp3]"),
        folder,
        QString(),
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        player->setFileNameText(path);
        try {
            player->Open();
            ADD_FAILURE() << "opened";
        } catch (const EMCIDeviceError& e) {
            EXPECT_NE(player->Error(), 0u);
            EXPECT_EQ(e.Message().toStdString(), mci::MciClient::ErrorText(player->Error()).toStdString());
            EXPECT_FALSE(e.Message().isEmpty());
        }
        EXPECT_EQ(player->DeviceID(), 0);
        EXPECT_FALSE(player->isOpen());
        EXPECT_EQ(shownButtons(), "---");
        EXPECT_EQ(player->FileNameText(), path);
    }
}

TEST_F(MediaPlayerTest, FailedOpenAfterAPlayingFileClosesIt)
{
    open(QStringLiteral("tone.wav"));
    const mci::DeviceId first = player->DeviceID();
    player->Play();
    player->setFileNameText(fixture(QStringLiteral("notmedia.mp3")));
    EXPECT_THROW(player->Open(), EMCIDeviceError);
    std::int32_t mode = 0;
    EXPECT_NE(client->status(first, mci::StatusItem::Mode, mode), 0u);
    EXPECT_EQ(shownButtons(), "---");
    // A late notice of the closed device changes nothing.
    QTest::qWait(300);
    EXPECT_EQ(shownButtons(), "---");
}

TEST_F(MediaPlayerTest, NonUtf8FileNamePlays)
{
    TempDir dir;
    const QByteArray name = QFile::encodeName(dir.path()) + "/t\xe9st\xff.wav";
    QFile src(fixture(QStringLiteral("tone.wav")));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    FILE* f = fopen(name.constData(), "wb");
    ASSERT_NE(f, nullptr);
    const QByteArray bytes = src.readAll();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    fclose(f);
    player->setFileName(name);
    ASSERT_NO_THROW(player->Open());
    EXPECT_GT(player->Length(), 0);
}

TEST_F(MediaPlayerTest, DestroyingThePlayerClosesItsDevice)
{
    open(QStringLiteral("tone.wav"));
    const mci::DeviceId id = player->DeviceID();
    player->Play();
    player.reset();
    std::int32_t mode = 0;
    EXPECT_NE(client->status(id, mci::StatusItem::Mode, mode), 0u);
}

TEST_F(MediaPlayerTest, ReopeningStartsFromTheBeginning)
{
    open(QStringLiteral("tone.wav"));
    player->Play();
    ASSERT_TRUE(waitPosition(500));
    const mci::DeviceId first = player->DeviceID();
    open(QStringLiteral("tone.wav"));
    std::int32_t mode = 0;
    EXPECT_NE(client->status(first, mci::StatusItem::Mode, mode), 0u);
    EXPECT_LT(player->Position(), 200);
}

TEST_F(MediaPlayerTest, Look)
{
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    const QColor green = QColor(0, 160, 0), yellow = QColor(255, 255, 0), red = QColor(255, 0, 0);
    auto count = [](const QImage& img, const QRect& r, QColor c) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    };
    auto frameIsBlack = [&](const QImage& img) {
        for (int x : {0, 28, 56, 84})
            for (int y = 0; y < 21; ++y)
                if (img.pixelColor(x, y) != Qt::black)
                    return false;
        for (int x = 0; x < 85; ++x)
            if (img.pixelColor(x, 0) != Qt::black || img.pixelColor(x, 20) != Qt::black)
                return false;
        return true;
    };

    EXPECT_EQ(player->buttonRect(btPlay), QRect(0, 0, 29, 21));
    EXPECT_EQ(player->buttonRect(btPause), QRect(28, 0, 29, 21));
    EXPECT_EQ(player->buttonRect(btStop), QRect(56, 0, 29, 21));

    QImage img = player->grab().toImage();
    EXPECT_TRUE(frameIsBlack(img));
    EXPECT_EQ(count(img, img.rect(), green), 0);   // all outline-only without a device
    EXPECT_EQ(count(img, img.rect(), yellow), 0);
    EXPECT_EQ(count(img, img.rect(), red), 0);

    open(QStringLiteral("tone.wav"));
    img = player->grab().toImage();
    EXPECT_GT(count(img, player->buttonRect(btPlay), green), 10);
    EXPECT_EQ(count(img, player->buttonRect(btPause), yellow), 0);

    click(btPlay);   // Pause and Stop enabled
    img = player->grab().toImage();
    EXPECT_EQ(count(img, player->buttonRect(btPlay), green), 0);
    EXPECT_GT(count(img, player->buttonRect(btPause), yellow), 10);
    EXPECT_GT(count(img, player->buttonRect(btStop), red), 10);

    player->ColoredButtons = {};
    player->update();
    img = player->grab().toImage();
    EXPECT_EQ(count(img, player->buttonRect(btStop), red), 0);
    EXPECT_GT(count(img, player->buttonRect(btStop).adjusted(4, 4, -4, -4), Qt::black), 10);

    player->ColoredButtons = TButtonSet::all();
    player->setEnabled(false);
    img = player->grab().toImage();
    EXPECT_EQ(count(img, img.rect(), yellow), 0);
    EXPECT_EQ(count(img, img.rect(), red), 0);
    player->setEnabled(true);

    // The dotted focus rectangle sits on the focused button only while focused.
    player->activateWindow();
    player->setFocus();
    ASSERT_TRUE(waitUntil([&] { return player->hasFocus(); }));
    key(Qt::Key_Right);
    const QImage focused = player->grab().toImage();
    player->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return !player->hasFocus(); }));
    const QImage unfocused = player->grab().toImage();
    int differ = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 85; ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                ++differ;
                EXPECT_TRUE(player->buttonRect(btPause).contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(differ, 10);
}
