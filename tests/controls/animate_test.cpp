// TAnimate: the range a play captures, the reset on opening, stop and restart,
// finite repetitions, transparent and centred drawing, and the error of a clip
// that cannot be opened.
#include "controls/SystemColors.h"
#include "controls/TAnimate.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <set>

using testing_support::waitUntil;

namespace {

const QString StockClip = QStringLiteral(":/clips/findfile.avi");

AviClip stockClip()
{
    auto clip = AviClip::load(StockClip);
    if (!clip)
        throw std::runtime_error("the stock clip is not in the resources");
    return *clip;
}

// The control as the main window's layout sets it up.
struct LaidOut {
    TAnimate animate;
    LaidOut()
    {
        animate.setGeometry(5, 270, 40, 30);
        animate.setFileName(StockClip);
        animate.setStopFrame(8);
        animate.setActive(true);
    }
};

// Every frame shown until `until` holds (or a generous time runs out).
std::set<int> framesSeen(const TAnimate& a, const std::function<bool(const std::set<int>&)>& until)
{
    std::set<int> seen{a.CurrentFrame()};
    waitUntil([&] {
        seen.insert(a.CurrentFrame());
        return until(seen);
    }, std::chrono::seconds(20));
    return seen;
}

// Events run for a while with nothing expected to change.
void idle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; });
}

TEST(Animate, FirstPlayKeepsTheLayoutRangeOpeningResetsItForLaterPlays)
{
    LaidOut l;
    TAnimate& a = l.animate;
    const int last = stockClip().frameCount();
    EXPECT_TRUE(a.Active());
    EXPECT_EQ(a.PlayFrom(), 1);
    EXPECT_EQ(a.PlayTo(), 8);
    EXPECT_EQ(a.StartFrame(), 1);
    EXPECT_EQ(a.StopFrame(), last);
    // Sized to the clip's frames, top-left corner kept.
    EXPECT_EQ(a.geometry(), QRect(5, 270, 16, 16));
    EXPECT_EQ(a.FrameInterval(), 100);   // 10 frames a second

    // The loop runs 1..8 and starts over at 1.
    bool wrapped = false;
    int before = a.CurrentFrame();
    const auto seen = framesSeen(a, [&](const std::set<int>&) {
        const int now = a.CurrentFrame();
        wrapped = wrapped || (before == 8 && now == 1);
        before = now;
        return wrapped;
    });
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 8);
}

TEST(Animate, StopShowsStartFrameRestartPlaysTheWholeClip)
{
    LaidOut l;
    TAnimate& a = l.animate;
    const int last = stockClip().frameCount();
    ASSERT_TRUE(waitUntil([&] { return a.CurrentFrame() >= 4; }));

    a.setActive(false);
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.CurrentFrame(), 1);
    idle(300);
    EXPECT_EQ(a.CurrentFrame(), 1) << "stopped, yet frames advance";
    a.setActive(false);   // again: nothing changes
    EXPECT_EQ(a.CurrentFrame(), 1);

    a.setActive(true);
    EXPECT_EQ(a.PlayFrom(), 1);
    EXPECT_EQ(a.PlayTo(), last);
    EXPECT_EQ(a.CurrentFrame(), 1) << "a restart begins at frame 1, not where it stopped";
    const auto seen = framesSeen(a, [&](const std::set<int>& s) { return int(s.size()) == last; });
    EXPECT_EQ(int(seen.size()), last);
    EXPECT_EQ(*seen.rbegin(), last);

    // Activating an active control does not restart it.
    ASSERT_TRUE(waitUntil([&] { return a.CurrentFrame() >= 3; }));
    const int now = a.CurrentFrame();
    a.setActive(true);
    EXPECT_EQ(a.CurrentFrame(), now);
}

TEST(Animate, FiniteRepetitionsEndOnTheRangesLastFrame)
{
    TAnimate a;
    a.setFileName(StockClip);
    a.setStopFrame(3);
    a.setRepetitions(2);
    int wraps = 0, before = 0;
    a.setActive(true);
    ASSERT_TRUE(waitUntil([&] {
        if (before == 3 && a.CurrentFrame() == 1)
            ++wraps;
        before = a.CurrentFrame();
        return !a.Active();
    }, std::chrono::seconds(20)));
    EXPECT_EQ(wraps, 1);
    EXPECT_EQ(a.CurrentFrame(), 3);
}

TEST(Animate, ACommonClipNamesTheStockResource)
{
    TAnimate a;
    a.setCommonAVI(TAnimate::aviFindFile);
    EXPECT_EQ(a.FileName(), QString());
    a.setActive(true);
    EXPECT_EQ(a.FrameCount(), stockClip().frameCount());
    // Naming a file leaves the stock clip and reopens while active.
    EXPECT_THROW(a.setFileName(QStringLiteral("/nonexistent/clip.avi")), EInvalidOperation);
    EXPECT_EQ(a.CommonAVI(), TAnimate::aviNone);
    EXPECT_FALSE(a.Active());
}

TEST(Animate, ClipThatCannotBeOpened)
{
    testing_support::TempDir dir;
    const QString names[] = {
        QStringLiteral("/nonexistent/clip.avi"),
        dir.file(QStringLiteral("garbage.avi"), QByteArray("RIFF\x10\0\0\0AVI LIST", 16)),
        dir.file(QStringLiteral("empty.avi")),
        QString(),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TAnimate a;
        a.setFileName(name);
        try {
            a.setActive(true);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot open AVI"));
        }
        EXPECT_FALSE(a.Active());
        EXPECT_FALSE(a.Open());
    }
}

// Where the platform offers no presenter (offscreen here), each new frame is
// painted by the toolkit, and painted as the current frame.
TEST(Animate, WithoutAPresenterEveryFrameIsRepainted)
{
    struct PaintSpy : TAnimate {
        std::vector<int> painted;
        void paintEvent(QPaintEvent* e) override
        {
            painted.push_back(CurrentFrame());
            TAnimate::paintEvent(e);
        }
    } a;
    a.setFileName(StockClip);
    a.setStopFrame(8);
    a.setActive(true);
    a.show();
    std::set<int> seen;
    ASSERT_TRUE(waitUntil([&] {
        seen.insert(a.painted.begin(), a.painted.end());
        return seen.size() == 8;
    }, std::chrono::seconds(20)));
    EXPECT_FALSE(a.PresentedDirectly());
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 8);
}

TEST(Animate, TransparentDrawsTheClipBackgroundInTheControlColour)
{
    const AviClip clip = stockClip();
    const QImage first = clip.frame(0);
    const QRgb background = first.pixel(0, 0);
    QPoint figure(-1, -1);   // some pixel of the picture itself
    for (int y = 0; y < first.height() && figure.x() < 0; ++y)
        for (int x = 0; x < first.width(); ++x)
            if (first.pixel(x, y) != background) {
                figure = {x, y};
                break;
            }
    ASSERT_GE(figure.x(), 0);

    TAnimate a;
    QPalette pal = a.palette();
    const QColor shadow = colorByName(QStringLiteral("cl3DDkShadow"));
    pal.setColor(QPalette::Window, shadow);
    a.setPalette(pal);
    a.setFileName(StockClip);
    a.setActive(true);
    a.setActive(false);   // frame 1 on show

    QImage shot = a.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0) & RGB_MASK, shadow.rgb() & RGB_MASK);
    EXPECT_EQ(shot.pixel(figure) & RGB_MASK, first.pixel(figure) & RGB_MASK);

    a.setTransparent(false);
    shot = a.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0) & RGB_MASK, background & RGB_MASK);

    // Centred in a larger control that does not size itself.
    a.setAutoSize(false);
    a.resize(20, 24);
    shot = a.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0) & RGB_MASK, shadow.rgb() & RGB_MASK);
    EXPECT_EQ(shot.pixel(figure + QPoint(2, 4)) & RGB_MASK, first.pixel(figure) & RGB_MASK);
    a.setCenter(false);
    shot = a.grab().toImage();
    EXPECT_EQ(shot.pixel(figure) & RGB_MASK, first.pixel(figure) & RGB_MASK);
}

} // namespace
