// TCalendar: the month's layout in the grid, the selection's moves by keyboard
// and wheel, the drag that a left press starts, and the look of the cells.
#include "controls/TCalendar.h"

#include "controls/CancelMode.h"
#include "controls/Cursors.h"
#include "controls/SystemColors.h"
#include "support/ControlsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

using testing_support::waitUntil;

namespace {

struct CellPos {
    int row;
    int col;
};

CellPos cellOf(int year, int month, int startOfWeek, int day)
{
    for (int row = 1; row < TCalendar::RowCount; ++row)
        for (int col = 0; col < TCalendar::ColCount; ++col)
            if (TCalendar::dayAt(year, month, startOfWeek, row, col) == day)
                return {row, col};
    return {-1, -1};
}

struct MonthCase {
    int year, month, startOfWeek;
    int days;                 // expected length
    CellPos first, last;      // cells of day 1 and of the last day
    int lastRowUsed;
};

void PrintTo(const MonthCase& c, std::ostream* os)
{
    *os << c.year << "-" << c.month << " from weekday " << c.startOfWeek;
}

class MonthLayout : public ::testing::TestWithParam<MonthCase> {};

TEST_P(MonthLayout, DaysFillTheGridFromRowOneUnderTheirWeekdays)
{
    const MonthCase c = GetParam();
    EXPECT_EQ(TCalendar::daysInMonth(c.year, c.month), c.days);
    const CellPos first = cellOf(c.year, c.month, c.startOfWeek, 1);
    const CellPos last = cellOf(c.year, c.month, c.startOfWeek, c.days);
    EXPECT_EQ(first.row, c.first.row);
    EXPECT_EQ(first.col, c.first.col);
    EXPECT_EQ(last.row, c.last.row);
    EXPECT_EQ(last.col, c.last.col);

    // Every day once, left to right and row by row, each under its own weekday;
    // every other cell blank.
    int expected = 1;
    int lastRow = 0;
    for (int row = 0; row < TCalendar::RowCount; ++row) {
        for (int col = 0; col < TCalendar::ColCount; ++col) {
            const int day = TCalendar::dayAt(c.year, c.month, c.startOfWeek, row, col);
            if (row == 0) {
                EXPECT_EQ(day, 0) << "the header row holds no day";
                continue;
            }
            if (day == 0)
                continue;
            EXPECT_EQ(day, expected) << "row " << row << " col " << col;
            EXPECT_EQ(QDate(c.year, c.month, day).dayOfWeek() % 7, (col + c.startOfWeek) % 7)
                << "day " << day << " is not under its weekday";
            expected = day + 1;
            lastRow = row;
        }
    }
    EXPECT_EQ(expected, c.days + 1);
    EXPECT_EQ(lastRow, c.lastRowUsed);
}

INSTANTIATE_TEST_SUITE_P(Months, MonthLayout, ::testing::Values(
    // 1st on a Saturday, 31 days: the last column of row 1; day 31 under Monday in row 6.
    MonthCase{2022, 1, 0, 31, {1, 6}, {6, 1}, 6},
    // 28-day February starting on a Sunday: exactly rows 1 to 4.
    MonthCase{2015, 2, 0, 28, {1, 0}, {4, 6}, 4},
    // Leap February, 1st on a Thursday.
    MonthCase{2024, 2, 0, 29, {1, 4}, {5, 4}, 5},
    // A century that is a leap year, and one that is not.
    MonthCase{2000, 2, 0, 29, {1, 2}, {5, 2}, 5},
    MonthCase{2100, 2, 0, 28, {1, 1}, {5, 0}, 5},
    // 30-day April starting on a Saturday: day 30 alone in row 6.
    MonthCase{2023, 4, 0, 30, {1, 6}, {6, 0}, 6},
    // Monday-first columns move the same month one column left.
    MonthCase{2022, 1, 1, 31, {1, 5}, {6, 0}, 6}));

TEST(CalendarRules, LeapYears)
{
    const std::pair<int, bool> years[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}, {2400, true}};
    for (auto [year, leap] : years)
        EXPECT_EQ(TCalendar::isLeapYear(year), leap) << year;
}

// Runs the calendar's clock at a fixed date while a test creates calendars.
class FixedClock {
public:
    explicit FixedClock(QDate date) : m_saved(TCalendar::clock())
    {
        TCalendar::clock() = [date] { return date; };
    }
    ~FixedClock() { TCalendar::clock() = m_saved; }

private:
    std::function<QDate()> m_saved;
};

TEST(CalendarControl, StartsOnTheCreationDateWithItsCellSelected)
{
    FixedClock clock(QDate(2022, 1, 15));
    TCalendar cal;
    EXPECT_EQ(cal.date(), QDate(2022, 1, 15));
    EXPECT_EQ(cal.selectedRow(), 3);
    EXPECT_EQ(cal.selectedCol(), 6);
    EXPECT_EQ(cal.cellText(3, 6), QStringLiteral("15"));
    EXPECT_EQ(cal.cellText(1, 0), QString());
}

TEST(CalendarControl, HeaderShowsShortLocaleNamesSundayFirst)
{
    TCalendar cal;
    const QLocale locale = QLocale::system();
    EXPECT_EQ(cal.cellText(0, 0), locale.dayName(7, QLocale::ShortFormat));
    for (int col = 1; col < 7; ++col)
        EXPECT_EQ(cal.cellText(0, col), locale.dayName(col, QLocale::ShortFormat)) << col;
    cal.setStartOfWeek(1);
    EXPECT_EQ(cal.cellText(0, 0), locale.dayName(1, QLocale::ShortFormat));
    EXPECT_EQ(cal.cellText(0, 6), locale.dayName(7, QLocale::ShortFormat));
}

TEST(CalendarControl, DividesItsAreaEvenly)
{
    TCalendar cal;
    cal.resize(180, 166);
    const int innerWidth = 180 - 4, innerHeight = 166 - 4;   // within the sunken edge
    int widthSum = 0, heightSum = 0;
    for (int i = 0; i < 7; ++i) {
        const QRect across = cal.cellRect(0, i), down = cal.cellRect(i, 0);
        EXPECT_GE(across.width(), (innerWidth - 6) / 7);
        EXPECT_LE(across.width(), (innerWidth - 6) / 7 + 1);
        EXPECT_GE(down.height(), (innerHeight - 6) / 7);
        EXPECT_LE(down.height(), (innerHeight - 6) / 7 + 1);
        widthSum += across.width();
        heightSum += down.height();
        if (i > 0) {
            EXPECT_EQ(across.left(), cal.cellRect(0, i - 1).right() + 2) << "one grid line between cells";
        }
    }
    EXPECT_EQ(widthSum + 6, innerWidth);
    EXPECT_EQ(heightSum + 6, innerHeight);
    EXPECT_EQ(cal.cellRect(0, 0).topLeft(), QPoint(2, 2));
    EXPECT_EQ(cal.cellRect(6, 6).bottomRight(), QPoint(177, 163));
}

struct KeyCase {
    int fromDay;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int toDay;   // == fromDay when the move is refused
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << "day " << c.fromDay << " key " << QKeySequence(c.key | c.modifiers).toString().toStdString();
}

// January 2022: Saturday the 1st alone in row 1; the 31st under Monday in row 6.
class CalendarKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalendarKeys, MoveAmongTheDayCellsOnly)
{
    const KeyCase c = GetParam();
    TCalendar cal;
    cal.setDate(QDate(2022, 1, c.fromDay));
    QTest::keyClick(&cal, c.key, c.modifiers);
    EXPECT_EQ(cal.date(), QDate(2022, 1, c.toDay));
    EXPECT_EQ(cal.dayAt(cal.selectedRow(), cal.selectedCol()), c.toDay);
}

INSTANTIATE_TEST_SUITE_P(January2022, CalendarKeys, ::testing::Values(
    KeyCase{1, Qt::Key_Left, Qt::NoModifier, 1},        // blank cell before the 1st
    KeyCase{1, Qt::Key_Up, Qt::NoModifier, 1},          // header row
    KeyCase{1, Qt::Key_Right, Qt::NoModifier, 1},       // past the last column
    KeyCase{1, Qt::Key_Down, Qt::NoModifier, 8},
    KeyCase{8, Qt::Key_Up, Qt::NoModifier, 1},
    KeyCase{2, Qt::Key_Up, Qt::NoModifier, 2},          // blank cell above the 2nd
    KeyCase{31, Qt::Key_Down, Qt::NoModifier, 31},      // below the grid
    KeyCase{31, Qt::Key_Right, Qt::NoModifier, 31},     // blank cell after the 31st
    KeyCase{31, Qt::Key_Left, Qt::NoModifier, 30},
    KeyCase{9, Qt::Key_Left, Qt::NoModifier, 9},        // no wrap to the row above
    KeyCase{8, Qt::Key_Right, Qt::NoModifier, 8},
    KeyCase{5, Qt::Key_Home, Qt::NoModifier, 2},        // first column of the row
    KeyCase{5, Qt::Key_End, Qt::NoModifier, 8},
    KeyCase{1, Qt::Key_Home, Qt::NoModifier, 1},        // refused: that cell is blank
    KeyCase{30, Qt::Key_End, Qt::NoModifier, 30},
    KeyCase{29, Qt::Key_PageUp, Qt::NoModifier, 1},     // top day row, same column
    KeyCase{12, Qt::Key_PageUp, Qt::NoModifier, 12},    // that cell is blank
    KeyCase{2, Qt::Key_PageDown, Qt::NoModifier, 30},   // bottom day row, same column
    KeyCase{5, Qt::Key_PageDown, Qt::NoModifier, 5},
    KeyCase{15, Qt::Key_Home, Qt::ControlModifier, 15}, // top-left cell is blank
    KeyCase{15, Qt::Key_End, Qt::ControlModifier, 15}));

TEST(CalendarControl, MovesNeverChangeTheMonth)
{
    TCalendar cal;
    cal.setDate(QDate(2015, 2, 15));   // rows 1-4 exactly
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End})
        QTest::keyClick(&cal, key);
    EXPECT_EQ(cal.date(), QDate(2015, 2, 28));
    QTest::keyClick(&cal, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(cal.date(), QDate(2015, 2, 1));
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_PageUp})
        QTest::keyClick(&cal, key);
    EXPECT_EQ(cal.date(), QDate(2015, 2, 1));
}

void turnWheel(TCalendar& cal, int delta)
{
    const QPointF at(cal.width() / 2.0, cal.height() / 2.0);
    QWheelEvent e(at, cal.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&cal, &e);
}

TEST(CalendarControl, WheelMovesByRowsWithinTheMonth)
{
    TCalendar cal;
    cal.resize(180, 166);
    cal.setDate(QDate(2022, 1, 1));
    turnWheel(cal, -120);
    EXPECT_EQ(cal.date(), QDate(2022, 1, 8));
    turnWheel(cal, 120);
    EXPECT_EQ(cal.date(), QDate(2022, 1, 1));
    turnWheel(cal, 120);
    EXPECT_EQ(cal.date(), QDate(2022, 1, 1)) << "the header is not a day";
    // Half notches add up to one move.
    turnWheel(cal, -60);
    EXPECT_EQ(cal.date(), QDate(2022, 1, 1));
    turnWheel(cal, -60);
    EXPECT_EQ(cal.date(), QDate(2022, 1, 8));
    cal.setDate(QDate(2022, 1, 31));
    turnWheel(cal, -120);
    EXPECT_EQ(cal.date(), QDate(2022, 1, 31));
}

// A calendar beside an edit box that has the focus, as in a window.
class CalendarMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit;
        calendar = new TCalendar;
        calendar->setFixedSize(180, 166);
        calendar->setDate(QDate(2022, 1, 15));
        layout->addWidget(edit);
        layout->addWidget(calendar);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        edit->setFocus();
        ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    }
    void TearDown() override
    {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    QPoint centreOf(int row, int col) const { return calendar->cellRect(row, col).center(); }

    QWidget window;
    QLineEdit* edit = nullptr;
    TCalendar* calendar = nullptr;
};

TEST_F(CalendarMouse, LeftPressStartsANoDropDragWithoutSelectingOrFocusing)
{
    calendar->setDragMode(QStringLiteral("dmAutomatic"));
    const QPoint day20 = centreOf(4, 4);
    ASSERT_EQ(calendar->dayAt(4, 4), 20);

    QTest::mousePress(calendar, Qt::LeftButton, Qt::NoModifier, day20);
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 15));
    EXPECT_TRUE(calendar->isDragging());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), stockCursor(QStringLiteral("crNoDrop")).shape());
    EXPECT_EQ(QWidget::mouseGrabber(), calendar);
    EXPECT_TRUE(edit->hasFocus()) << "the press must not take the focus";

    QTest::mouseRelease(calendar, Qt::LeftButton, Qt::NoModifier, day20);
    EXPECT_FALSE(calendar->isDragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 15));
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(CalendarMouse, DoubleClickAlsoOnlyDrags)
{
    calendar->setDragMode(QStringLiteral("dmAutomatic"));
    // Down, up, double-click: the button is still held afterwards.
    const QPoint at = centreOf(2, 1);
    QTest::mouseDClick(calendar, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(calendar->isDragging());
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 15));
    EXPECT_TRUE(edit->hasFocus());
    QTest::mouseRelease(calendar, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(calendar->isDragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 15));
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(CalendarMouse, CancelledOrHiddenDragEndsWithoutEffect)
{
    calendar->setDragMode(QStringLiteral("dmAutomatic"));
    QTest::mousePress(calendar, Qt::LeftButton, Qt::NoModifier, centreOf(4, 4));
    ASSERT_TRUE(calendar->isDragging());
    QEvent cancel(CancelModeEvent());
    QApplication::sendEvent(calendar, &cancel);
    EXPECT_FALSE(calendar->isDragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QTest::mousePress(calendar, Qt::LeftButton, Qt::NoModifier, centreOf(4, 4));
    ASSERT_TRUE(calendar->isDragging());
    window.hide();
    EXPECT_FALSE(calendar->isDragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 15));
}

TEST_F(CalendarMouse, ManualModeSelectsTheDayPressedAndTakesTheFocus)
{
    calendar->setDragMode(QStringLiteral("dmManual"));
    QTest::mouseClick(calendar, Qt::LeftButton, Qt::NoModifier, centreOf(4, 4));
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 20));
    EXPECT_TRUE(calendar->hasFocus());
    QTest::mouseClick(calendar, Qt::LeftButton, Qt::NoModifier, centreOf(1, 0));   // blank
    EXPECT_EQ(calendar->date(), QDate(2022, 1, 20));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CalendarControl, RefusesSettingsOutOfRange)
{
    TCalendar cal;
    cal.setStartOfWeek(3);
    cal.setDragMode(QStringLiteral("dmAutomatic"));
    cal.setDate(QDate(2022, 1, 15));
    const struct {
        const char* what;
        std::function<void()> set;
        const char* message;
    } cases[] = {
        {"day 7", [&] { cal.setStartOfWeek(7); }, "Invalid first day of the week 7"},
        {"day -1", [&] { cal.setStartOfWeek(-1); }, "Invalid first day of the week -1"},
        {"unknown drag mode", [&] { cal.setDragMode(QStringLiteral("automatic")); }, "Invalid drag mode 'automatic'"},
        {"drag mode in other case", [&] { cal.setDragMode(QStringLiteral("dmmanual")); }, "Invalid drag mode 'dmmanual'"},
        {"invalid date", [&] { cal.setDate(QDate()); }, "Invalid date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_MESSAGE(c.set(), EInvalidOperation, c.message);
        // What the control had stays.
        EXPECT_EQ(cal.StartOfWeek(), 3);
        EXPECT_EQ(cal.DragMode(), QStringLiteral("dmAutomatic"));
        EXPECT_EQ(cal.date(), QDate(2022, 1, 15));
    }
}

// The look: header in the button face, day cells in the control's colour,
// grey grid lines on silver, the selected cell in highlight colours and, only
// while focused, a dotted frame inside it.
TEST_F(CalendarMouse, PaintsCellsInTheirColours)
{
    QPalette pal = calendar->palette();
    pal.setColor(QPalette::Window, clSilver);
    calendar->setPalette(pal);
    auto pixel = [&](const QImage& image, QPoint p) { return QColor(image.pixel(p)); };
    // Pixels in the text colour along the top and left edges of a cell.
    auto framePixels = [&](const QImage& image, const QRect& cell) {
        int count = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            count += pixel(image, {x, cell.top()}) == systemColor(SystemColor::clHighlightText);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            count += pixel(image, {cell.left(), y}) == systemColor(SystemColor::clHighlightText);
        return count;
    };

    QImage image = calendar->grab().toImage();
    const QRect header = calendar->cellRect(0, 3);
    const QRect plain = calendar->cellRect(2, 3);
    const QRect selected = calendar->cellRect(calendar->selectedRow(), calendar->selectedCol());
    EXPECT_EQ(pixel(image, header.topLeft() + QPoint(2, 2)), systemColor(SystemColor::clBtnFace));
    EXPECT_EQ(pixel(image, plain.topLeft() + QPoint(1, 1)), clSilver);
    EXPECT_EQ(pixel(image, QPoint(plain.right() + 1, plain.center().y())), QColor(128, 128, 128));
    EXPECT_EQ(pixel(image, selected.topLeft() + QPoint(2, 2)), systemColor(SystemColor::clHighlight));
    EXPECT_EQ(framePixels(image, selected), 0) << "no focus frame";
    // A raised header cell: light on its first column, dark on its last,
    // the grid line right after it (seen above its text).
    const QPalette& colours = calendar->palette();
    const auto rgb = [&](QPoint p) { return image.pixel(p) & 0xffffff; };
    const auto colour = [&](QPalette::ColorRole role) { return colours.color(role).rgb() & 0xffffff; };
    const int aboveText = header.top() + 1;
    EXPECT_EQ(rgb({header.left(), aboveText}), colour(QPalette::Light));
    EXPECT_EQ(rgb({header.right(), aboveText}), colour(QPalette::Dark));
    EXPECT_EQ(rgb({header.right() + 1, aboveText}), 0x808080u);
    // The sunken client edge takes the control's outermost two pixels on
    // every side.
    const int midX = image.width() / 2, midY = image.height() / 2;
    const int lastX = image.width() - 1, lastY = image.height() - 1;
    EXPECT_EQ(rgb({0, midY}), colour(QPalette::Dark));
    EXPECT_EQ(rgb({midX, 0}), colour(QPalette::Dark));
    EXPECT_EQ(rgb({1, midY}), colour(QPalette::Shadow));
    EXPECT_EQ(rgb({lastX, midY}), colour(QPalette::Light));
    EXPECT_EQ(rgb({midX, lastY}), colour(QPalette::Light));
    EXPECT_EQ(rgb({lastX - 1, midY}), colour(QPalette::Midlight));
    EXPECT_EQ(rgb({midX, lastY - 1}), colour(QPalette::Midlight));

    calendar->setFocus();
    ASSERT_TRUE(waitUntil([&] { return calendar->hasFocus(); }));
    image = calendar->grab().toImage();
    EXPECT_GE(framePixels(image, selected), selected.width() - 2) << "dotted focus frame";
}

} // namespace
