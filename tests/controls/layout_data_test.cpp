// The layout reader: pixel fonts, colours by name, anchoring, and the scaling
// rule when the window font does not measure the design text height.
#include "controls/LayoutData.h"
#include "controls/TDirectoryListBox.h"
#include "controls/TFileListBox.h"
#include "platform/FontCopies.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <cmath>
#include <QLabel>
#include <QTest>

namespace {

// Builds a small window whose layout is held as geometry and dynamic properties, runs
// applyLayoutData() on it, and checks the geometry, fonts and colours that come out. One factor
// ties the scaling tests together: the measured text height of the window font divided by the
// design's 13. Tests steer it through the window font size, or through PixelsPerInch, which
// changes that font first. Expected sizes in those tests are worked out from the height measured
// at run time, so they follow the font in use.
struct Form {
    QWidget window;
    QWidget* panel;
    QLabel* inner;
    QLabel* anchored;

    // Only records the design: no font or colour is applied until applyLayoutData() runs, so a
    // test can still replace a property or add widgets. Child geometry is relative to the parent,
    // so inner at (13, 26) in the panel at (10, 20) sits at (23, 46) in the window.
    explicit Form(int windowFontPx)
    {
        window.setObjectName("Form");
        window.resize(200, 100);
        window.setProperty("FontFamily", "MS Sans Serif");
        window.setProperty("FontPx", windowFontPx);
        window.setProperty("PixelsPerInch", 96);
        window.setProperty("TextHeight", 13);
        window.setProperty("Color", "clOlive");
        panel = new QWidget(&window);
        panel->setObjectName("Panel1");
        panel->setGeometry(10, 20, 100, 60);
        inner = new QLabel(QStringLiteral("Sonvel"), panel);
        inner->setObjectName("ProductName");
        inner->setGeometry(13, 26, 40, 13);
        inner->setProperty("FontFamily", "MS Sans Serif");
        inner->setProperty("FontPx", 11);
        inner->setProperty("FontBold", true);
        inner->setProperty("FontColor", "clNavy");
        anchored = new QLabel(&window);
        anchored->setObjectName("Label1");
        anchored->setGeometry(150, 5, 40, 13);
        anchored->setProperty("AnchorRight", true);
    }
};

TEST(LayoutData, AtTheDesignHeightNothingMoves)
{
    Form f(11);
    applyLayoutData(&f.window);
    // The sizes below hold only if 11 px text measures 13 high, giving a scale of 13 / 13 = 1.
    // Stopping here keeps a font change from looking like a layout error.
    ASSERT_EQ(QFontMetrics(f.window.font()).height(), 13) << "stand-in font changed";
    EXPECT_DOUBLE_EQ(layoutScale(f.window.font(), 13), 1.0);
    EXPECT_EQ(f.window.size(), QSize(200, 100));
    EXPECT_EQ(f.inner->geometry(), QRect(13, 26, 40, 13));
    EXPECT_EQ(f.inner->font().pixelSize(), 11);
    EXPECT_TRUE(f.inner->font().bold());
    EXPECT_EQ(f.inner->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(f.window.palette().color(QPalette::Window), QColor(128, 128, 0));
    EXPECT_TRUE(f.window.autoFillBackground());
}

TEST(LayoutData, LayoutFontNamesAreDrawnInTheirInstalledFaces)
{
    const struct {
        const char* layoutName;
        bool bold;
        const char* face;
    } cases[] = {
        {"MS Sans Serif", false, "DejaVu Sans"},
        {"MS Sans Serif", true, "DejaVu Sans Condensed"},
        {"Arial Black", true, "DejaVu Sans"},
        {"Monotype Corsiva", true, "Z003"},
        {"monotype corsiva", false, "Z003"},
        {"DejaVu Serif", true, "DejaVu Serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layoutName) + (c.bold ? " bold" : ""));
        Form f(11);
        f.inner->setProperty("FontFamily", c.layoutName);
        f.inner->setProperty("FontBold", c.bold);
        applyLayoutData(&f.window);
        EXPECT_EQ(f.inner->property("FontFamily").toString(), QString::fromUtf8(c.layoutName))
            << "the layout keeps its name";
        EXPECT_EQ(f.inner->font().bold(), c.bold);
        // Two different questions: the family the layout asked for, with any foundry suffix
        // removed, and then the face really drawn. A font that is missing passes the first and
        // fails the second.
        EXPECT_EQ(testing_support::withoutFoundry(f.inner->font().family()), QString::fromUtf8(c.face));
        EXPECT_EQ(testing_support::drawnFace(f.inner->font()), QString::fromUtf8(c.face)) << "face not installed";
    }
}

TEST(LayoutData, AFaceInstalledAsType1AndAsOpenTypeIsDrawnFromTheOpenTypeCopy)
{
    Form f(11);
    f.inner->setProperty("FontFamily", "Monotype Corsiva");
    f.inner->setProperty("FontPx", 19);
    f.inner->setProperty("FontItalic", true);
    applyLayoutData(&f.window);
    // QFontInfo describes the font that was matched, while QFont::family() would only repeat the
    // request.
    const QString drawn = QFontInfo(f.inner->font()).family();
    const QString foundry = testing_support::foundryOf(drawn);
    ASSERT_FALSE(foundry.isEmpty()) << drawn.toStdString();
    // The foundry drawn from is one of the installed copies' (the font
    // package installs Z003 as Type 1 from "urw" and as OpenType from
    // another foundry), and ships no Type 1 file of it.
    int fromThatFoundry = 0;
    for (const FontCopy& copy : installedCopies(QStringLiteral("Z003"))) {
        if (copy.foundry.compare(foundry, Qt::CaseInsensitive) == 0) {
            ++fromThatFoundry;
            EXPECT_NE(copy.format, QStringLiteral("Type 1")) << "drawn from " << drawn.toStdString();
        }
    }
    // Without a match the loop above would have compared nothing and the test would pass empty.
    EXPECT_GE(fromThatFoundry, 1) << "no installed copy of Z003 from " << foundry.toStdString();
}

TEST(LayoutData, LargerWindowFontScalesEveryDeclaredWidgetAndOwnFonts)
{
    Form f(22);
    applyLayoutData(&f.window);
    const int measured = QFontMetrics(f.window.font()).height();
    ASSERT_NE(measured, 13);
    const double k = double(measured) / 13;
    auto s = [k](int v) { return int(std::lround(v * k)); };
    EXPECT_EQ(f.window.size(), QSize(s(200), s(100))) << "the client size";
    // Edges are scaled, not sizes: the panel spans x 10 to 110, so its width becomes s(110) -
    // s(10) rather than s(100). The - 1 is needed because QRect's two-point constructor takes the
    // last pixel inside the rectangle.
    EXPECT_EQ(f.panel->geometry(), QRect(QPoint(s(10), s(20)), QPoint(s(110) - 1, s(80) - 1)));
    // A widget inside a panel scales too, relative to its parent.
    EXPECT_EQ(f.inner->geometry(), QRect(QPoint(s(13), s(26)), QPoint(s(53) - 1, s(39) - 1)));
    EXPECT_EQ(f.inner->font().pixelSize(), s(11));
}

TEST(LayoutData, ListRowsScaleWithTheWindowFont)
{
    // 11 px measures the design height; 17 px is the window font at 144 dpi.
    for (int windowFontPx : {11, 17, 22}) {
        SCOPED_TRACE(windowFontPx);
        Form f(windowFontPx);
        auto* files = new TFileListBox(&f.window);
        files->setObjectName("FileListBox1");
        files->setMask(QStringLiteral("*"));
        files->setGeometry(0, 0, 100, 80);
        auto* dirs = new TDirectoryListBox(&f.window);
        dirs->setObjectName("DirectoryListBox1");
        dirs->setGeometry(100, 0, 100, 80);
        // Rows listed before the layout is applied are measured again.
        f.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        applyLayoutData(&f.window);
        const double k = double(QFontMetrics(f.window.font()).height()) / 13;
        // Row heights at scale 1. The two lists differ, so each is scaled from its own number.
        const struct {
            TCustomListBox* list;
            int designHeight;
        } lists[] = {{files, 13}, {dirs, 16}};
        for (const auto& l : lists) {
            SCOPED_TRACE(l.list->objectName().toStdString());
            const int expected = int(std::lround(l.designHeight * k));
            EXPECT_EQ(l.list->ItemHeight(), expected);
            // An empty list has no first row, and the rectangle checked next would say nothing
            // about row height.
            ASSERT_GT(l.list->Count(), 0);
            // ItemHeight() is what the control reports; this is the row as the view lays it out,
            // which could still have the height from before the layout was applied.
            EXPECT_EQ(l.list->visualRect(l.list->model()->index(0, 0)).height(), expected);
        }
    }
}

TEST(LayoutData, AnotherDensityScalesTheWindowFontAndThroughItEverythingElse)
{
    // Laid out at 72 pixels per inch, shown on the test screen's 96.
    Form f(11);
    f.window.setProperty("PixelsPerInch", 72);
    applyLayoutData(&f.window);
    // 11 * 96 / 72 is 14.67, rounded to 15. The height this 15 px font measures then gives the
    // factor k for the rest.
    EXPECT_EQ(f.window.font().pixelSize(), 15) << "11 px times 96 / 72";
    const double k = double(QFontMetrics(f.window.font()).height()) / 13;
    ASSERT_NE(k, 1.0);
    auto s = [k](int v) { return int(std::lround(v * k)); };
    EXPECT_EQ(f.window.size(), QSize(s(200), s(100)));
    EXPECT_EQ(f.inner->geometry(), QRect(QPoint(s(13), s(26)), QPoint(s(53) - 1, s(39) - 1)));
    // k already contains the density by way of the 15 px window font, so multiplying by 96 / 72
    // here as well would enlarge the text twice.
    EXPECT_EQ(f.inner->font().pixelSize(), s(11)) << "a control's own font is scaled once";
}

TEST(LayoutData, EdgesThatMeetOrLineUpInTheLayoutStillDoAtEveryScale)
{
    // Two lists of the main window end on the same line as two bars beside
    // them, and a bar starts where a list ends. Rounding each size on its own
    // moves some of these edges one pixel apart at most scales.
    const QRect list(8, 37, 161, 212), bar(169, 72, 17, 177), other(192, 120, 101, 129);
    // Window fonts whose text height is not the design's 13.
    for (int windowFontPx : {12, 13, 14, 16, 19, 20, 23, 25, 27, 30}) {
        Form f(windowFontPx);
        QWidget* widgets[3];
        const QRect* places[3] = {&list, &bar, &other};
        for (int i = 0; i < 3; ++i) {
            widgets[i] = new QWidget(&f.window);
            widgets[i]->setObjectName(QStringLiteral("Box%1").arg(i));
            widgets[i]->setGeometry(*places[i]);
        }
        applyLayoutData(&f.window);
        const int measured = QFontMetrics(f.window.font()).height();
        SCOPED_TRACE("window font " + std::to_string(windowFontPx) + " px, text height " + std::to_string(measured));
        ASSERT_NE(measured, 13) << "no scaling to look at";
        const QRect l = widgets[0]->geometry(), b = widgets[1]->geometry(), o = widgets[2]->geometry();
        // Both edges are 169 in the design, as 8 + 161 = 169. QRect::right() is the last pixel
        // inside, hence the + 1.
        EXPECT_EQ(b.left(), l.right() + 1) << "the bar starts where the list ends";
        EXPECT_EQ(l.bottom(), b.bottom());
        EXPECT_EQ(l.bottom(), o.bottom());
        const double k = double(measured) / 13;
        // 249 is the shared bottom edge: 37 + 212, 72 + 177 and 120 + 129. At a text height of 15,
        // rounding top and height separately would end the list at 43 + 245 = 288 but the bar at
        // 83 + 204 = 287; scaling the edge itself gives 287 for both.
        EXPECT_EQ(l.bottom() + 1, int(std::lround(249 * k)));
    }
}

TEST(LayoutData, RightAnchoredWidgetKeepsItsDistanceToTheRightEdge)
{
    Form f(11);
    applyLayoutData(&f.window);
    // Qt holds back the resize event of a hidden widget until it is shown, so the later resize
    // would not yet have moved the label.
    f.window.show();
    // Measured to the label's left edge, which is enough while its width stays the same. At scale
    // 1 this is 200 - 150 = 50, so a 400 pixel window puts the label at x 350.
    const int distance = f.window.width() - f.anchored->x();
    f.window.resize(400, 300);
    EXPECT_EQ(f.window.width() - f.anchored->x(), distance);
    EXPECT_EQ(f.anchored->y(), 5);
    EXPECT_EQ(f.panel->pos(), QPoint(10, 20)) << "left-anchored widgets stay";
}

} // namespace

namespace {

TEST(LayoutData, WindowColourDoesNotReachEditFieldsOfItsChildren)
{
    Form f(11);
    auto* edit = new QWidget(&f.window);
    edit->setObjectName("Edit1");
    // Taken before the layout is applied, as the reference. Children inherit palette roles set on
    // their window, so a window colour written to Base as well as Window would show up here.
    const QColor base = edit->palette().color(QPalette::Base);
    applyLayoutData(&f.window);
    EXPECT_EQ(f.window.palette().color(QPalette::Window), QColor(128, 128, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), base);
    EXPECT_NE(edit->palette().color(QPalette::Base), QColor(128, 128, 0));
}

} // namespace
