// The controls as a screen reader sees them through Qt's QAccessible: roles,
// names, states, values, the actions and what they do, and the events sent as
// the controls change.
#include "controls/TAnimate.h"
#include "controls/TCalendar.h"
#include "controls/TDirectoryListBox.h"
#include "controls/TDriveComboBox.h"
#include "controls/TFileListBox.h"
#include "controls/TFilterComboBox.h"
#include "controls/TGauge.h"
#include "controls/TImage.h"
#include "controls/TPanel.h"
#include "controls/TProgressBar.h"
#include "controls/TSpeedButton.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace testing_support;

namespace {

// The events the controls send, caught by an update handler while a test runs.
struct Caught {
    // The sender's address, kept only to tell senders apart. It is compared and not followed, so
    // an entry may outlive its object.
    QObject* object;
    QAccessible::Event type;
    // The index of the child the event is about, numbered as childOf() or a list's rows number
    // them.
    int child;
    QVariant value;
};
// Qt's update handler is a plain function and can carry no state of its own, so this pointer leads
// it to the vector of the running fixture. It is null when no fixture is listening.
std::vector<Caught>* g_caught = nullptr;

void catchEvent(QAccessibleEvent* event)
{
    if (!g_caught)
        return;
    QVariant value;
    // The event class that carries a value goes with this one type, so the type has to be checked
    // before the cast. Other events keep an invalid QVariant.
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    // The fields are copied out, because the event belongs to its sender and may be gone once this
    // call returns.
    g_caught->push_back({event->object(), event->type(), event->child(), value});
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The vector is put in place before the handler is installed, so that no event is lost.
        // TearDown goes the other way round: the handler comes out first, then the pointer is
        // cleared.
        g_caught = &caught;
        m_previous = QAccessible::installUpdateHandler(catchEvent);
        // The bridge comes on once it has found the accessibility bus.
        ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }));
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(m_previous);
        g_caught = nullptr;
    }
    // Qt makes the interface on first request, keeps it and deletes it with its object. Callers
    // must not delete it, nor use it after the widget is gone.
    static QAccessibleInterface* of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
    // The events of one type the object sent since the last call.
    std::vector<Caught> take(QObject* object, QAccessible::Event type)
    {
        std::vector<Caught> found;
        for (const Caught& c : caught)
            if (c.object == object && c.type == type)
                found.push_back(c);
        // Everything goes, including events of other types and other objects. A test that wants
        // two types from one action must copy caught before the first take(), and a call whose
        // result is ignored serves to drop what came before.
        caught.clear();
        return found;
    }
    // Presses as a screen reader would: the action must be on offer before it is done. A failed
    // ASSERT leaves only this helper and the calling test goes on. Where the action is not
    // offered, tests call doAction() directly.
    static void press(QAccessibleInterface* iface)
    {
        ASSERT_NE(iface->actionInterface(), nullptr);
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << iface->text(QAccessible::Name).toStdString();
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    std::vector<Caught> caught;

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

// One control to check. The widget comes from a function, so it is built inside the running test
// and not when the list of cases is put together.
struct RoleCase {
    const char* what;
    std::function<QWidget*()> make;
    QAccessible::Role role;
    QString name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << c.what;
}

class ControlRoles : public Accessibility, public ::testing::WithParamInterface<RoleCase> {};

// Gives a function that makes a new T and applies setUp to it. The caller owns the widget; the
// tests put it straight into a unique_ptr. T is named by each case, which lets the set-up be a
// lambda taking auto&.
template <class T>
std::function<QWidget*()> made(std::function<void(T&)> setUp = {})
{
    return [setUp] {
        auto* w = new T;
        // No set-up is the default, and calling an empty std::function would throw.
        if (setUp)
            setUp(*w);
        return w;
    };
}

// The widget is not shown, so role and name have to be available from a control that has never
// been on screen.
TEST_P(ControlRoles, GiveTheirRoleAndName)
{
    const RoleCase& c = GetParam();
    std::unique_ptr<QWidget> widget(c.make());
    QAccessibleInterface* iface = of(widget.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), c.name);
}

// The cases cover where a name comes from: a caption without its "&" mark, a name given to the
// widget, a tool tip, or, with none of these, a word for the kind of control. The panel is the
// exception and stays nameless.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlRoles,
    ::testing::Values(
        RoleCase{"speed button", made<TSpeedButton>([](auto& b) { b.setCaption(QStringLiteral("&Автор")); }),
                 QAccessible::Button, QStringLiteral("Автор")},
        RoleCase{"speed button named by the layout", made<TSpeedButton>([](auto& b) {
                     // Both are set so that the case shows which one wins: the accessible name is
                     // read and the caption "X" is not.
                     b.setCaption(QStringLiteral("X"));
                     b.setAccessibleName(QStringLiteral("Закрити"));
                 }),
                 QAccessible::Button, QStringLiteral("Закрити")},
        RoleCase{"gauge", made<TGauge>(), QAccessible::ProgressBar, QStringLiteral("Хід")},
        RoleCase{"progress bar", made<TProgressBar>(), QAccessible::ProgressBar, QStringLiteral("Хід")},
        RoleCase{"image", made<TImage>(), QAccessible::Graphic, QStringLiteral("Зображення")},
        RoleCase{"animation", made<TAnimate>(), QAccessible::Animation, QStringLiteral("Анімація")},
        RoleCase{"panel", made<TPanel>(), QAccessible::Pane, QString()},
        RoleCase{"calendar", made<TCalendar>(), QAccessible::Table, QStringLiteral("Календар")},
        RoleCase{"file list", made<TFileListBox>(), QAccessible::List, QStringLiteral("Файли")},
        RoleCase{"file list with a hint", made<TFileListBox>([](auto& l) { l.setToolTip(QStringLiteral("Підказка")); }),
                 QAccessible::List, QStringLiteral("Підказка")},
        RoleCase{"directory list", made<TDirectoryListBox>(), QAccessible::List, QStringLiteral("Папки")},
        RoleCase{"drive selector", made<TDriveComboBox>(), QAccessible::ComboBox, QStringLiteral("Диски")},
        RoleCase{"file-type selector", made<TFilterComboBox>(), QAccessible::ComboBox, QStringLiteral("Типи файлів")},
        RoleCase{"file-type selector with a hint",
                 made<TFilterComboBox>([](auto& b) { b.setToolTip(QStringLiteral("Виберіть тип файла")); }),
                 QAccessible::ComboBox, QStringLiteral("Виберіть тип файла")}));

TEST_F(Accessibility, SpeedButtonPressClicksUnlessDisabledAndShowsItsStates)
{
    TSpeedButton button;
    button.setCaption(QStringLiteral("Автор"));
    int clicks = 0;
    button.OnClick = [&clicks] { ++clicks; };
    button.resize(73, 22);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QAccessibleInterface* iface = of(&button);

    press(iface);
    EXPECT_EQ(clicks, 1);

    // The pressed state lasts only while the button is held down. The count reaches 2 by the end
    // of the release, so this is one whole click, the same as the accessible press above.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(iface->state().pressed);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(iface->state().pressed);
    EXPECT_EQ(clicks, 2);

    button.setEnabled(false);
    EXPECT_TRUE(iface->state().disabled);
    // The action is called directly, since press() insists that it is on offer. A disabled button
    // must ignore it: the count stays at 2.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 2);

    // Drops the events so far, so that the single NameChanged counted below can come only from the
    // new caption.
    take(&button, QAccessible::NameChanged);
    button.setCaption(QStringLiteral("Вихід"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Вихід"));
    EXPECT_EQ(take(&button, QAccessible::NameChanged).size(), 1u);
}

struct IndicatorCase {
    const char* what;
    std::function<QWidget*()> make;
    // The two indicators name their setters differently, so each case brings its own. The downcast
    // inside it holds because make in the same case creates that very class.
    std::function<void(QWidget&, int)> move;
    int minimum, maximum;
};

void PrintTo(const IndicatorCase& c, std::ostream* os)
{
    *os << c.what;
}

class Indicators : public Accessibility, public ::testing::WithParamInterface<IndicatorCase> {};

// The value interface is fetched once and asked again after each move, so its answers must come
// from the control's present state and not from a copy made at the start.
TEST_P(Indicators, ReadTheirRangeAndValueAndTellEachMove)
{
    const IndicatorCase& c = GetParam();
    std::unique_ptr<QWidget> widget(c.make());
    widget->resize(100, 20);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    QAccessibleValueInterface* value = of(widget.get())->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), c.minimum);
    EXPECT_EQ(value->maximumValue().toInt(), c.maximum);
    EXPECT_EQ(value->currentValue().toInt(), c.minimum);
    // Clears whatever creating and showing the control sent, so that exactly one event is left to
    // count after the move.
    take(widget.get(), QAccessible::ValueChanged);

    // Halfway is 200 for the gauge's 100 to 300 and 50 for the progress bar's 0 to 100. Both must
    // read as 50%.
    const int middle = (c.minimum + c.maximum) / 2;
    c.move(*widget, middle);
    EXPECT_EQ(value->currentValue().toInt(), middle);
    EXPECT_EQ(of(widget.get())->text(QAccessible::Value), QStringLiteral("50%"));
    const std::vector<Caught> moved = take(widget.get(), QAccessible::ValueChanged);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].value.toInt(), middle);

    c.move(*widget, middle);   // no move, no event
    EXPECT_TRUE(take(widget.get(), QAccessible::ValueChanged).empty());

    // Read only: the user cannot set them.
    value->setCurrentValue(c.maximum);
    EXPECT_EQ(value->currentValue().toInt(), middle);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Indicators,
    ::testing::Values(IndicatorCase{"gauge", made<TGauge>([](TGauge& g) {
                                        g.setMaxValue(300);
                                        // A minimum above zero tells a share of the range from a
                                        // share of the maximum: 200 is 50% of the way from 100 to
                                        // 300, but would be 67% of 300.
                                        g.setMinValue(100);
                                    }),
                                    [](QWidget& w, int v) { static_cast<TGauge&>(w).setProgress(v); }, 100, 300},
                      IndicatorCase{"progress bar", made<TProgressBar>(),
                                    [](QWidget& w, int v) { static_cast<TProgressBar&>(w).setPosition(v); }, 0,
                                    100}));

// Neither control is shown here; size and running state are read from the properties alone.
TEST_F(Accessibility, PicturesGiveTheirSizeAndTheAnimationWhetherItRuns)
{
    TImage image;
    image.setPicture(QStringLiteral(":/pictures/background.jpg"));
    image.resize(50, 40);
    QAccessibleImageInterface* picture = of(&image)->imageInterface();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->imageSize(), QSize(50, 40));   // cut off at the control's size
    image.setStretch(true);
    image.resize(600, 400);
    EXPECT_EQ(picture->imageSize(), QSize(600, 400));

    TAnimate animate;
    animate.setCommonAVI(TAnimate::aviFindFile);
    // Choosing a clip does not start it. The animated state follows setActive() in both
    // directions.
    EXPECT_FALSE(of(&animate)->state().animated);
    animate.setActive(true);
    EXPECT_TRUE(of(&animate)->state().animated);
    animate.setActive(false);
    EXPECT_FALSE(of(&animate)->state().animated);
}

class CalendarAccess : public Accessibility {
protected:
    void SetUp() override
    {
        Accessibility::SetUp();
        // The clock is shared by all calendars in the process, so the old one is kept and put back
        // in TearDown for the tests that follow.
        m_saved = TCalendar::clock();
        // Set before the calendar is made, so that the day first selected is 2 January 2027
        // whatever the real date is. The rows and columns in the tests are worked out from that
        // month.
        TCalendar::clock() = [] { return QDate(2027, 1, 2); };   // a Saturday
        calendar = std::make_unique<TCalendar>();
        calendar->resize(320, 160);
        calendar->show();
        calendar->activateWindow();
        // The window must be active and not merely visible, because keyboard focus, which the
        // tests check, needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(calendar.get()));
        table = of(calendar.get())->tableInterface();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // The calendar goes while the fixed clock is still in place, and the event handler is
        // taken out last. The table pointer is dead from here on, as its interface goes with the
        // calendar.
        calendar.reset();
        TCalendar::clock() = m_saved;
        Accessibility::TearDown();
    }
    // Children are numbered row by row with the header as row 0. With seven columns, row 3, column
    // 2 is child 3 * 7 + 2 = 23.
    int childOf(int row, int col) const { return row * TCalendar::ColCount + col; }

    std::unique_ptr<TCalendar> calendar;
    QAccessibleTableInterface* table = nullptr;

private:
    std::function<QDate()> m_saved;
};

TEST_F(CalendarAccess, CellsAreTheDayNamesAndTheDaysWithTheSelectedDayAsSelection)
{
    // One row of day names and six of weeks, which gives 7 * 7 = 49 children, blank cells
    // included.
    ASSERT_EQ(table->rowCount(), 7);
    ASSERT_EQ(table->columnCount(), 7);
    EXPECT_EQ(of(calendar.get())->childCount(), 49);
    for (int col = 0; col < 7; ++col) {
        QAccessibleInterface* header = table->cellAt(0, col);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(header->text(QAccessible::Name), calendar->cellText(0, col));
        EXPECT_FALSE(header->state().selectable);
    }
    // January 2027 begins on a Friday: Sunday-first, row 1 holds 1 and 2.
    QAccessibleInterface* first = table->cellAt(1, 5);
    EXPECT_EQ(first->role(), QAccessible::Cell);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("1"));
    // Cells before the 1st exist as children, but have an empty name and offer no action.
    EXPECT_TRUE(table->cellAt(1, 0)->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(table->cellAt(1, 0)->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(first->rect(), QRect(calendar->mapToGlobal(calendar->cellRect(1, 5).topLeft()),
                                   calendar->cellRect(1, 5).size()));
    // The rectangle is in screen coordinates, as childAt() expects. The pointers are compared, so
    // a cell must have one lasting interface and not a new one for each request.
    const QPoint centre = first->rect().center();
    EXPECT_EQ(of(calendar.get())->childAt(centre.x(), centre.y()), first);

    const QList<QAccessibleInterface*> selected = table->selectedCells();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0]->text(QAccessible::Name), QStringLiteral("2"));
    EXPECT_TRUE(selected[0]->state().selected);
    EXPECT_EQ(selected[0]->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(selected[0]->tableCellInterface()->columnIndex(), 6);
    EXPECT_EQ(of(calendar.get())->indexOfChild(selected[0]), childOf(1, 6));
    EXPECT_TRUE(of(calendar.get())->text(QAccessible::Value).contains(QStringLiteral("2027")));
}

TEST_F(CalendarAccess, APressSelectsADayAndEveryMoveIsTold)
{
    take(calendar.get(), QAccessible::Selection);
    // Row 1 ends with the 2nd and row 2 holds 3 to 9, so row 3 starts at the 10th and its column 2
    // is the 12th.
    press(table->cellAt(3, 2));   // the 12th
    EXPECT_EQ(calendar->date(), QDate(2027, 1, 12));
    EXPECT_TRUE(calendar->hasFocus());   // as a click gives it
    std::vector<Caught> told = take(calendar.get(), QAccessible::Selection);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].child, childOf(3, 2));

    QTest::keyClick(calendar.get(), Qt::Key_Right);
    EXPECT_EQ(calendar->date(), QDate(2027, 1, 13));
    ASSERT_FALSE(caught.empty());
    // Copied before take() empties the vector: the same key press must have sent a Focus event as
    // well as the Selection event, both for the cell of the 13th.
    const std::vector<Caught> all = caught;
    told = take(calendar.get(), QAccessible::Selection);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].child, childOf(3, 3));
    bool focusTold = false;
    for (const Caught& c : all)
        focusTold |= c.object == calendar.get() && c.type == QAccessible::Focus && c.child == childOf(3, 3);
    EXPECT_TRUE(focusTold);
    QAccessibleInterface* focused = of(calendar.get())->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("13"));

    // A date set by the program is told just like one chosen by the user. The 31st is a Sunday and
    // falls alone into the last row: row 6, column 0, child 42.
    calendar->setDate(QDate(2027, 1, 31));
    told = take(calendar.get(), QAccessible::Selection);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].child, childOf(6, 0));

    // A blank cell or a header selects nothing; neither does a press where a
    // press starts a drag.
    EXPECT_FALSE(table->cellAt(0, 3)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    calendar->setDragMode(QStringLiteral("dmAutomatic"));
    // Called without press(), so that the check is about what the action does and not about
    // whether it is listed.
    table->cellAt(1, 5)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calendar->date(), QDate(2027, 1, 31));
    EXPECT_FALSE(calendar->isDragging());
}

// A file list and a directory list over a folder made for the test, linked
// as on the main window.
class ListAccess : public Accessibility {
protected:
    void SetUp() override
    {
        Accessibility::SetUp();
        // The working directory belongs to the whole process, so it is saved here and restored in
        // TearDown.
        m_start = fs::currentDirectory();
        for (const char* f : {"music/a.mp3", "music/b.wav", "music/c.mid", "music/deep/d.mp3"})
            tmp.file(QString::fromLatin1(f));
        // Comes before the lists are made: nothing else in the set-up tells them which folder to
        // open.
        fs::setCurrentDirectory(bytesOf(tmp.path() + "/music"));
        files = std::make_unique<TFileListBox>();
        files->setMask(QStringLiteral("*.mp3;*.wav;*.mid"));
        files->setFileType(TFileListBox::ftNormal);
        files->setFileEdit(&edit);
        files->OnClick = [this] { played << files->FileName(); };
        dirs = std::make_unique<TDirectoryListBox>();
        dirs->setDirLabel(&label);
        dirs->setFileList(files.get());
        files->resize(300, 200);
        dirs->resize(200, 200);
        files->show();
        dirs->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(files.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dirs.get()));
    }
    void TearDown() override
    {
        // The directory list goes first, since it is linked to the file list. The working
        // directory is then moved out of the temporary folder before tmp is destroyed with the
        // fixture.
        dirs.reset();
        files.reset();
        fs::setCurrentDirectory(m_start);
        Accessibility::TearDown();
    }
    // Works for the lists and the selector alike, as each of them has one child per row, in row
    // order.
    static QStringList rowNames(QAccessibleInterface* list)
    {
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            names << list->child(i)->text(QAccessible::Name);
        return names;
    }

    TempDir tmp;
    QLineEdit edit;
    QLabel label;
    std::unique_ptr<TFileListBox> files;
    std::unique_ptr<TDirectoryListBox> dirs;
    // Gets one full path for each OnClick of the file list, so its length counts the plays.
    QStringList played;

private:
    QByteArray m_start;
};

TEST_F(ListAccess, FileRowsArePressedOrSelectedAsByAClick)
{
    QAccessibleInterface* list = of(files.get());
    ASSERT_EQ(rowNames(list), (QStringList{"a.mp3", "b.wav", "c.mid"}));
    QAccessibleInterface* b = list->child(1);
    EXPECT_EQ(b->role(), QAccessible::ListItem);
    EXPECT_TRUE(b->state().selectable);
    EXPECT_FALSE(b->state().selected);
    // Only the sizes can be compared: the accessible rectangle is in screen coordinates,
    // visualRect() in those of the list's viewport.
    EXPECT_EQ(b->rect().size(), files->visualRect(files->model()->index(1, 0)).size());
    const QPoint centre = b->rect().center();
    EXPECT_EQ(list->childAt(centre.x(), centre.y()), b);
    const QPoint below = files->mapToGlobal(QPoint(10, files->height() - 5));   // under the last row
    EXPECT_EQ(list->childAt(below.x(), below.y()), nullptr);

    // One press must do all that a click does: play the file, put its bare name into the linked
    // edit, select the row and send one SelectionAdd for child 1.
    press(b);
    EXPECT_EQ(played, QStringList{tmp.path() + "/music/b.wav"});
    EXPECT_EQ(edit.text(), QStringLiteral("b.wav"));
    EXPECT_TRUE(b->state().selected);
    std::vector<Caught> told = take(files.get(), QAccessible::SelectionAdd);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].child, 1);

    // As a second click on the selected row, a second press plays it again.
    press(b);
    EXPECT_EQ(played, (QStringList{tmp.path() + "/music/b.wav", tmp.path() + "/music/b.wav"}));

    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    // In the file list selecting a row through the table interface plays it too; this is the third
    // entry in played.
    EXPECT_TRUE(table->selectRow(2));
    EXPECT_EQ(played.last(), tmp.path() + "/music/c.mid");
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    EXPECT_EQ(table->selectedCellCount(), 1);
    // The user cannot clear the selection, nor can a reader.
    EXPECT_FALSE(table->unselectRow(2));
    EXPECT_EQ(files->ItemIndex(), 2);
    // The rows are 0 to 2, so row 3 is refused and nothing more is played.
    EXPECT_FALSE(table->selectRow(3));
    EXPECT_EQ(played.size(), 3);
}

TEST_F(ListAccess, ADirectoryRowPressedOpensItSelectedOnlySelects)
{
    QAccessibleInterface* list = of(dirs.get());
    const QStringList rows = rowNames(list);
    // Looked up by name, because the list also holds rows that the test does not lay down.
    // indexOf() gives -1 when the row is missing, which the next check catches.
    const int deep = int(rows.indexOf(QStringLiteral("deep")));
    ASSERT_GE(deep, 0) << rows.join(',').toStdString();
    const QByteArray musicDir = dirs->Directory();

    // Selecting moves only ItemIndex and leaves the directory alone, unlike in the file list,
    // where it acts as a click.
    ASSERT_TRUE(list->tableInterface()->selectRow(deep));
    EXPECT_EQ(dirs->ItemIndex(), deep);
    EXPECT_EQ(dirs->Directory(), musicDir);

    press(list->child(deep));
    // The linked file list and the label must follow in the same step, with no further call from
    // the test.
    EXPECT_EQ(dirs->Directory(), musicDir + "/deep");
    EXPECT_EQ(files->Directory(), musicDir + "/deep");
    EXPECT_EQ(label.text(), QString::fromUtf8(musicDir + "/deep"));
    // The rows are read anew: the list's last row is the one opened.
    EXPECT_EQ(list->child(list->childCount() - 1)->text(QAccessible::Name), QStringLiteral("deep"));
    EXPECT_TRUE(list->child(list->childCount() - 1)->state().selected);
    EXPECT_EQ(rowNames(of(files.get())), QStringList{"d.mp3"});
}

TEST_F(ListAccess, ASelectorsRowChosenGivesItsMaskAsAChoiceDoes)
{
    TFilterComboBox filter;
    // Names and masks alternate between the bars, so this makes three rows. The semicolons belong
    // to the first mask.
    filter.setFilter(QStringLiteral("Усі|*.mp3;*.wav;*.mid|WAV|*.wav|MIDI|*.mid"));
    filter.setFileList(files.get());
    filter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&filter));
    QAccessibleInterface* box = of(&filter);
    ASSERT_EQ(rowNames(box), (QStringList{"Усі", "WAV", "MIDI"}));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Усі"));
    EXPECT_TRUE(box->child(0)->state().selected);
    EXPECT_TRUE(box->child(1)->state().invisible);   // only the chosen row shows

    press(box->child(2));
    EXPECT_EQ(filter.currentIndex(), 2);
    EXPECT_EQ(files->Mask(), QStringLiteral("*.mid"));
    EXPECT_EQ(rowNames(of(files.get())), QStringList{"c.mid"});
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("MIDI"));
    // Only the presence of an event is required here, not how many the change sends.
    EXPECT_FALSE(take(&filter, QAccessible::ValueChanged).empty());

    // Selecting a row applies its mask at once, as a press on it does.
    ASSERT_TRUE(box->tableInterface()->selectRow(1));
    EXPECT_EQ(files->Mask(), QStringLiteral("*.wav"));

    // Press opens the drop-down as a click on the selector does, and closes it.
    box->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The drop-down may open and close only after some turns of the event loop, so both changes
    // are waited for.
    EXPECT_TRUE(waitUntil([&] { return filter.view()->isVisible(); }));
    EXPECT_TRUE(box->state().expanded);
    box->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return !filter.view()->isVisible(); }));
    EXPECT_TRUE(box->state().collapsed);
}

} // namespace
