// The main window as laid out at 96 dpi: frame, places, stacking, colours,
// pointer shapes, tab order, first focus, hints.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "app/TApplication.h"
#include "app/THintController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

using testing_support::waitUntil;

namespace {

// The pointer a cursor shows, in words: the system's shapes by name, a drawn
// one by its size and hot spot.
std::string pointerOf(const QCursor& cursor)
{
    switch (cursor.shape()) {
    case Qt::ArrowCursor:
        return "arrow";
    case Qt::IBeamCursor:
        return "I-beam";
    case Qt::BitmapCursor: {
        const QSize size = cursor.bitmap().size();
        const QPoint hot = cursor.hotSpot();
        return "drawn " + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ", hot spot "
               + std::to_string(hot.x()) + "," + std::to_string(hot.y());
    }
    default:
        return "shape " + std::to_string(int(cursor.shape()));
    }
}

std::string rgbOf(const QColor& c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// The colour most pixels of a picture have.
QColor dominantColour(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & RGB_MASK];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor(most);
}

// The widget that paints a control's face: a scroll area's viewport, else the
// control itself.
QWidget* surfaceOf(QWidget* control)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        return area->viewport();
    return control;
}

class MainWindowLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() { form = new TForm1; }
    static void TearDownTestSuite() { delete form; form = nullptr; }

    // Shows the window and waits until it is on the screen. It is left shown:
    // the offscreen platform does not activate a window shown a second time,
    // and the keyboard test needs the window active.
    static bool shown()
    {
        form->show();
        return QTest::qWaitForWindowExposed(form);
    }

    // A control's area as the window shows it, with whatever lies beneath.
    static QImage onScreen(const QWidget* control)
    {
        return form->grab(control->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    static TForm1* form;
};
TForm1* MainWindowLayout::form = nullptr;

TEST_F(MainWindowLayout, FrameAndClientArea)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sonvel 7.07 \"KZ\""));
    EXPECT_EQ(form->size(), QSize(561, 343));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the frame must not be resizable";
    EXPECT_EQ(form->pos(), QPoint(311, 200));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(128, 128, 0));
    // The stand-in window font measures the design text height, so nothing is scaled.
    EXPECT_EQ(QFontMetrics(form->font()).height(), 13);
}

struct Place {
    const char* name;
    QRect rect;
    bool visible;
};

TEST_F(MainWindowLayout, EveryComponentAtItsPlaceInStackingOrder)
{
    const Place places[] = {
        {"Image1", {0, 0, 561, 345}, true},
        {"Label1", {16, 11, 529, 16}, true},
        {"SpeedButton1", {482, 268, 73, 22}, true},
        {"SpeedButton2", {481, 268, 73, 22}, false},
        {"Label2", {324, 271, -1, -1}, false},
        {"Gauge1", {5, 335, 552, 7}, true},
        {"Gauge2", {27, 270, 294, 17}, true},
        {"FileListBox1", {225, 35, 328, 214}, true},
        {"DirectoryListBox1", {7, 83, 170, 166}, true},
        {"DriveComboBox1", {7, 59, 170, 19}, true},
        {"FilterComboBox1", {7, 35, 170, 21}, true},
        {"MediaPlayer1", {9, 310, 85, 21}, true},
        {"Edit1", {104, 309, 353, 21}, true},
        {"Animate1", {5, 270, 16, 16}, true},
        {"ProgressBar1", {181, 34, 18, 215}, true},
        {"ProgressBar2", {203, 34, 18, 215}, true},
    };
    QStringList order;
    for (QObject* child : form->children()) {
        if (child->isWidgetType())
            order << child->objectName();
    }
    QStringList expected;
    for (const Place& p : places) {
        expected << QString::fromLatin1(p.name);
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->parentWidget(), form) << p.name;
        if (p.rect.width() < 0) {
            EXPECT_EQ(w->pos(), p.rect.topLeft()) << p.name;   // sizes itself to its text
        } else {
            EXPECT_EQ(w->geometry(), p.rect) << p.name;
        }
        EXPECT_EQ(w->isVisibleTo(form), p.visible) << p.name;
    }
    // Child widgets are stacked in creation order: the picture at the bottom.
    order.removeIf([&](const QString& n) { return !expected.contains(n); });
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindowLayout, TextsAndFonts)
{
    auto& ui = form->ui();
    EXPECT_EQ(ui.Label2->text(), QStringLiteral(" Інформація переглянута "));
    EXPECT_EQ(ui.SpeedButton1->Caption(), QStringLiteral("Автор"));
    EXPECT_EQ(ui.SpeedButton2->Caption(), QString());
    EXPECT_EQ(ui.Label1->font().pixelSize(), 11);
    EXPECT_TRUE(ui.Label1->font().bold());
    EXPECT_EQ(ui.Label1->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    EXPECT_EQ(ui.SpeedButton1->font().pixelSize(), 16);
    EXPECT_TRUE(ui.SpeedButton1->font().bold() && ui.SpeedButton1->font().italic());
    EXPECT_EQ(ui.Edit1->palette().color(QPalette::Text), QColor(128, 0, 128));
}

TEST_F(MainWindowLayout, HintsOnlyOnFileListAndFilterSelector)
{
    QStringList hinted;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (THintController::showsHint(w))
            hinted << w->objectName();
    }
    hinted.sort();
    EXPECT_EQ(hinted, (QStringList{QStringLiteral("FileListBox1"), QStringLiteral("FilterComboBox1")}));
    EXPECT_EQ(form->ui().FileListBox1->toolTip(), QStringLiteral("Для вибору файла чолкніть на ньому два рази"));
    EXPECT_EQ(form->ui().FilterComboBox1->toolTip(), QStringLiteral("Виберіть тип файла"));
}

struct Pointer {
    const char* name;
    const char* shown;
    QPoint at;   // a point of the control no other control covers; its middle when null
};

TEST_F(MainWindowLayout, PointerShapeOverEachControl)
{
    const char* const arrow = "arrow";
    const char* const iBeam = "I-beam";
    const char* const hand = "drawn 32x32, hot spot 7,1";
    const char* const drag = "drawn 32x32, hot spot 0,0";
    const char* const vSplit = "drawn 32x32, hot spot 14,12";
    const Pointer pointers[] = {
        {"Image1", arrow, {520, 320}},
        {"Label1", arrow, {}},
        {"SpeedButton1", hand, {}},
        {"SpeedButton2", arrow, {}},
        {"Label2", arrow, {}},
        {"Gauge1", arrow, {}},
        {"Gauge2", arrow, {}},
        {"FileListBox1", drag, {}},
        {"DirectoryListBox1", drag, {}},
        {"DriveComboBox1", hand, {}},
        {"FilterComboBox1", hand, {}},
        {"MediaPlayer1", hand, {}},
        {"Edit1", iBeam, {}},
        {"Animate1", arrow, {}},
        {"ProgressBar1", vSplit, {}},
        {"ProgressBar2", vSplit, {}},
    };
    ASSERT_TRUE(shown());
    for (const Pointer& p : pointers) {
        SCOPED_TRACE(p.name);
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(control, nullptr);
        // A list's pointer shows over its rows, its viewport.
        EXPECT_EQ(pointerOf(surfaceOf(control)->cursor()), p.shown);
        if (!control->isVisible())
            continue;
        // The pointer takes the cursor of the innermost widget beneath it,
        // which for a composite control is one of its parts.
        const QPoint at = p.at.isNull() ? control->geometry().center() : p.at;
        QWidget* under = form->childAt(at);
        ASSERT_TRUE(under == control || control->isAncestorOf(under))
            << "covered by " << (under ? under->objectName().toStdString() : std::string("nothing"));
        EXPECT_EQ(pointerOf(under->cursor()), p.shown) << "over " << under->metaObject()->className();
    }
}

struct Colour {
    const char* name;
    QPalette::ColorRole role;   // the role the part is painted in
    QColor expected;
};

TEST_F(MainWindowLayout, ControlsPaintInTheirLayoutColours)
{
    // The desktop's own colours: window, window text, button face, 3-D shadow.
    const QPalette desktop = QApplication::palette();
    const QColor silver(192, 192, 192);
    const Colour colours[] = {
        {"FileListBox1", QPalette::Base, silver},
        {"DirectoryListBox1", QPalette::Base, silver},
        {"DriveComboBox1", QPalette::Button, silver},   // a closed drop-down list is drawn as a button
        {"DriveComboBox1", QPalette::Base, silver},     // its open list
        {"FilterComboBox1", QPalette::Button, silver},
        {"FilterComboBox1", QPalette::Base, silver},
        {"SpeedButton1", QPalette::ButtonText, silver},
        {"SpeedButton1", QPalette::Button, desktop.color(QPalette::Button)},
        {"SpeedButton2", QPalette::ButtonText, desktop.color(QPalette::WindowText)},
        {"SpeedButton2", QPalette::Button, desktop.color(QPalette::Button)},
        {"Label2", QPalette::WindowText, silver},
        {"Edit1", QPalette::Base, desktop.color(QPalette::Base)},
        {"Animate1", QPalette::Window, desktop.color(QPalette::Shadow)},
        {"ProgressBar1", QPalette::Highlight, desktop.color(QPalette::Highlight)},
        {"ProgressBar1", QPalette::Window, desktop.color(QPalette::Window)},
        {"ProgressBar2", QPalette::Highlight, desktop.color(QPalette::Highlight)},
        {"ProgressBar2", QPalette::Window, desktop.color(QPalette::Window)},
    };
    for (const Colour& c : colours) {
        SCOPED_TRACE(std::string(c.name) + " role " + std::to_string(int(c.role)));
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(rgbOf(surfaceOf(control)->palette().color(group, c.role)), rgbOf(c.expected));
    }
    // The two labels paint no background of their own.
    EXPECT_FALSE(form->ui().Label1->autoFillBackground());
    EXPECT_FALSE(form->ui().Label2->autoFillBackground());
}

struct Fill {
    const char* name;
    QColor expected;   // the colour most of the control's pixels have
};

TEST_F(MainWindowLayout, RenderedFacesShowTheirColours)
{
    const QColor silver(192, 192, 192);
    const Fill fills[] = {
        {"FileListBox1", silver},
        {"DirectoryListBox1", silver},
        {"Edit1", QApplication::palette().color(QPalette::Base)},
    };
    ASSERT_TRUE(shown());
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.name);
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(f.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(rgbOf(dominantColour(onScreen(control))), rgbOf(f.expected));
    }

    // A closed drop-down list is a shaded button in its button colour: its
    // left edge, clear of icon and text, is shaded as that of a plain
    // selector whose button colour is silver, and unlike a default one.
    auto& ui = form->ui();
    auto leftEdge = [](const QImage& image) {
        std::vector<std::string> column;
        for (int y = 1; y < image.height() - 1; ++y)   // inside the outline
            column.push_back(rgbOf(QColor(image.pixel(3, y))));
        return column;
    };
    QComboBox plain;
    plain.resize(ui.FilterComboBox1->size());
    const auto usual = leftEdge(plain.grab().toImage());
    QPalette silverButton = plain.palette();
    silverButton.setColor(QPalette::Button, silver);
    plain.setPalette(silverButton);
    const auto shadedSilver = leftEdge(plain.grab().toImage());
    ASSERT_NE(shadedSilver, usual);
    for (QComboBox* selector : {static_cast<QComboBox*>(ui.DriveComboBox1),
                                static_cast<QComboBox*>(ui.FilterComboBox1)}) {
        SCOPED_TRACE(selector->objectName().toStdString());
        plain.resize(selector->size());
        EXPECT_EQ(leftEdge(onScreen(selector)), leftEdge(plain.grab().toImage()));
    }

    // Texts in silver: a few solid strokes, on a face of another colour.
    // Label2 is hidden at first, so it is drawn on its own.
    for (QWidget* text : {static_cast<QWidget*>(ui.SpeedButton1), static_cast<QWidget*>(ui.Label2)}) {
        const int area = text->width() * text->height();
        const int inSilver = testing_support::pixelsOf(*text, silver);
        EXPECT_GE(inSilver, 20) << text->objectName().toStdString();
        EXPECT_LT(inSilver, area / 2) << text->objectName().toStdString();
    }

    // Where the animation's frame is see-through, the control's dark shadow colour shows.
    EXPECT_EQ(rgbOf(QColor(onScreen(ui.Animate1).pixel(0, 0))),
              rgbOf(QApplication::palette().color(QPalette::Shadow)));

    // Label1 leaves the picture beneath it to show around its text.
    const QImage onWindow = onScreen(ui.Label1);
    const QImage picture = ui.Image1->grab(ui.Label1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onWindow.size(), picture.size());
    int same = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            same += (onWindow.pixel(x, y) & RGB_MASK) == (picture.pixel(x, y) & RGB_MASK);
    EXPECT_GT(same, picture.width() * picture.height() / 2);
}

TEST_F(MainWindowLayout, OpenSelectorListsShowTheSelectorsColour)
{
    // The open list is a window of its own; the style gives it a menu's
    // colours unless the selector passes its own on.
    const QColor silver(192, 192, 192);
    ASSERT_TRUE(shown());
    auto& ui = form->ui();
    for (QComboBox* selector : {static_cast<QComboBox*>(ui.DriveComboBox1),
                                static_cast<QComboBox*>(ui.FilterComboBox1)}) {
        SCOPED_TRACE(selector->objectName().toStdString());
        // No row is current, so none is highlighted: a one-row list would
        // be all highlight.
        const int row = selector->currentIndex();
        selector->setCurrentIndex(-1);
        selector->showPopup();
        QWidget* list = selector->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        EXPECT_EQ(rgbOf(dominantColour(list->grab().toImage())), rgbOf(silver));
        selector->hidePopup();
        ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
        selector->setCurrentIndex(row);
    }
}

struct GaugeColours {
    const char* name;
    QColor back;
    QColor fore;
};

TEST_F(MainWindowLayout, GaugesDrawTheirBarOverTheirBackground)
{
    const GaugeColours gauges[] = {
        {"Gauge1", {255, 255, 0}, {255, 0, 0}},
        // The desktop scheme's active title bar and desktop.
        {"Gauge2", {153, 180, 209}, {0, 78, 152}},
    };
    ASSERT_TRUE(shown());
    for (const GaugeColours& g : gauges) {
        SCOPED_TRACE(g.name);
        auto* gauge = form->findChild<TGauge*>(QString::fromLatin1(g.name));
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(rgbOf(gauge->BackColor()), rgbOf(g.back));
        EXPECT_EQ(rgbOf(gauge->ForeColor()), rgbOf(g.fore));
        // Inside the border: at 0 all background; at 50 the bar from the left.
        const int midY = gauge->height() / 2;
        const int right = gauge->width() - 2;
        const QImage empty = onScreen(gauge);
        gauge->setProgress(50);
        const QImage half = onScreen(gauge);
        gauge->setProgress(0);
        EXPECT_EQ(rgbOf(QColor(empty.pixel(1, midY))), rgbOf(g.back));
        EXPECT_EQ(rgbOf(QColor(empty.pixel(right, midY))), rgbOf(g.back));
        EXPECT_EQ(rgbOf(QColor(half.pixel(1, midY))), rgbOf(g.fore));
        EXPECT_EQ(rgbOf(QColor(half.pixel(right, midY))), rgbOf(g.back));
    }
}

TEST_F(MainWindowLayout, TabCyclesThroughTheSixControls)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == form; }));
    auto& ui = form->ui();
    ui.FileListBox1->setFocus();
    ASSERT_TRUE(waitUntil([&] { return ui.FileListBox1->hasFocus(); }));
    const QStringList forward = {"DirectoryListBox1", "DriveComboBox1", "FilterComboBox1",
                                 "MediaPlayer1", "Edit1", "FileListBox1"};
    auto focusedName = [] {
        QWidget* w = QApplication::focusWidget();
        // A composite control may focus an inner widget; name the form's child.
        while (w && w->parentWidget() && w->parentWidget() != form)
            w = w->parentWidget();
        return w ? w->objectName().toStdString() : std::string();
    };
    for (const QString& name : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusedName(), name.toStdString());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), "Edit1");
    for (const char* never : {"Animate1", "ProgressBar1", "ProgressBar2", "SpeedButton1", "Gauge1"})
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(never))->focusPolicy() & Qt::TabFocus, 0) << never;
    form->hide();
}

TEST(MainWindowFirstFocus, FileListHasTheFocusWhenTheWindowIsFirstActivated)
{
    TForm1 window;
    TApplication::ShowWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == window.ui().FileListBox1; }))
        << "focus in " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                      : std::string("nothing"));
    window.hide();
}

} // namespace
