// The main window's playback path: selecting a file in the file list plays it,
// the four indicators follow it and hold, failed opens reach the error report
// once and leave the indicators alone. Real media host, headless sinks.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "controls/Percentage.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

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
        mci::MciClient::setInstance(std::make_unique<mci::MciClient>(media_test::headlessOptions()));
    }

    void SetUp() override
    {
        startDir = QDir::currentPath();
        for (const char* name : {"tone.wav", "tone.mp3", "notmedia.mp3"})
            QFile::copy(fixture(QString::fromLatin1(name)), dir.path() + QLatin1Char('/') + QLatin1String(name));
        dir.dir(QStringLiteral("x.mp3"));
        dir.file(QStringLiteral("gone.wav"), "RIFF");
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
    // Runs the event loop for a while, collecting any error box the ticks raise.
    std::vector<ShownBox> ticks(std::chrono::milliseconds span)
    {
        return collectBoxes([&] { QTest::qWait(int(span.count())); });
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

QString reported(QString message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    return message;
}

} // namespace

TEST_F(Playback, NothingHappensBeforeTheFirstSelection)
{
    EXPECT_TRUE(ticks(600ms).empty());
    EXPECT_EQ(indicators(), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(player().FileName().isEmpty());
    EXPECT_EQ(shownButtons(), "---");
    // Gauge2 shows "0%", Gauge1 no text.
    TGauge& g2 = *ui().Gauge2;
    const QImage withText = g2.render();
    g2.setShowText(false);
    EXPECT_NE(withText, g2.render());
    g2.setShowText(true);
    TGauge& g1 = *ui().Gauge1;
    EXPECT_FALSE(g1.ShowText());
}

TEST_F(Playback, SelectingAFilePlaysItAndTheIndicatorsFollowItToTheEnd)
{
    EXPECT_TRUE(select(QStringLiteral("tone.wav")).empty());
    EXPECT_EQ(player().FileName(), QFile::encodeName(dir.path() + QStringLiteral("/tone.wav")));
    EXPECT_EQ(ui().Edit1->text(), QStringLiteral("tone.wav"));
    // Selected whole, shown only once the edit box has the focus.
    EXPECT_EQ(ui().Edit1->selectedText(), QStringLiteral("tone.wav"));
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
        });
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(indicators(), (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.size(), 4u) << "the gauge moved in steps between 0 and 100";
    // The end of the media enables Play again.
    EXPECT_TRUE(waitUntil([&] { return shownButtons() == "P--"; }));
    EXPECT_TRUE(ticks(300ms).empty());
    EXPECT_EQ(indicators(), (std::array<int, 4>{100, 100, 100, 100}));
}

TEST_F(Playback, IndicatorsHoldWhilePausedAndAfterStop)
{
    select(QStringLiteral("tone.mp3"));
    clickButton(btPlay);
    ASSERT_EQ(shownButtons(), "-AS");
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() >= 15; }));

    clickButton(btPause);
    ASSERT_EQ(player().Mode(), mci::Mode::Paused);
    ASSERT_TRUE(caughtUp());
    const auto paused = indicators();
    EXPECT_TRUE(ticks(500ms).empty());
    EXPECT_EQ(indicators(), paused);
    EXPECT_LT(paused[0], 100);

    clickButton(btPause);   // resumes
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() > paused[0] + 5; }));
    clickButton(btStop);
    ASSERT_EQ(shownButtons(), "P--");
    ASSERT_TRUE(caughtUp());
    const auto stopped = indicators();
    EXPECT_TRUE(ticks(500ms).empty());
    EXPECT_EQ(indicators(), stopped);
    EXPECT_LT(stopped[0], 100);
}

TEST_F(Playback, FailedOpensReportOnceAndTheIndicatorsHold)
{
    select(QStringLiteral("tone.wav"));
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() >= 20; }));
    QFile::remove(dir.path() + QStringLiteral("/gone.wav"));   // listed, then deleted

    for (const QString& row : {QStringLiteral("notmedia.mp3"), QStringLiteral("[x.mp3]"), QStringLiteral("gone.wav")}) {
        SCOPED_TRACE(row.toStdString());
        const QString editBefore = ui().Edit1->text();
        const auto before = indicators();
        const auto boxes = select(row);
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_NE(player().Error(), 0u);
        EXPECT_EQ(boxes[0].text.toStdString(), reported(mci::MciClient::ErrorText(player().Error())).toStdString());
        EXPECT_EQ(boxes[0].caption.toStdString(), "Sonvel 7.07 KZ");
        EXPECT_EQ(player().FileName(), QFile::encodeName(dir.path() + QLatin1Char('/') + row));
        EXPECT_EQ(player().DeviceID(), 0);
        EXPECT_EQ(shownButtons(), "---");
        EXPECT_EQ(ui().Edit1->text(), editBefore);
        // Ten ticks of each timer: no error boxes, the indicators hold.
        EXPECT_TRUE(ticks(1000ms).empty());
        EXPECT_EQ(indicators(), before);
    }
}

TEST_F(Playback, SelectingAnotherFileStartsItFromTheBeginning)
{
    select(QStringLiteral("tone.wav"));
    ASSERT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() >= 50; }));
    EXPECT_TRUE(select(QStringLiteral("tone.mp3")).empty());
    EXPECT_EQ(player().FileName(), QFile::encodeName(dir.path() + QStringLiteral("/tone.mp3")));
    EXPECT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() < 40; }));
    EXPECT_TRUE(waitUntil([&] { return ui().Gauge1->Progress() == 100; }));
}
