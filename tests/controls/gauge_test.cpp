// TGauge: clamping, the bar's extent, the inverse-colour percentage text and
// the rule that an unchanged percent done does not redraw.
#include "controls/SystemColors.h"
#include "controls/TGauge.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

namespace {

// Checks TGauge through its values, through the pixels of rendered images and through the number
// of times it paints. The value tests set limits and progress and read back what was kept; the
// drawing tests compare images from render() pixel by pixel without showing the gauge. Only the
// redraw test needs a visible window, where this subclass counts each paint event before passing
// it on to the real painting.
class PaintSpyGauge : public TGauge {
public:
    // Set back to zero by the test before each new value.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        TGauge::paintEvent(e);
    }
};

// Flips the 24 colour bits and leaves alpha alone: opaque red ffff0000 becomes opaque cyan
// ff00ffff.
QRgb inverse(QRgb c)
{
    return c ^ 0x00ffffffu;
}

} // namespace

TEST(Gauge, ClampsIntoRange)
{
    TGauge g;
    struct Case {
        // The default range is 0 to 100, so progress and percent done are the same number, and one
        // column serves both checks.
        int value, expected;
    } cases[] = {{50, 50}, {150, 100}, {100, 100}, {-1, 0}, {-2147483647 - 1, 0}, {2147483647, 100}, {0, 0}};
    for (const Case& c : cases) {
        g.setProgress(c.value);
        EXPECT_EQ(g.Progress(), c.expected) << c.value;
        EXPECT_EQ(g.PercentDone(), c.expected) << c.value;
    }
}

TEST(Gauge, PercentDoneOfAnotherRange)
{
    TGauge g;
    g.setMaxValue(200);
    g.setMinValue(100);
    EXPECT_EQ(g.Progress(), 100);   // pulled up to the new minimum
    g.setProgress(150);
    // (150 - 100) * 100 / (200 - 100) is 50; the distance is measured from the minimum, not from
    // zero.
    EXPECT_EQ(g.PercentDone(), 50);
    g.setProgress(199);
    EXPECT_EQ(g.PercentDone(), 99);   // truncated
    g.setProgress(500);
    EXPECT_EQ(g.Progress(), 200);
    g.setMinValue(200);
    // Both limits are now 200, so the formula would divide by zero; the result is 0 instead.
    EXPECT_EQ(g.PercentDone(), 0);    // empty range
}

TEST(Gauge, RefusesALimitBeyondTheOtherAndKeepsItsValues)
{
    const struct {
        const char* what;
        int min, max;    // the range set before
        bool setsMin;    // which limit the refused call sets
        int value;
        // The bounds in the message follow from the other limit: a minimum may go up to the
        // current maximum, a maximum down to the current minimum.
        const char* message;
    } cases[] = {
        {"minimum above the maximum", 0, 100, true, 101, "Value must be between -2147483648 and 100"},
        {"largest minimum", 0, 100, true, 2147483647, "Value must be between -2147483648 and 100"},
        {"maximum below the minimum", 0, 100, false, -1, "Value must be between 0 and 2147483647"},
        {"smallest maximum", 0, 100, false, -2147483647 - 1, "Value must be between 0 and 2147483647"},
        {"minimum above another maximum", 10, 50, true, 51, "Value must be between -2147483648 and 50"},
        {"maximum below another minimum", 10, 50, false, 9, "Value must be between 10 and 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TGauge g;
        g.setMaxValue(c.max);
        g.setMinValue(c.min);
        // Lies inside both ranges of the table, so neither clamps it and a change could only come
        // from the refused call.
        g.setProgress(30);
        if (c.setsMin)
            EXPECT_THROW_MESSAGE(g.setMinValue(c.value), EInvalidOperation, c.message);
        else
            EXPECT_THROW_MESSAGE(g.setMaxValue(c.value), EInvalidOperation, c.message);
        EXPECT_EQ(g.MinValue(), c.min);
        EXPECT_EQ(g.MaxValue(), c.max);
        EXPECT_EQ(g.Progress(), 30);
        // For the range 10 to 50 this is 20 * 100 / 40, or 50; for 0 to 100 it is 30.
        EXPECT_EQ(g.PercentDone(), (30 - c.min) * 100 / (c.max - c.min));
    }

    // A limit equal to the other one is an empty range, not a refusal.
    TGauge g;
    EXPECT_NO_THROW(g.setMinValue(100));
    EXPECT_EQ(g.MinValue(), 100);
    EXPECT_EQ(g.Progress(), 100);
    // Opens the range again, so that a maximum of 0 equals the minimum; progress is still 100 and
    // has to be pulled down by it.
    g.setMinValue(0);
    EXPECT_NO_THROW(g.setMaxValue(0));
    EXPECT_EQ(g.MaxValue(), 0);
    EXPECT_EQ(g.Progress(), 0);
}

TEST(Gauge, LayoutColourNames)
{
    TGauge g;
    // setProperty returns true only for a property the class declares, so this also proves that
    // the name exists.
    EXPECT_TRUE(g.setProperty("BackColor", QStringLiteral("clYellow")));
    EXPECT_TRUE(g.setProperty("ForeColor", QStringLiteral("clRed")));
    EXPECT_TRUE(g.setProperty("ShowText", false));
    EXPECT_EQ(g.BackColor(), clYellow);
    EXPECT_EQ(g.ForeColor(), clRed);
    EXPECT_FALSE(g.ShowText());
    // Reads back as the colour's name, not as a number.
    EXPECT_EQ(g.property("BackColor").toString(), QStringLiteral("clYellow"));
    g.setProperty("BackColor", QStringLiteral("clActiveCaption"));
    EXPECT_EQ(g.BackColor(), systemColor(SystemColor::clActiveCaption));
}

TEST(Gauge, BorderAndBarExtent)
{
    TGauge g;
    g.resize(552, 7);
    g.setBackColor(clYellow);
    g.setForeColor(clRed);
    g.setShowText(false);
    struct Case {
        int percent;
        // The ends fit 551 * percent / 100 cut to a whole number: 1 % gives 5, 50 % gives 275 and
        // 99 % gives 545. At 0 % the end is 1, because column 0 belongs to the border.
        int end;   // first column not covered by the bar
    } cases[] = {{0, 1}, {1, 5}, {50, 275}, {99, 545}, {100, 551}};
    for (const Case& c : cases) {
        g.setProgress(c.percent);
        const QImage img = g.render();
        for (int x = 0; x < 552; ++x) {
            EXPECT_EQ(img.pixel(x, 0), qRgb(0, 0, 0));
            EXPECT_EQ(img.pixel(x, 6), qRgb(0, 0, 0));
        }
        EXPECT_EQ(img.pixel(0, 3), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(551, 3), qRgb(0, 0, 0));
        // Inside the black border lie columns 1 to 550 and rows 1 to 5, and each of their pixels
        // must be either bar or background.
        for (int x = 1; x < 551; ++x) {
            const QRgb want = x < c.end ? clRed.rgb() : clYellow.rgb();
            for (int y = 1; y < 6; ++y)
                ASSERT_EQ(img.pixel(x, y), want) << c.percent << "% at " << x << "," << y;
        }
    }
}

TEST(Gauge, TextIsThePercentInInverseColours)
{
    TGauge g;
    g.resize(294, 17);
    g.setBackColor(systemColor(SystemColor::clActiveCaption));
    g.setForeColor(systemColor(SystemColor::clBackground));
    for (int percent : {0, 42, 50, 100}) {
        g.setProgress(percent);
        // The same state is drawn without and with the text, so any difference between the images
        // is the text.
        g.setShowText(false);
        const QImage plain = g.render();
        g.setShowText(true);
        const QImage text = g.render();

        // Every pixel is either untouched or exactly inverted.
        QImage mask(text.size(), QImage::Format_RGB32);
        mask.fill(Qt::black);
        int inverted = 0;
        bool overBar = false, overBack = false;
        for (int y = 0; y < text.height(); ++y) {
            for (int x = 0; x < text.width(); ++x) {
                const QRgb a = text.pixel(x, y), b = plain.pixel(x, y);
                if (a == b)
                    continue;
                // Flipping all colour bits can never give the same colour back, so equal pixels
                // are surely untouched and differing ones must be exact inverses.
                ASSERT_EQ(a, inverse(b)) << percent << "% at " << x << "," << y;
                mask.setPixel(x, y, qRgb(255, 255, 255));
                ++inverted;
                (b == g.ForeColor().rgb() ? overBar : overBack) = true;
            }
        }
        // Without a minimum, a gauge that drew no text would get through the loop above.
        EXPECT_GT(inverted, 20) << percent;
        // Here the bar ends near the middle of the gauge, where the centred text stands, so both
        // colours must have been inverted.
        if (percent == 50) {
            EXPECT_TRUE(overBar && overBack) << "the text straddles the bar's end";
        }

        // The inverted pixels spell "<n>%", centred.
        QImage expected(text.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter p(&expected);
        QFont f = g.font();
        // Smoothed edges would give shades between black and white, and the mask has only those
        // two.
        f.setStyleStrategy(QFont::NoAntialias);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(expected.rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(percent));
        p.end();
        EXPECT_EQ(mask, expected) << percent;
    }
}

TEST(Gauge, RedrawsOnlyWhenPercentDoneChanges)
{
    PaintSpyGauge g;
    g.resize(294, 17);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Lets the paints caused by showing the window happen now, so they are not counted for the
    // first value.
    QCoreApplication::processEvents();

    // The paints a new value makes, at once and in the turn of the event loop
    // after: a gauge that asked for a later redraw of an unchanged bar would
    // show here too.
    const auto paintsFor = [&g](int value, int* atOnce = nullptr) {
        g.paints = 0;
        g.setProgress(value);
        // Read before the event loop runs: a redraw that was only requested would not be counted
        // yet.
        if (atOnce)
            *atOnce = g.paints;
        QCoreApplication::processEvents();
        return g.paints;
    };
    EXPECT_EQ(paintsFor(0), 0);      // the value it has
    EXPECT_EQ(paintsFor(-5), 0);     // clamps to the value it has
    int atOnce = 0;
    EXPECT_EQ(paintsFor(42, &atOnce), 1);
    EXPECT_EQ(atOnce, 1) << "the bar is drawn at once, not later";
    EXPECT_EQ(paintsFor(42), 0);
    EXPECT_EQ(paintsFor(120), 1);    // clamps to 100
    EXPECT_EQ(paintsFor(100), 0);

    // A new value with the same percent done is stored but not drawn.
    g.setMaxValue(200);
    g.setProgress(0);
    // The new maximum and value may redraw the gauge; that has to be over before counting goes on.
    QCoreApplication::processEvents();
    EXPECT_EQ(paintsFor(1), 0);      // 0.5 %: 0 % done
    EXPECT_EQ(g.Progress(), 1);
    EXPECT_EQ(paintsFor(2), 1);
    EXPECT_EQ(paintsFor(199), 1);    // 99.5 %: 99 % done
    // 198 of 200 is exactly 99 %, and 199 was cut down to 99, so the bar does not change.
    EXPECT_EQ(paintsFor(198), 0);
    EXPECT_EQ(paintsFor(200), 1);
}
