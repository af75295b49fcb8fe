// TMediaPlayer through the real media command layer and media host, with
// headless sinks: opening every kind of file, the transport buttons by mouse
// and keyboard, the enabling rules as the user sees them, the end of the
// media, failed opens and the control's look.
#include "controls/TMediaPlayer.h"
#include "platform/Exceptions.h"
#include "support/ControlsMediaFiles.h"
#include "support/FakeMediaClient.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <memory>

#include <csignal>

using enum TMPBtnType;
using namespace testing_support;
namespace err = mci::err;
using namespace std::chrono_literals;

namespace mci {
// Notices print as their numbers in failure messages.
inline void PrintTo(Notify n, std::ostream* os)
{
    *os << "notify " << int(n);
}
} // namespace mci

namespace {

// Bound on waits for the media: a hang guard, far beyond any file's length.
constexpr auto kHang = 60s;

// The host's own bounds on its answers are raised as far: these tests are
// about the control, and a loaded machine must not turn an open into a
// timeout.
mci::HostOptions headless()
{
    mci::HostOptions options = media_test::headlessOptions();
    options.commandTimeoutMs = 60000;
    options.openTimeoutMs = 60000;
    return options;
}

using Notices = std::vector<std::pair<mci::DeviceId, mci::Notify>>;

// A player on a client, with the helpers that press its buttons and read
// what they show. `Client` is the real client over a media host, or a fake.
template <class Client>
class PlayerFixture : public ::testing::Test {
protected:
    virtual std::unique_ptr<Client> makeClient() = 0;
    void SetUp() override
    {
        client = makeClient();
        player = std::make_unique<TMediaPlayer>(client.get());
        player->resize(85, 21);
        QObject::connect(&player->device(), &MediaDevice::autoEnabledChanged, [this] { changes.push_back(shownButtons()); });
        QObject::connect(client.get(), &mci::MediaClient::noticed,
                         [this](mci::DeviceId id, mci::Notify n) { notices.emplace_back(id, n); });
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
    bool waitMode(mci::Mode mode, std::chrono::milliseconds limit = kHang)
    {
        return waitUntil([&] { return player->Mode() == mode; }, limit);
    }
    // Waits until the position has moved past `beyond`.
    bool waitPosition(std::int32_t beyond)
    {
        return waitUntil([&] { return player->Position() > beyond; }, kHang);
    }
    QPoint centre(TMPBtnType kind) const { return player->buttonRect(kind).center(); }
    static void clickOn(TMediaPlayer& p, TMPBtnType kind)
    {
        const QPoint at = p.buttonRect(kind).center();
        QTest::mousePress(&p, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&p, Qt::LeftButton, {}, at);
    }
    void click(TMPBtnType kind) { clickOn(*player, kind); }
    void key(Qt::Key k) { QTest::keyClick(player.get(), k); }
    // Play, Pause and Stop as "P", "A", "S" when auto-enabled, "-" when not.
    static std::string buttonsOf(const TMediaPlayer& p)
    {
        const TButtonSet s = p.AutoEnabled();
        return std::string{s.has(btPlay) ? 'P' : '-', s.has(btPause) ? 'A' : '-', s.has(btStop) ? 'S' : '-'};
    }
    std::string shownButtons() const { return buttonsOf(*player); }

    std::unique_ptr<Client> client;
    std::unique_ptr<TMediaPlayer> player;
    // Every change of the enabled buttons, and every notice of the client, in order.
    std::vector<std::string> changes;
    Notices notices;
};

// Through the real client and media host.
class MediaPlayerTest : public PlayerFixture<mci::MciClient> {
protected:
    // Test requests on: one test here crashes the host.
    std::unique_ptr<mci::MciClient> makeClient() override
    {
        return std::make_unique<mci::MciClient>(media_test::testCommandOptions(headless()));
    }
};

// The control's own behaviour, over a fake client: no media host needed.
class MediaPlayerWidgetTest : public PlayerFixture<media_test::FakeMediaClient> {
protected:
    std::unique_ptr<media_test::FakeMediaClient> makeClient() override
    {
        return std::make_unique<media_test::FakeMediaClient>();
    }
};

using Strings = std::vector<std::string>;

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

TEST_F(MediaPlayerWidgetTest, WithoutADeviceCommandsRaiseAndPositionDoesNot)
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

TEST_F(MediaPlayerWidgetTest, ArrowKeysMoveTheFocusAmongVisibleButtonsAndStopAtTheEnds)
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

TEST_F(MediaPlayerWidgetTest, SpaceWithoutADeviceReportsIt)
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
    // Held while another device plays a whole file through.
    ASSERT_EQ(media_test::referenceNotice(*client, "tone.wav", false), mci::Notify::Successful);
    EXPECT_EQ(player->Position(), held);
    EXPECT_EQ(player->Mode(), mci::Mode::Paused);

    click(btPause);
    EXPECT_TRUE(waitMode(mci::Mode::Playing));
    EXPECT_TRUE(waitPosition(held));
    EXPECT_EQ(shownButtons(), "PAS");
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "PAS"}));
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
    // Kept while another device plays a whole file through.
    ASSERT_EQ(media_test::referenceNotice(*client, "tone.wav", false), mci::Notify::Successful);
    EXPECT_EQ(player->Position(), stopped);
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);

    click(btPlay);
    EXPECT_EQ(shownButtons(), "-AS");
    // Not from the beginning: no position read until it has played on 200 ms
    // (or to the end) is below the stop.
    std::int32_t lowest = player->Position();
    ASSERT_TRUE(waitUntil([&] {
        const std::int32_t now = player->Position();
        lowest = std::min(lowest, now);
        return now >= std::min(stopped + 200, player->Length());
    }, kHang));
    EXPECT_GE(lowest, stopped - 50);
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
    // The end's notice taken: it forgets the player's recent reads.
    ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }, kHang));
    EXPECT_EQ(notices, (Notices{{player->DeviceID(), mci::Notify::Successful}}));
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
    // Nothing turned them on the way: one notice, the end's.
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--"}));
    EXPECT_EQ(notices, (Notices{{player->DeviceID(), mci::Notify::Successful}}));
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
    // The first play's end taken, then a play from the end: it ends at once,
    // and no position read until its notice is behind the end.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }, kHang));
    player->Play();
    std::int32_t lowest = player->Position();
    ASSERT_TRUE(waitUntil([&] {
        lowest = std::min(lowest, player->Position());
        return notices.size() == 2;
    }, kHang));
    EXPECT_GE(lowest, end - 50);
    EXPECT_GE(player->Position(), end - 50);
    EXPECT_EQ(notices.back(), std::make_pair(player->DeviceID(), mci::Notify::Successful));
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

TEST_F(MediaPlayerWidgetTest, MousePressOnAButtonNotEnabledIsIgnored)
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

TEST_F(MediaPlayerWidgetTest, ButtonIsDownWhileThePointerStaysOnItAndReleaseOutsideDoesNothing)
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
    // The fake plays nothing by itself: no command went out but the reads.
    for (const std::string& command : client->log)
        EXPECT_TRUE(command.starts_with("open") || command == "mode" || command == "position") << command;
    EXPECT_NE(player->Mode(), mci::Mode::Playing);
    EXPECT_EQ(player->Position(), 0);
}

TEST_F(MediaPlayerTest, FailedOpensRaiseTheMediaLayersTextAndLeaveNoDevice)
{
    TempDir dir;
    const QString folder = dir.dir(QStringLiteral("x.mp3"));
    const char* const notFound =
        "The specified file was not found. Make sure the path and filename are correct.";
    const struct {
        QString path;
        mci::ErrorCode error;
        const char* text;
    } cases[] = {
        {fixture(QStringLiteral("notmedia.mp3")), err::kInvalidFile,
         "The specified file cannot be played on the specified MCI device. The file may be corrupt, not in the "
         "correct format, or no file handler available for this format."},
        {dir.path() + QStringLiteral("/missing.wav"), err::kFileNotFound, notFound},
        // The file list's row for the folder beside it, taken as a file name.
        {dir.path() + QStringLiteral("/[x.mp3]"), err::kFileNotFound, notFound},
        {folder, err::kIsDirectory,
         "The specified name is a folder, not a file. Make sure the path and filename are correct."},
        {QString(), err::kNoFileName, "No file name was given. Specify the file to open."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        player->setFileNameText(c.path);
        try {
            player->Open();
            ADD_FAILURE() << "opened";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STREQ(e.ClassName(), "EMCIDeviceError");
            EXPECT_EQ(player->Error(), c.error);
            EXPECT_EQ(e.Message().toStdString(), c.text);
        }
        EXPECT_EQ(player->DeviceID(), 0);
        EXPECT_FALSE(player->isOpen());
        EXPECT_EQ(shownButtons(), "---");
        EXPECT_EQ(player->FileNameText(), c.path);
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
    // A late notice of the closed device changes nothing: one sent after
    // the close has come, so any before it has too, and none reached anybody.
    ASSERT_EQ(media_test::referenceNotice(*client, "tone.wav", true), mci::Notify::Aborted);
    EXPECT_EQ(shownButtons(), "---");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].first, first);
}

// The players on one client share its one completion callback: each end
// reaches the player whose device it is for, whichever player opened last,
// and no player of another client.
TEST_F(MediaPlayerTest, EachPlayerOnASharedClientGetsTheEndOfItsOwnDevice)
{
    // A player on a client of its own whose device has the same number as
    // `player`'s. Its client's notices are switched off and it is stopped
    // without a button: it stays stopped with Pause and Stop enabled, which
    // any end routed to it would turn back to Play.
    mci::MciClient otherClient(headless());
    TMediaPlayer elsewhere(&otherClient);
    elsewhere.resize(85, 21);
    elsewhere.setFileNameText(fixture(QStringLiteral("tone.wav")));
    elsewhere.Open();
    otherClient.blockSignals(true);
    clickOn(elsewhere, btPlay);
    elsewhere.Stop();
    ASSERT_EQ(elsewhere.Mode(), mci::Mode::Stopped);
    ASSERT_EQ(buttonsOf(elsewhere), "-AS");

    // `second` opens after `player`, on the same client: its open sets the
    // client's callback again.
    open(QStringLiteral("tone.wav"));
    TMediaPlayer second(client.get());
    second.resize(85, 21);
    second.setFileNameText(fixture(QStringLiteral("tone.mp3")));
    second.Open();
    ASSERT_NE(second.DeviceID(), player->DeviceID());
    ASSERT_EQ(elsewhere.DeviceID(), player->DeviceID());

    // Both play at once; each end turns its own player's buttons back.
    click(btPlay);
    clickOn(second, btPlay);
    ASSERT_EQ(shownButtons(), "-AS");
    ASSERT_EQ(buttonsOf(second), "-AS");
    EXPECT_TRUE(waitUntil([&] { return shownButtons() == "P--"; }, kHang)) << "the end of the first device";
    EXPECT_TRUE(waitUntil([&] { return buttonsOf(second) == "P--"; }, kHang)) << "the end of the second device";
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--"}));
    EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
    EXPECT_EQ(second.Mode(), mci::Mode::Stopped);
    EXPECT_EQ(second.Position(), second.Length());
    EXPECT_EQ(buttonsOf(elsewhere), "-AS");
}

// The media host dies under a playing file: the player keeps its device,
// which answers every command with the client's lost-device error; the
// buttons show a device that cannot go on (Play only); the next open closes
// it and plays on a new host.
TEST_F(MediaPlayerTest, AfterTheHostCrashedTheDeviceIsLostAndTheNextOpenPlays)
{
    // Long enough to be still playing when the host goes, however slow.
    TempDir dir;
    player->setFileNameText(dir.file(QStringLiteral("long.wav"), toneWav(30)));
    player->Open();
    click(btPlay);
    ASSERT_EQ(shownButtons(), "-AS");
    ASSERT_TRUE(waitMode(mci::Mode::Playing));
    const mci::DeviceId lost = player->DeviceID();
    const qint64 crashedPid = client->hostPid();
    ASSERT_GT(crashedPid, 0);

    const char* const lostText =
        "The device was lost when the media host stopped. Close it and open the file again.";
    // The failure notice reaches the player with no command of ours running;
    // it reads the mode then, keeps that read's error and reports it once.
    const auto boxes = collectBoxes([&] {
        client->testMakeHostCrash();
        ASSERT_TRUE(waitUntil([&] { return player->Error() != 0; }, kHang));
    });
    EXPECT_EQ(player->Error(), err::kDeviceLost);
    EXPECT_EQ(mci::MciClient::ErrorText(player->Error()).toStdString(), lostText);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), lostText);
    std::int32_t value = 0;
    EXPECT_EQ(client->status(lost, mci::StatusItem::Mode, value), err::kDeviceLost);
    EXPECT_NE(client->hostPid(), crashedPid);
    // Pause and Stop could do nothing more.
    EXPECT_EQ(shownButtons(), "P--");

    EXPECT_TRUE(player->isOpen());
    EXPECT_EQ(player->DeviceID(), lost);
    EXPECT_EQ(player->Mode(), mci::Mode::NotReady);
    EXPECT_EQ(player->Error(), err::kDeviceLost);
    EXPECT_EQ(player->Position(), 0);
    EXPECT_EQ(player->Error(), err::kDeviceLost);
    EXPECT_EQ(player->Length(), 0);
    EXPECT_EQ(player->Error(), err::kDeviceLost);
    const auto later = collectBoxes([&] {
        // Pause and Stop are not enabled: a click on them does nothing.
        for (TMPBtnType kind : {btPause, btStop}) {
            click(kind);
            EXPECT_EQ(player->Error(), err::kDeviceLost) << int(kind);
            EXPECT_EQ(shownButtons(), "P--") << int(kind);
        }

        open(QStringLiteral("tone.wav"));
        EXPECT_EQ(player->Error(), 0u);
        EXPECT_NE(player->DeviceID(), 0);
        // The lost device is closed, not left behind in the client.
        EXPECT_EQ(client->status(lost, mci::StatusItem::Mode, value), err::kInvalidDeviceId);
        EXPECT_EQ(shownButtons(), "P--");
        click(btPlay);
        EXPECT_EQ(player->Error(), 0u);
        EXPECT_EQ(shownButtons(), "-AS");
        EXPECT_TRUE(waitPosition(100));
        ASSERT_TRUE(waitUntil([&] { return shownButtons() == "P--"; }, kHang)) << "the end on the new host";
        EXPECT_EQ(player->Mode(), mci::Mode::Stopped);
        EXPECT_EQ(player->Position(), player->Length());
    });
    EXPECT_TRUE(later.empty()) << later.front().text.toStdString();
}

// A stream that breaks off while it plays: the player stops, as at the end,
// and the failure is reported once.
TEST_F(MediaPlayerTest, AStreamThatFailsWhilePlayingIsReportedOnce)
{
    mci::HostOptions options = headless();
    options.audioSink = QStringLiteral("identity error-after=8 ! fakesink sync=true");
    mci::MciClient failing(options);
    TMediaPlayer p(&failing);
    p.resize(85, 21);
    p.setFileNameText(fixture(QStringLiteral("tone.wav")));
    p.Open();
    ASSERT_EQ(p.Error(), 0u);
    clickOn(p, btPlay);
    ASSERT_EQ(buttonsOf(p), "-AS");
    const auto boxes = collectBoxes([&] {
        ASSERT_TRUE(waitUntil([&] { return buttonsOf(p) == "P--"; }, kHang));
        // Nothing more comes of it: a notice the host sends after the failure
        // has come, so all it sent before have.
        ASSERT_TRUE(media_test::referenceNotice(failing, "tone.wav", true).has_value());
        EXPECT_EQ(p.Mode(), mci::Mode::Stopped);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(),
              "The media device could not play the file. The sound or video output may be unavailable, "
              "or the file may be corrupt.");
    EXPECT_EQ(p.Mode(), mci::Mode::Stopped);
    EXPECT_LT(p.Position(), p.Length()) << "it did not get to the end";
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

TEST_F(MediaPlayerWidgetTest, Look)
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

// The order of what the device model does, over the fake client: the
// commands that go out and the changes of the buttons, each exactly once.
TEST_F(MediaPlayerWidgetTest, APlayToItsEndInOrder)
{
    open(QStringLiteral("tone.wav"));
    const mci::DeviceId id = player->DeviceID();
    click(btPlay);
    EXPECT_EQ(client->log, (Strings{"open " + fixture(QStringLiteral("tone.wav")).toStdString(), "mode", "position", "play"}));
    client->finish(id, mci::Notify::Successful);
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--"}));
    EXPECT_EQ(client->log.back(), "mode");

    // At the end, Play rewinds first.
    client->log.clear();
    click(btPlay);
    EXPECT_EQ(client->log, (Strings{"position", "seek", "play"}));
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--", "-AS"}));
}

// Notices on the way that are not the end of this device's play change
// nothing: one of another device, and the superseded and aborted ones of
// this device while it still plays. Only the end turns the buttons back.
TEST_F(MediaPlayerWidgetTest, OnlyTheEndOfItsOwnPlayTurnsTheButtonsBack)
{
    open(QStringLiteral("tone.wav"));
    const mci::DeviceId id = player->DeviceID();
    click(btPlay);
    const auto boxes = collectBoxes([&] {
        client->finish(mci::DeviceId(id + 1), mci::Notify::Successful);
        client->finish(id, mci::Notify::Superseded);
        client->finish(id, mci::Notify::Aborted);
        EXPECT_EQ(changes, (Strings{"P--", "-AS"}));
        client->finish(id, mci::Notify::Successful);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--"}));
}

// A notice of a device closed since reaches no player.
TEST_F(MediaPlayerWidgetTest, ANoticeAfterTheCloseChangesNothing)
{
    open(QStringLiteral("tone.wav"));
    const mci::DeviceId id = player->DeviceID();
    click(btPlay);
    player->Close();
    client->log.clear();
    client->finish(id, mci::Notify::Failure);
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "---"}));
    EXPECT_TRUE(client->log.empty());
}

// Play after the media host was killed under a playing file: the same file
// opens again on a new host and plays, and the buttons follow, in order.
TEST_F(MediaPlayerTest, PlayAfterTheHostWasKilledOpensTheSameFileAgainAndPlays)
{
    TempDir dir;
    player->setFileNameText(dir.file(QStringLiteral("long.wav"), toneWav(30)));
    const QByteArray name = player->FileName();
    player->Open();
    click(btPlay);
    ASSERT_TRUE(waitMode(mci::Mode::Playing));
    const mci::DeviceId lost = player->DeviceID();
    const qint64 killed = client->hostPid();
    ASSERT_GT(killed, 0);
    const auto boxes = collectBoxes([&] {
        ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
        ASSERT_TRUE(waitUntil([&] { return player->device().isLost(); }, kHang));
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(),
              "The device was lost when the media host stopped. Close it and open the file again.");
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--"}));

    const auto later = collectBoxes([&] {
        click(btPlay);
        EXPECT_EQ(player->Error(), 0u);
        EXPECT_EQ(player->FileName(), name);
        EXPECT_FALSE(player->device().isLost());
        EXPECT_NE(client->hostPid(), killed);
        std::int32_t value = 0;
        EXPECT_EQ(client->status(lost, mci::StatusItem::Mode, value), err::kInvalidDeviceId);
        EXPECT_EQ(shownButtons(), "-AS");
        EXPECT_TRUE(waitMode(mci::Mode::Playing));
        EXPECT_TRUE(waitPosition(100));
    });
    EXPECT_TRUE(later.empty()) << later.front().text.toStdString();
    // The reopen closes the lost device first.
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--", "---", "P--", "-AS"}));
}

// The same over the fake client: the commands of the new open and play, in
// order, and a device lost while paused (no play to report it) is found lost
// by the next read.
TEST_F(MediaPlayerWidgetTest, PlayOnALostDeviceReopensItsFile)
{
    open(QStringLiteral("tone.wav"));
    const std::string file = fixture(QStringLiteral("tone.wav")).toStdString();
    click(btPlay);
    const auto boxes = collectBoxes([&] { client->loseHost(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--"}));
    client->log.clear();
    click(btPlay);
    EXPECT_EQ(client->log, (Strings{"close", "open " + file, "mode", "position", "play"}));
    EXPECT_EQ(changes, (Strings{"P--", "-AS", "P--", "---", "P--", "-AS"}));

    click(btPause);
    ASSERT_EQ(shownButtons(), "PAS");
    client->loseHost();
    EXPECT_EQ(player->Position(), 0);
    EXPECT_EQ(player->Error(), err::kDeviceLost);
    EXPECT_EQ(shownButtons(), "P--");
    client->log.clear();
    click(btPlay);
    EXPECT_EQ(client->log, (Strings{"close", "open " + file, "mode", "position", "play"}));
    EXPECT_EQ(shownButtons(), "-AS");
}
