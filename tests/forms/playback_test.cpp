// The main window's playback path: selecting a file in the file list plays it,
// the four indicators follow it and hold, failed opens reach the error report
// once and leave the indicators alone. Real media host, headless sinks.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "controls/Percentage.h"
#include "support/ControlsMediaFiles.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

using enum TMPBtnType;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

class Playback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The host's bounds on its answers far above any answer's time: a
        // loaded machine must not turn an open into a timeout here.
        mci::HostOptions options = media_test::headlessOptions();
        options.commandTimeoutMs = 60000;
        options.openTimeoutMs = 60000;
        mci::MciClient::setInstance(std::make_unique<mci::MciClient>(options));
    }

    void SetUp() override
    {
        startDir = QDir::currentPath();
        for (const char* name : {"tone.wav", "tone.mp3", "notmedia.mp3"})
            QFile::copy(fixture(QString::fromLatin1(name)), dir.path() + QLatin1Char('/') + QLatin1String(name));
        dir.dir(QStringLiteral("x.mp3"));
        dir.file(QStringLiteral("gone.wav"), "RIFF");
        // Long enough that the steps between start and end are there to
        // see on a loaded machine too.
        dir.file(QStringLiteral("long.wav"), toneWav(6));
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        list().setDirectory(QFile::encodeName(dir.path()));
        ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("tone.wav")) >= 0; }));
    }
    void TearDown() override
    {
        form.reset();
        // The file list moves the working directory; the temporary one goes next.
        QDir::setCurrent(startDir);
    }

    Ui::TForm1& ui() { return form->ui(); }
    TFileListBox& list() { return *ui().FileListBox1; }
    TMediaPlayer& player() { return *ui().MediaPlayer1; }

    int rowOf(const QString& text)
    {
        for (int i = 0; i < list().Count(); ++i)
            if (list().Items(i) == text)
                return i;
        return -1;
    }
    // Clicks the row, as the user does; returns the error boxes it brought.
    std::vector<ShownBox> select(const QString& text)
    {
        const int row = rowOf(text);
        EXPECT_GE(row, 0) << text.toStdString();
        const QRect r = list().visualRect(list().model()->index(row, 0));
        return collectBoxes([&] { QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, r.center()); });
    }
    void clickButton(TMPBtnType kind)
    {
        const QPoint at = player().buttonRect(kind).center();
        QTest::mouseClick(&player(), Qt::LeftButton, {}, at);
    }
    std::array<int, 4> indicators()
    {
        return {ui().Gauge1->Progress(), ui().Gauge2->Progress(), ui().ProgressBar1->Position(),
                ui().ProgressBar2->Position()};
    }
    // Runs the event loop until each of the form's four timers has ticked
    // `count` times, collecting any error box the ticks raise.
    std::vector<ShownBox> ticks(int count)
    {
        QTimer* const timers[] = {&form->Timer1, &form->Timer2, &form->Timer3, &form->Timer4};
        std::array<int, 4> fired{};
        std::vector<QMetaObject::Connection> counters;
        // After the form's own handler: a tick counts once it has been handled.
        for (int i = 0; i < 4; ++i)
            counters.push_back(QObject::connect(timers[i], &QTimer::timeout, [&fired, i] { ++fired[i]; }));
        bool ticked = false;
        auto boxes = collectBoxes([&] {
            ticked = waitUntil([&] { return *std::min_element(fired.begin(), fired.end()) >= count; }, 60s);
        });
        for (const auto& c : counters)
            QObject::disconnect(c);
        if (!ticked)
            ADD_FAILURE() << "the form's timers did not tick " << count << " times";
        return boxes;
    }
    // Every indicator shows where the (paused or stopped) player stands.
    bool caughtUp()
    {
        return waitUntil([&] {
            const int p = *percentage(player().Position(), player().Length());
            return indicators() == std::array<int, 4>{p, p, p, p};
        });
    }
    std::string shownButtons()
    {
        const TButtonSet s = player().AutoEnabled();
        return std::string{s.has(btPlay) ? 'P' : '-', s.has(btPause) ? 'A' : '-', s.has(btStop) ? 'S' : '-'};
    }

    QString startDir;
    TempDir dir;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(Playback, NothingHappensBeforeTheFirstSelection)
{
    EXPECT_TRUE(ticks(6).empty());
    EXPECT_EQ(indicators(), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(player().FileName().isEmpty());
    EXPECT_EQ(shownButtons(), "---");
    // Gauge2 shows "0%" (the gauge's own tests read its text), Gauge1 no text.
    TGauge& g2 = *ui().Gauge2;
    EXPECT_TRUE(g2.ShowText());
    EXPECT_EQ(g2.PercentDone(), 0);
    const QImage withText = g2.render();
    g2.setShowText(false);
    EXPECT_NE(withText, g2.render());
    g2.setShowText(true);
    TGauge& g1 = *ui().Gauge1;
    EXPECT_FALSE(g1.ShowText());
}

TEST_F(Playback, SelectingAFilePlaysItAndTheIndicatorsFollowItToTheEnd)
{
    EXPECT_TRUE(select(QStringLiteral("long.wav")).empty());
    EXPECT_EQ(player().FileName(), QFile::encodeName(dir.path() + QStringLiteral("/long.wav")));
    EXPECT_EQ(ui().Edit1->text(), QStringLiteral("long.wav"));
    // Selected whole, shown only once the edit box has the focus.
    EXPECT_EQ(ui().Edit1->selectedText(), QStringLiteral("long.wav"));
    EXPECT_FALSE(ui().Edit1->hasFocus());
    EXPECT_EQ(pixelsOf(*ui().Edit1, form->palette().color(QPalette::Active, QPalette::Highlight)), 0);
    EXPECT_NE(player().DeviceID(), 0);
    EXPECT_EQ(shownButtons(), "P--");

    std::vector<int> seen;
    const auto boxes = collectBoxes([&] {
        waitUntil([&] {
            const int v = ui().Gauge1->Progress();
            if (seen.empty() || seen.back() != v)
                seen.push_back(v);
            return indicators() == std::array<int, 4>{100, 100, 100, 100};
        }, 60s);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(indicators(), (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.size(), 4u) << "the gauge moved in steps between 0 and 100";
    // The end of the media enables Play again.
    EXPECT_TRUE(waitUntil([&] { return shownButtons() == "P--"; }));
    EXPECT_TRUE(ticks(3).empty());
    EXPECT_EQ(indicators(), (std::array<int, 4>{100, 100, 100, 100}));
}

TEST_F(Playback, IndicatorsHoldWhilePausedAndAfterStop)
{
    select(QStringLiteral("long.wav"));
    clickButton(btPlay);
    ASSERT_EQ(shownButtons(), "-AS");
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() >= 15; }, 60s));

    clickButton(btPause);
    ASSERT_EQ(player().Mode(), mci::Mode::Paused);
    ASSERT_TRUE(caughtUp());
    const auto paused = indicators();
    EXPECT_TRUE(ticks(5).empty());
    EXPECT_EQ(indicators(), paused);
    EXPECT_LT(paused[0], 100);

    clickButton(btPause);   // resumes
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() > paused[0] + 5; }, 60s));
    clickButton(btStop);
    ASSERT_EQ(shownButtons(), "P--");
    ASSERT_TRUE(caughtUp());
    const auto stopped = indicators();
    EXPECT_TRUE(ticks(5).empty());
    EXPECT_EQ(indicators(), stopped);
    EXPECT_LT(stopped[0], 100);
}

TEST_F(Playback, FailedOpensReportOnceAndTheIndicatorsHold)
{
    select(QStringLiteral("tone.wav"));
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() >= 20; }, 60s));
    QFile::remove(dir.path() + QStringLiteral("/gone.wav"));   // listed, then deleted

    const char* const notFound =
        "The specified file was not found. Make sure the path and filename are correct.";
    const struct {
        QString row;
        mci::ErrorCode error;
        const char* text;
    } cases[] = {
        {QStringLiteral("notmedia.mp3"), mci::err::kInvalidFile,
         "The specified file cannot be played on the specified MCI device. The file may be corrupt, not in the "
         "correct format, or no file handler available for this format."},
        // The folder's row, opened as the file "[x.mp3]", which is not there.
        {QStringLiteral("[x.mp3]"), mci::err::kFileNotFound, notFound},
        {QStringLiteral("gone.wav"), mci::err::kFileNotFound, notFound},
    };
    for (const auto& c : cases) {
        const QString& row = c.row;
        SCOPED_TRACE(row.toStdString());
        const QString editBefore = ui().Edit1->text();
        const auto before = indicators();
        const auto boxes = select(row);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(player().Error(), c.error);
        EXPECT_EQ(boxes[0].text.toStdString(), c.text);
        EXPECT_EQ(boxes[0].caption.toStdString(), "Sonvel 7.07 KZ");
        EXPECT_EQ(player().FileName(), QFile::encodeName(dir.path() + QLatin1Char('/') + row));
        EXPECT_EQ(player().DeviceID(), 0);
        EXPECT_EQ(shownButtons(), "---");
        EXPECT_EQ(ui().Edit1->text(), editBefore);
        // Ten ticks of each timer: no error boxes, the indicators hold.
        EXPECT_TRUE(ticks(10).empty());
        EXPECT_EQ(indicators(), before);
    }
}

TEST_F(Playback, SelectingAnotherFileStartsItFromTheBeginning)
{
    select(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() >= 50; }, 60s));
    EXPECT_TRUE(select(QStringLiteral("long.wav")).empty());
    EXPECT_EQ(player().FileName(), QFile::encodeName(dir.path() + QStringLiteral("/long.wav")));
    EXPECT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() < 40; }, 60s));
    EXPECT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() == 100; }, 60s));
}

TEST_F(Playback, ClickingTheSelectedRowPlaysItsFileAgain)
{
    // After the file has played to its end.
    EXPECT_TRUE(select(QStringLiteral("tone.wav")).empty());
    ASSERT_TRUE(waitUntil([&] { return indicators() == std::array<int, 4>{100, 100, 100, 100}; }, 60s));
    const auto endedDevice = player().DeviceID();
    EXPECT_TRUE(select(QStringLiteral("tone.wav")).empty());
    EXPECT_NE(player().DeviceID(), endedDevice) << "no new device opened";
    EXPECT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() < 100; }, 60s)) << "not played again";
    EXPECT_EQ(ui().Edit1->text(), QStringLiteral("tone.wav"));

    // After it failed and the user mended it.
    const auto boxes = select(QStringLiteral("gone.wav"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(player().DeviceID(), 0);
    EXPECT_EQ(ui().Edit1->text(), QStringLiteral("tone.wav")) << "a failed selection leaves the edit box";
    QFile mended(dir.path() + QStringLiteral("/gone.wav"));
    ASSERT_TRUE(mended.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mended.write(toneWav(2));
    mended.close();
    EXPECT_TRUE(select(QStringLiteral("gone.wav")).empty());
    EXPECT_NE(player().DeviceID(), 0);
    EXPECT_EQ(ui().Edit1->text(), QStringLiteral("gone.wav"));
    EXPECT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() == 100; }, 60s));
}
