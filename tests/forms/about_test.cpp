// The about window: its layout, how it is shown and hidden, the closing
// sequence that switches the main window, and the exit button.
#include "forms/unit1.h"
#include "forms/unit3.h"
#include "ui_unit1.h"
#include "ui_unit3.h"

#include "app/TApplication.h"
#include "controls/SystemColors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

using testing_support::waitUntil;

namespace {

// Runs the calendars' clock at a fixed date while a test creates windows.
class FixedClock {
public:
    // TCalendar::clock() is one function shared by the calendars. It is copied before set()
    // replaces it, and the destructor puts the copy back, so guards in nested scopes restore each
    // other in reverse order.
    explicit FixedClock(QDate date) : m_saved(TCalendar::clock()) { set(date); }
    ~FixedClock() { TCalendar::clock() = m_saved; }
    // The date is captured by value, so the installed function does not depend on the argument
    // after set() returns.
    void set(QDate date) { TCalendar::clock() = [date] { return date; }; }

private:
    std::function<QDate()> m_saved;
};

// The ink of a text drawn in black on white: the sum of its darkness.
qint64 inkOf(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    // The extra 8 pixels leave a margin of 4 on each side for slanted glyphs that reach beyond
    // their advance width.
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top of the text, so the ascent is added to the margin.
    painter.drawText(4, 4 + metrics.ascent(), text);
    // Painting has to be finished before the pixels are read.
    painter.end();
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        // This format has one byte per pixel, so a white pixel adds 0 and a black one 255. Lines
        // are fetched one by one because QImage may pad them to a multiple of four bytes.
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - line[x];
    }
    return ink;
}

// Both windows as the application creates them; the main window shown.
class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global pointers are filled, not locals, because the helpers below and the closure
        // routes reach both windows through them.
        Form1 = new TForm1;
        AboutBox1 = new TAboutBox1;
        AboutBox1->setAttribute(Qt::WA_QuitOnClose, false);   // as the application object does
        Form1->show();
        ASSERT_TRUE(waitUntil([] { return Form1->isVisible(); }));
    }
    void TearDown() override
    {
        // The pointers are cleared after the deletes so that no later test finds a dangling window
        // in them.
        delete AboutBox1;
        AboutBox1 = nullptr;
        delete Form1;
        Form1 = nullptr;
    }

    static Ui::TForm1& main() { return Form1->ui(); }
    static Ui::TAboutBox1& about() { return AboutBox1->ui(); }

    // Activation is only requested here and granted later by the window system, hence the wait. A
    // failed ASSERT leaves this helper but not the test that called it, which carries on with its
    // next line.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        ASSERT_TRUE(waitUntil([window] { return window->isActiveWindow(); }));
    }

    // The main window as it starts: "Автор", no exit button, no label.
    static void expectMainWindowInitial()
    {
        EXPECT_TRUE(main().SpeedButton1->isVisible());
        EXPECT_FALSE(main().SpeedButton2->isVisible());
        EXPECT_EQ(main().SpeedButton2->Caption(), QString());
        EXPECT_FALSE(main().Label2->isVisible());
    }

    // The state that the about window's own button leaves behind. The other ways of closing that
    // window must leave the initial state instead.
    static void expectMainWindowSwitched()
    {
        EXPECT_FALSE(main().SpeedButton1->isVisible());
        EXPECT_TRUE(main().SpeedButton2->isVisible());
        EXPECT_EQ(main().SpeedButton2->Caption(), QStringLiteral("Вихід"));
        EXPECT_EQ(main().SpeedButton2->palette().color(QPalette::ButtonText), clMaroon);
        EXPECT_TRUE(main().Label2->isVisible());
        // The label, sized to its text, stays clear of the button beside it.
        EXPECT_LT(main().Label2->geometry().right(), main().SpeedButton2->geometry().left());
    }

    // As a member it is in force before SetUp creates the calendar and stays so until TearDown has
    // deleted it.
    FixedClock clock{QDate(2022, 1, 15)};
};

TEST_F(AboutWindow, FrameIsASilverFixedDialogWithOnlyACloseButton)
{
    EXPECT_EQ(AboutBox1->windowTitle(), QStringLiteral("Автор\\Дата"));
    EXPECT_EQ(AboutBox1->size(), QSize(430, 175));
    // Equal limits are what keep the user from resizing the window.
    EXPECT_EQ(AboutBox1->minimumSize(), AboutBox1->maximumSize());
    const Qt::WindowFlags flags = AboutBox1->windowFlags();
    // The type is compared as a whole after masking off the hints: Qt::Dialog also contains the
    // bit of Qt::Window, so testing for single bits would not tell the two apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(AboutBox1->palette().color(QPalette::Window), clSilver);
    EXPECT_EQ(AboutBox1->font().pixelSize(), 11);
    EXPECT_FALSE(AboutBox1->isVisible()) << "created hidden";
}

struct Place {
    const char* name;
    const char* parent;
    QRect rect;   // labels: only the top-left corner; they size to their text
    bool autoSize;
};

TEST_F(AboutWindow, EveryControlAtItsPlaceInItsParent)
{
    // Positions are relative to the parent. SpeedButton1 at (120, 108) in Panel1, which is itself
    // at (6, 4), lies at (126, 112) in the window.
    const Place places[] = {
        {"Panel1", "AboutBox1", {6, 4, 235, 165}, false},
        {"ProductName", "Panel1", {131, 40, 65, 22}, true},
        {"Version", "Panel1", {128, 72, 72, 22}, true},
        {"Copyright", "Panel1", {16, 136, 74, 22}, true},
        {"Panel2", "Panel1", {8, 8, 105, 121}, false},
        {"Label1", "Panel1", {96, 136, 128, 22}, true},
        {"Image1", "Panel2", {8, 6, 90, 110}, false},
        {"SpeedButton1", "Panel1", {120, 108, 97, 22}, false},
        {"Calendar1", "AboutBox1", {245, 4, 180, 166}, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // findChild searches the whole tree below the window, so finding the control says nothing
        // about its parent; that is checked separately.
        auto* w = AboutBox1->findChild<QWidget*>(QLatin1String(place.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(place.parent));
        EXPECT_EQ(w->pos(), place.rect.topLeft());
        if (place.autoSize) {
            EXPECT_EQ(w->size(), w->sizeHint()) << "sized to its text";
        } else {
            EXPECT_EQ(w->size(), place.rect.size());
        }
    }
    // The labels fit inside their panel.
    for (QLabel* label : {about().ProductName, about().Version, about().Copyright, about().Label1})
        EXPECT_TRUE(about().Panel1->rect().contains(label->geometry())) << qPrintable(label->objectName());
}

struct LabelLook {
    const char* name;
    const char* text;
    QColor color;
    Qt::CursorShape cursor;
};

TEST_F(AboutWindow, LabelsInACorsivaStandInWithCyrillic)
{
    // The text of Label1 ends in a space, and the comparison includes it.
    const LabelLook labels[] = {
        {"ProductName", "Sonvel", clNavy, Qt::IBeamCursor},
        {"Version", "7.07 \"KZ\"", clNavy, Qt::IBeamCursor},
        {"Copyright", "Створив:", clNavy, Qt::IBeamCursor},
        {"Label1", "Тулмер Ярміл ", clBlue, Qt::ArrowCursor},
    };
    for (const LabelLook& look : labels) {
        SCOPED_TRACE(look.name);
        auto* label = AboutBox1->findChild<QLabel*>(QLatin1String(look.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(look.text));
        const QFont font = label->font();
        // The property holds the family the layout asks for, while drawnFace reports the face the
        // text is really drawn in. Both are checked because they differ on purpose.
        EXPECT_EQ(label->property("FontFamily").toString(), QStringLiteral("Monotype Corsiva"));
        EXPECT_EQ(testing_support::drawnFace(font), QStringLiteral("Z003"));
        EXPECT_EQ(font.pixelSize(), 19);
        EXPECT_TRUE(font.bold());
        EXPECT_TRUE(font.italic());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), look.color);
        EXPECT_EQ(label->cursor().shape(), look.cursor);
        const QFontMetrics metrics(font);
        // Going through UCS-4 checks whole characters, not halves of surrogate pairs.
        for (char32_t c : label->text().toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "no glyph for U+" << std::hex << unsigned(c);
        // The face has no bold of its own; the bold asked for is drawn all
        // the same, heavier than the face's own weight.
        QFont regular = font;
        regular.setBold(false);
        // The same text is drawn in both weights, and bold must leave over a tenth more ink: if
        // the regular weight gives 10000, the bold needs at least 11001. Multiplying before
        // dividing keeps the integer arithmetic from losing the tenth.
        EXPECT_GT(inkOf(font, label->text()), inkOf(regular, label->text()) * 11 / 10);
    }
}

TEST_F(AboutWindow, PanelsPictureButtonAndCalendarSettings)
{
    for (TPanel* panel : {about().Panel1, about().Panel2}) {
        EXPECT_EQ(panel->BevelOuter(), QStringLiteral("bvLowered"));
        EXPECT_EQ(panel->BevelInner(), QStringLiteral("bvRaised"));
        EXPECT_EQ(panel->palette().color(QPalette::Window), clSilver);
    }
    EXPECT_EQ(about().Image1->Picture(), QStringLiteral(":/pictures/about.jpg"));

    TSpeedButton* close = about().SpeedButton1;
    EXPECT_EQ(close->Caption(), QStringLiteral("Закрити"));
    EXPECT_EQ(close->property("FontFamily").toString(), QStringLiteral("Monotype Corsiva"));
    EXPECT_EQ(testing_support::drawnFace(close->font()), QStringLiteral("Z003"));
    EXPECT_EQ(close->font().pixelSize(), 21);
    EXPECT_TRUE(close->font().bold() && close->font().italic());
    EXPECT_EQ(close->palette().color(QPalette::ButtonText), clBlack);

    TCalendar* cal = about().Calendar1;
    EXPECT_EQ(cal->StartOfWeek(), 0);
    EXPECT_EQ(cal->DragMode(), QStringLiteral("dmAutomatic"));
    EXPECT_EQ(cal->palette().color(QPalette::Window), clSilver);
    EXPECT_EQ(cal->property("FontFamily").toString(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(testing_support::drawnFace(cal->font()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(cal->font().pixelSize(), 11);
    // The calendar took its day from the fixture's clock when the window was created, not from the
    // real date.
    EXPECT_EQ(cal->date(), QDate(2022, 1, 15));

    // The calendar is the window's only tab stop.
    for (QWidget* w : AboutBox1->findChildren<QWidget*>()) {
        if (w != cal) {
            EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << qPrintable(w->objectName());
        }
    }
    // TabFocus is a single bit that StrongFocus and WheelFocus contain as well, so masking accepts
    // each policy that lets Tab reach the control, and the loop above rejects each of them.
    EXPECT_TRUE(cal->focusPolicy() & Qt::TabFocus);
}

TEST_F(AboutWindow, PictureIsTheProgressiveJpegAtNaturalSizeFillingItsArea)
{
    TImage* image = about().Image1;
    // The size and the format are available here before anything has been painted; the pixels come
    // later.
    const JpegInfo& info = image->pictureInfo();
    EXPECT_EQ(QSize(info.width, info.height), QSize(90, 110));
    EXPECT_TRUE(info.progressive);
    EXPECT_EQ(info.components, 3);
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_FALSE(image->Stretch());
    EXPECT_EQ(image->size(), QSize(info.width, info.height)) << "the picture fills its area exactly";

    // Grabbing paints the control, and that is what decodes the picture, so the bitmap can only be
    // examined after this line. Both images are converted to one format because QImage compares
    // unequal when formats differ.
    const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image->bitmap().isNull()) << "decoded at the first paint";
    EXPECT_EQ(shown, image->bitmap().convertToFormat(QImage::Format_RGB32)) << "drawn unscaled from the top-left corner";
}

TEST_F(AboutWindow, AuthorButtonShowsTheWindowFrontAndActive)
{
    QTest::mouseClick(main().SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(AboutBox1->isVisible());
    EXPECT_TRUE(waitUntil([] { return AboutBox1->isActiveWindow(); }));
    // Opening the about window changes nothing in the main window; only its "Закрити" button does.
    expectMainWindowInitial();
}

TEST_F(AboutWindow, CentredAtTheFirstShowingOnlyThenWhereItWasLeft)
{
    const QRect screen = AboutBox1->screen()->geometry();
    AboutBox1->Show();
    // The outer size includes the frame and is read after showing, since the frame is not known
    // before the window exists on the screen.
    const QSize outer = AboutBox1->frameGeometry().size();
    // Centring uses the whole screen and the outer size, with the remainder cut off: a frame of
    // 440 by 205 on a screen of 1024 by 768 would go to (292, 281). A window larger than the
    // screen starts at the screen's top-left corner, not beyond it.
    EXPECT_EQ(AboutBox1->frameGeometry().topLeft(),
              screen.topLeft() + QPoint(std::max(0, (screen.width() - outer.width()) / 2),
                                        std::max(0, (screen.height() - outer.height()) / 2)));

    AboutBox1->move(17, 23);   // the user drags it
    AboutBox1->close();
    AboutBox1->Show();
    EXPECT_EQ(AboutBox1->pos(), QPoint(17, 23));
    QTest::mouseClick(about().SpeedButton1, Qt::LeftButton);   // "Закрити" hides it the same way
    AboutBox1->Show();
    EXPECT_EQ(AboutBox1->pos(), QPoint(17, 23));
}

TEST_F(AboutWindow, ShowingTwiceKeepsOneWindowAndBringsItBack)
{
    AboutBox1->Show();
    activate(AboutBox1);
    activate(Form1);   // the main window covers it
    QTest::mouseClick(main().SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return AboutBox1->isActiveWindow(); }));
    // topLevelWidgets lists hidden windows too, so a second about window would be counted even if
    // it never appeared. Each successful cast adds 1.
    int aboutWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<TAboutBox1*>(w) != nullptr;
    EXPECT_EQ(aboutWindows, 1);
    EXPECT_TRUE(AboutBox1->isVisible());
}

TEST_F(AboutWindow, AMinimisedWindowIsRestoredByTheAuthorButton)
{
    AboutBox1->Show();
    activate(AboutBox1);
    AboutBox1->showMinimized();
    ASSERT_TRUE(waitUntil([] { return AboutBox1->isMinimized(); }));
    // With the main window active first, the activation awaited below can only come from the
    // click.
    activate(Form1);
    QTest::mouseClick(main().SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return !AboutBox1->isMinimized() && AboutBox1->isActiveWindow(); }));
    EXPECT_TRUE(AboutBox1->isVisible());
}

TEST_F(AboutWindow, TheWheelMovesTheCalendarsSelectionWhereverThePointerIs)
{
    // This guard hides the fixture's clock for the length of the test. The window is created again
    // because a calendar takes its day at creation; starting on the 12th keeps the moves, from the
    // 5th to the 19th, inside January.
    FixedClock clock(QDate(2022, 1, 12));
    delete AboutBox1;
    AboutBox1 = new TAboutBox1;
    AboutBox1->setAttribute(Qt::WA_QuitOnClose, false);
    AboutBox1->Show();
    activate(AboutBox1);
    ASSERT_TRUE(about().Calendar1->hasFocus());
    // Sends one wheel event to the middle of the given widget. A delta of 120 is one notch: a
    // negative one moves the calendar a week on, a positive one a week back.
    const auto turn = [](QWidget* over, int delta) {
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent e(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &e);
    };
    turn(about().Image1, -120);   // the picture
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 19));
    // Two notches up, over a label and over a panel, go from the 19th to the 12th and on to the
    // 5th.
    turn(about().ProductName, 120);
    turn(about().Panel1, 120);
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 5));
    turn(AboutBox1, -120);   // the window's own background
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 12));
    // Here the wheel is over the calendar itself. If both the calendar and the window acted on the
    // notch, the date would go from the 12th past the 19th to the 26th.
    turn(about().Calendar1, -120);
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 19)) << "one move for one notch over the calendar";
}

TEST_F(AboutWindow, CalendarHasTheFocusAtEveryActivation)
{
    AboutBox1->Show();
    ASSERT_TRUE(waitUntil([] { return AboutBox1->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), about().Calendar1);

    // Qt gives the focus back to the widget that last had it when a window is activated again.
    // Clearing it first means that the showing below has to set it anew.
    about().Calendar1->clearFocus();
    activate(Form1);
    AboutBox1->Show();
    ASSERT_TRUE(waitUntil([] { return AboutBox1->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), about().Calendar1);

    // So the keys work at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Down moves a week, from the 15th to the 22nd.
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 22));
}

TEST_F(AboutWindow, CalendarKeepsTheStartDayAndItsStateBetweenShowings)
{
    // The calendar was created in SetUp on 15 January, so moving the clock now must not reach it.
    clock.set(QDate(2022, 3, 2));   // a later day than the window's creation
    AboutBox1->Show();
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 15));
    QTest::keyClick(about().Calendar1, Qt::Key_Left);
    AboutBox1->close();
    AboutBox1->Show();
    // Left took the date from the 15th to the 14th, and it survives because closing hides the
    // window and keeps its controls.
    EXPECT_EQ(about().Calendar1->date(), QDate(2022, 1, 14));
}

TEST_F(AboutWindow, CloseButtonRunsTheClosingSequenceInOrder)
{
    // What the other steps looked like when "Автор" disappeared, and when the
    // label appeared.
    struct Seen {
        // The visibility flags start at true, the value the checks reject, so they pass only if
        // the filter has really recorded something.
        bool aboutVisible = true, exitVisible = true, labelVisible = true;
        bool hidden = false;
        QString caption;
        QColor color;
        bool labelShown = false;
    } seen;
    class Watch : public QObject {
    public:
        explicit Watch(Seen& seen) : m_seen(seen) {}
        // An event filter is called synchronously, while the click handler is still at work, so it
        // sees the state between two steps that could not be observed once the click has returned.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The moment "Автор" goes: the about window must be hidden already, and the exit
            // button and the label must not be shown yet.
            if (o == Form1->ui().SpeedButton1 && e->type() == QEvent::Hide) {
                m_seen.hidden = true;
                m_seen.aboutVisible = AboutBox1->isVisible();
                m_seen.exitVisible = Form1->ui().SpeedButton2->isVisible();
                m_seen.labelVisible = Form1->ui().Label2->isVisible();
            }
            // The moment the label appears: the exit button must already have its caption and
            // colour.
            if (o == Form1->ui().Label2 && e->type() == QEvent::Show) {
                m_seen.labelShown = true;
                m_seen.caption = Form1->ui().SpeedButton2->Caption();
                m_seen.color = Form1->ui().SpeedButton2->palette().color(QPalette::ButtonText);
            }
            // Returning false lets the event go on to the control; true would swallow it.
            return false;
        }

    private:
        Seen& m_seen;
    } watch(seen);
    // Installed before the about window opens, so neither event can be missed.
    main().SpeedButton1->installEventFilter(&watch);
    main().Label2->installEventFilter(&watch);

    AboutBox1->Show();
    QTest::mouseClick(about().SpeedButton1, Qt::LeftButton);

    EXPECT_FALSE(AboutBox1->isVisible());
    expectMainWindowSwitched();
    ASSERT_TRUE(seen.hidden);
    EXPECT_FALSE(seen.aboutVisible) << "the about window hides first";
    EXPECT_FALSE(seen.exitVisible);
    EXPECT_FALSE(seen.labelVisible);
    ASSERT_TRUE(seen.labelShown);
    EXPECT_EQ(seen.caption, QStringLiteral("Вихід")) << "the label shows last";
    EXPECT_EQ(seen.color, clMaroon);
    main().SpeedButton1->removeEventFilter(&watch);
    main().Label2->removeEventFilter(&watch);

    // Again, from a reopened window: nothing changes.
    AboutBox1->Show();
    EXPECT_TRUE(AboutBox1->isVisible());
    // The about window must really be active before the click, or the last check could pass
    // without activation having moved.
    ASSERT_TRUE(waitUntil([] { return AboutBox1->isActiveWindow(); }));
    QTest::mouseClick(about().SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(AboutBox1->isVisible());
    expectMainWindowSwitched();
    EXPECT_TRUE(waitUntil([] { return Form1->isActiveWindow(); })) << "activation passes to the main window";
}

// The close box and Alt+F4 reach the window as a close request of the window
// system; QWidget::close() is the same request from code.
struct CloseRoute {
    const char* name;
    // A plain function pointer is enough: the routes are lambdas without captures and find the
    // window through the global AboutBox1.
    void (*close)();
};

// GoogleTest finds this by its name and argument type and prints the route's name in messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const CloseRoute& route, std::ostream* os)
{
    *os << route.name;
}

// Adds the parameter to the existing fixture, so both windows are created afresh for each route.
class AboutCloseRoutes : public AboutWindow, public ::testing::WithParamInterface<CloseRoute> {};

TEST_P(AboutCloseRoutes, OnlyHideTheWindowAndLeaveTheMainWindowAlone)
{
    // A QPointer turns null when its object is deleted, which the global pointer would not show.
    QPointer<TAboutBox1> window = AboutBox1;
    AboutBox1->Show();
    ASSERT_TRUE(waitUntil([] { return AboutBox1->isActiveWindow(); }));
    GetParam().close();
    // Waits instead of checking at once, as a close that goes through the window system need not
    // be finished when the call returns.
    EXPECT_TRUE(waitUntil([] { return !AboutBox1->isVisible(); }));
    ASSERT_FALSE(window.isNull()) << "hidden, not destroyed";
    expectMainWindowInitial();
    EXPECT_TRUE(waitUntil([] { return Form1->isActiveWindow(); })) << "activation passes to the main window";

    AboutBox1->Show();
    EXPECT_TRUE(AboutBox1->isVisible());
    expectMainWindowInitial();
}

// The routes enter at three levels: the widget, its native window, and a close event delivered to
// that window. The last argument names each test after its route, so the names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Routes, AboutCloseRoutes, ::testing::Values(
    CloseRoute{"CloseRequest", [] { AboutBox1->close(); }},
    CloseRoute{"WindowSystemClose", [] { AboutBox1->windowHandle()->close(); }},
    CloseRoute{"CloseEvent", [] {
        QCloseEvent e;
        QApplication::sendEvent(AboutBox1->windowHandle(), &e);
    }}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's loop, as the application object runs it.
TEST(AboutWindowLifetime, ExitButtonEndsTheLoopWithCodeZeroWhileTheAboutWindowIsOpen)
{
    ASSERT_NE(Application, nullptr);
    // CreateForm fills the global pointers, which the fixture does with new; this test uses no
    // fixture because it runs the application's own loop.
    ASSERT_TRUE(Application->CreateForm(Form1));
    ASSERT_TRUE(Application->CreateForm(AboutBox1));
    bool aboutOpen = false;
    bool switched = false;
    // Run() blocks, so the clicks are queued with a zero timer and happen once the loop is
    // turning. The results are stored in locals and checked afterwards; capturing them by
    // reference works because Run() returns before they go out of scope.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(Form1->ui().SpeedButton1, Qt::LeftButton);     // "Автор"
        QTest::mouseClick(AboutBox1->ui().SpeedButton1, Qt::LeftButton); // "Закрити"
        switched = Form1->ui().SpeedButton2->isVisible();
        AboutBox1->Show();   // as the context menu's "Автор" does
        // Read before the exit click, to show that the loop ends although a second window is still
        // open.
        aboutOpen = AboutBox1->isVisible();
        QTest::mouseClick(Form1->ui().SpeedButton2, Qt::LeftButton);     // "Вихід"
    });
    // Without this a loop that fails to end would hang the whole test run. After 30 seconds it is
    // stopped with code 99, which cannot be mistaken for the expected 0.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);
    const int code = Application->Run();
    // Cleared without a delete, unlike in the fixture's TearDown, as these windows came from
    // CreateForm and not from new in the test.
    Form1 = nullptr;
    AboutBox1 = nullptr;
    EXPECT_TRUE(switched);
    EXPECT_TRUE(aboutOpen);
    EXPECT_EQ(code, 0) << "99: the loop did not end";
}

} // namespace
