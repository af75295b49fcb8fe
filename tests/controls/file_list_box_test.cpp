// The file list: listing, the click event's occasions, the order of handler
// and edit box, FileName, failures.
#include "controls/TFileListBox.h"
#include "platform/Exceptions.h"
#include "platform/Guard.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/ControlsTestSupport.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// None of these patterns matches notes.txt, so that file stays out of the rows; the semicolon at
// the end adds no match of its own.
const QString kMask = QStringLiteral("*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;");
// With every type let through, the hidden file and the folder Album.mp3 get rows as well, and only
// the mask decides what is listed.
constexpr int kAllTypes = TFileListBox::ftReadOnly | TFileListBox::ftHidden | TFileListBox::ftSystem
                          | TFileListBox::ftVolumeID | TFileListBox::ftDirectory | TFileListBox::ftArchive
                          | TFileListBox::ftNormal;

// Holds a list over a folder of known files and records what OnClick sees. SetUp() leaves the list
// without an edit box and not shown, so a test can still change the mask before create() links and
// shows it.
class FileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working directory belongs to the whole process and setDirectory() moves it, so it is
        // kept here and put back in TearDown().
        m_start = fs::currentDirectory();
        for (const char* name : {"b.mp3", "A.wav", "c.mid", "notes.txt", ".hidden.mp3"})
            dir.file(QString::fromLatin1(name));
        dir.dir(QStringLiteral("Album.mp3"));
        fs::setCurrentDirectory(bytesOf(dir.path()));
        list = std::make_unique<TFileListBox>();
        list->setMask(kMask);
        list->setFileType(kAllTypes);
        // Type-ahead reads the time from now, so the pause between two keys is what a test sets
        // and does not depend on how fast the machine runs.
        list->typeAhead().setClock([this] { return now; });
        // The edit box and FileName are recorded while the handler runs, because the list updates
        // the edit box only after the handler returns. Reading them after the key press would not
        // show that order.
        list->OnClick = [this] {
            ++clicks;
            editAtClick << edit.text();
            namesAtClick << list->FileName();
        };
        list->resize(328, 214);
    }
    void TearDown() override
    {
        list.reset();
        fs::setCurrentDirectory(m_start);
    }
    // Call this once the mask is as the test wants it: until then the list has no rows. Waiting
    // for the window to be exposed matters too, since clickRow() works from the laid-out positions
    // of the rows.
    void create()
    {
        list->setFileEdit(&edit);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void key(Qt::Key k)
    {
        // A full second passes before each navigation key, well over the 600 ms that the
        // type-ahead test uses as a pause, so earlier typing does not run on into it.
        now += 1000;
        QTest::keyClick(list.get(), k, Qt::NoModifier);
    }
    // afterMs is the pause before this key, not after it. In the tests 100 ms continues the prefix
    // and 600 ms starts a new one.
    void typeChar(char c, int afterMs)
    {
        now += afterMs;
        QTest::keyClick(list.get(), c);
    }
    void clickRow(int row)
    {
        // visualRect() answers in viewport coordinates, so the click must go to the viewport and
        // not to the list, whose frame would shift it.
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    TempDir dir;
    QLineEdit edit;
    std::unique_ptr<TFileListBox> list;
    std::int64_t now = 1'000'000;
    int clicks = 0;
    QStringList editAtClick;
    QStringList namesAtClick;

private:
    QByteArray m_start;
};

TEST_F(FileList, FirstListingWhenTheEditBoxIsLinked)
{
    EXPECT_EQ(list->Count(), 0);
    create();
    // The other tests count on this order for their row numbers, 0 for .hidden.mp3 to 4 for c.mid.
    // The folder is shown and sorted with its brackets; it comes before A.wav although '[' follows
    // 'A' in ASCII.
    EXPECT_EQ(rowsOf(*list), QStringList({".hidden.mp3", "[Album.mp3]", "A.wav", "b.mp3", "c.mid"}));
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(edit.text(), kMask);
    EXPECT_EQ(edit.selectedText(), kMask);
    EXPECT_EQ(list->FileName(), QString());
    EXPECT_EQ(clicks, 0);
}

TEST_F(FileList, NavigationKeysFireOncePerMoveAndEditFollowsAfterTheHandler)
{
    create();
    key(Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_End);
    key(Qt::Key_Down);   // already at the end: no move, no event
    key(Qt::Key_Home);
    key(Qt::Key_Up);     // already at the top
    // The moves are none to 0, 0 to 1, 1 to 4 and 4 to 0. The second Down at row 4 and the Up at
    // row 0 add nothing.
    EXPECT_EQ(clicks, 4);
    // The handler saw the previous row in the edit box and the new FileName.
    const QString d = dir.path() + QLatin1Char('/');
    EXPECT_EQ(editAtClick, QStringList({kMask, ".hidden.mp3", "[Album.mp3]", "c.mid"}));
    EXPECT_EQ(namesAtClick, QStringList({d + ".hidden.mp3", d + "[Album.mp3]", d + "c.mid", d + ".hidden.mp3"}));
    EXPECT_EQ(edit.text(), ".hidden.mp3");
}

TEST_F(FileList, EveryClickOnARowFiresOnceAndKeysOnlyWhenTheyMove)
{
    create();
    const QString d = dir.path() + QLatin1Char('/');
    auto at = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    // As the window system delivers a double-click: the second press comes
    // as the double-click itself.
    auto doubleClick = [&](int row) {
        // The first click already selects the row and fires. The double-click that follows must
        // not fire again, so the count rises by one for the pair, as from 4 to 5 on row 2.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(row));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at(row));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at(row));
    };
    // The steps run on one list in this order, and clicks is a running total, so adding or moving
    // a step changes the numbers of those after it.
    const struct {
        const char* what;
        std::function<void()> act;
        int row;            // selected afterwards
        int clicks;         // events fired so far
        const char* edit;   // Edit1 afterwards
    } steps[] = {
        {"click on a row", [&] { clickRow(3); }, 3, 1, "b.mp3"},
        // Choosing the selected row again, as a user retrying a file does.
        {"click on the selected row", [&] { clickRow(3); }, 3, 2, "b.mp3"},
        {"Ctrl+click on the selected row",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(3)); }, 3, 3, "b.mp3"},
        {"click on another row", [&] { clickRow(1); }, 1, 4, "[Album.mp3]"},
        {"double-click on another row", [&] { doubleClick(2); }, 2, 5, "A.wav"},
        {"double-click on the selected row", [&] { doubleClick(2); }, 2, 6, "A.wav"},
        {"End, which moves", [&] { key(Qt::Key_End); }, 4, 7, "c.mid"},
        {"End again, which does not", [&] { key(Qt::Key_End); }, 4, 7, "c.mid"},
        {"Down at the end", [&] { key(Qt::Key_Down); }, 4, 7, "c.mid"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(list->ItemIndex(), step.row) << "a single-selection list cannot be emptied";
        EXPECT_EQ(clicks, step.clicks);
        EXPECT_EQ(edit.text(), QString::fromLatin1(step.edit));
        EXPECT_EQ(list->FileName(), d + QString::fromLatin1(step.edit));
        // back() needs a non-empty list; the check keeps a failed first step from ending in an
        // invalid access. For keys that do not move, the last recorded name still equals FileName.
        if (!namesAtClick.isEmpty())
            EXPECT_EQ(namesAtClick.back(), list->FileName()) << "the handler saw the new selection";
    }
}

TEST_F(FileList, OnlyTheLeftButtonOnARowChangesTheSelection)
{
    create();
    clickRow(3);
    ASSERT_EQ(clicks, 1);
    const QPoint row1 = list->visualRect(list->model()->index(1, 0)).center();
    const QPoint belowTheRows(row1.x(), list->viewport()->height() - 5);
    // The cases below need blank space under the five rows. If the list were made lower or the
    // rows taller, this stops the test before it clicks on a row by mistake.
    ASSERT_FALSE(list->indexAt(belowTheRows).isValid());
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"right-click on a row", [&] { QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row1); }},
        {"middle-click on a row", [&] { QTest::mouseClick(list->viewport(), Qt::MiddleButton, {}, row1); }},
        {"right button dragged over a row",
         [&] {
             QTest::mousePress(list->viewport(), Qt::RightButton, {}, belowTheRows);
             // The move is built by hand to say that the right button is held: for a move,
             // button() is NoButton and the held one stands in buttons(). It goes from blank space
             // onto row 1, where a view that selects by dragging would pick that row.
             QMouseEvent move(QEvent::MouseMove, QPointF(row1), list->viewport()->mapToGlobal(QPointF(row1)),
                              Qt::NoButton, Qt::RightButton, Qt::NoModifier);
             QApplication::sendEvent(list->viewport(), &move);
             QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, row1);
         }},
        {"left click below the last row", [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, belowTheRows); }},
        {"left double-click below the last row",
         [&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, belowTheRows); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(list->ItemIndex(), 3);
        EXPECT_EQ(list->FileName(), dir.path() + "/b.mp3");
        EXPECT_EQ(edit.text(), "b.mp3");
        EXPECT_EQ(clicks, 1);
    }
    // The next step goes on from the row still selected.
    key(Qt::Key_Down);
    // This also checks the current row, which the keys start from. Had one of the clicks moved it
    // to row 1 without selecting it, Down would lead to row 2.
    EXPECT_EQ(list->ItemIndex(), 4);
    EXPECT_EQ(clicks, 2);
}

TEST_F(FileList, LeftAndRightStepThroughTheRowsLikeUpAndDown)
{
    create();
    // The events add up over the steps, and the last Left, at row 0, leaves the count at 5.
    const struct {
        Qt::Key key;
        int row;
        int clicks;
    } steps[] = {
        {Qt::Key_End, 4, 1},  {Qt::Key_Left, 3, 2}, {Qt::Key_Left, 2, 3}, {Qt::Key_Right, 3, 4},
        {Qt::Key_Home, 0, 5}, {Qt::Key_Left, 0, 5},   // already at the top: no move, no event
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        key(step.key);
        EXPECT_EQ(list->ItemIndex(), step.row);
        EXPECT_EQ(clicks, step.clicks);
    }
    EXPECT_EQ(edit.text(), ".hidden.mp3");
}

TEST_F(FileList, TypeAheadFiresEvenOnTheSelectedRowAndBackspaceSelectsTheFirst)
{
    create();
    typeChar('b', 1000);
    EXPECT_EQ(list->ItemIndex(), 3);
    typeChar('.', 100);   // "b." still row 3: fires again
    typeChar('m', 100);
    // Three characters, three events, though only the first moved the selection. Arrow keys
    // differ: they fire only when the row changes.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_EQ(edit.text(), "b.mp3");
    typeChar('q', 100);   // "b.mq" matches nothing: no event
    EXPECT_EQ(clicks, 3);
    typeChar('a', 600);   // new prefix "a": "A.wav"
    EXPECT_EQ(list->ItemIndex(), 2);
    // The bracket finds the folder because the prefix is compared with the row as shown,
    // "[Album.mp3]", and not with the bare name.
    typeChar('[', 600);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 5);
    now += 600;
    QTest::keyClick(list.get(), Qt::Key_Backspace);   // after a pause: empty prefix, first row
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(clicks, 6);
    // Right after two quick characters Backspace only shortens the prefix.
    typeChar('c', 600);
    typeChar('.', 100);
    now += 100;
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(list->ItemIndex(), 4);
    // 'c' brings the count to 7 and '.' to 8. Backspace cuts "c." to "c", which still finds row 4
    // and fires for the ninth time.
    EXPECT_EQ(clicks, 9);
}

TEST_F(FileList, BackspaceInAnEmptyListFiresWithAnEmptyFileName)
{
    // No file in the folder ends in .wma, so the first listing is already empty.
    list->setMask(QStringLiteral("*.wma"));
    create();
    ASSERT_EQ(list->Count(), 0);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    // The handler runs even with no row to select, so handlers have to cope with an empty
    // FileName.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(namesAtClick, QStringList({QString()}));
    EXPECT_EQ(edit.text(), "*.wma");
}

TEST_F(FileList, NewListingClearsTheSelectionWithoutAnEvent)
{
    create();
    clickRow(3);
    ASSERT_EQ(clicks, 1);
    list->setMask(QStringLiteral("*.mp3"));
    EXPECT_EQ(rowsOf(*list), QStringList({".hidden.mp3", "[Album.mp3]", "b.mp3"}));
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(edit.text(), "*.mp3");
    EXPECT_EQ(clicks, 1);

    // The same mask again reads nothing and keeps the selection.
    clickRow(2);
    // This file would make a fourth row if the folder were read again; the count of 3 below shows
    // that it was not.
    dir.file(QStringLiteral("new.mp3"));
    list->setMask(QStringLiteral("*.mp3"));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->ItemIndex(), 2);

    // Another directory lists it, through the same mask, and moves the
    // working directory there.
    const QString other = dir.dir(QStringLiteral("other"));
    dir.file(QStringLiteral("other/x.mp3"));
    dir.file(QStringLiteral("other/x.wav"));
    list->setDirectory(bytesOf(other));
    EXPECT_EQ(rowsOf(*list), QStringList({"x.mp3"}));
    EXPECT_EQ(fs::currentDirectory(), bytesOf(other));
    EXPECT_EQ(list->ItemIndex(), -1);
    // Both events come from the two clickRow() calls; neither the new masks nor the new directory
    // added one.
    EXPECT_EQ(clicks, 2);
}

TEST_F(FileList, AHandlerThatThrowsLeavesTheEditBoxAndTheRememberedIndex)
{
    create();
    bool fail = true;
    // This replaces the fixture's handler, so editAtClick and namesAtClick stay empty in this
    // test.
    list->OnClick = [&] {
        ++clicks;
        if (fail)
            throw EMCIDeviceError(QStringLiteral("Cannot play"));
    };
    // The error reaches the report only after the list has decided.
    QString editAtReport;
    QString message;
    // The reporter receives the exception as a pointer and has to rethrow it to get at the
    // message. It notes the edit box first, to show its text at the moment of the report.
    auto previous = guard::setReporter([&](std::exception_ptr e) {
        editAtReport = edit.text();
        try {
            std::rethrow_exception(e);
        } catch (const Exception& ex) {
            message = ex.Message();
        }
    });
    key(Qt::Key_Down);
    // The reporter refers to locals of this test and must not outlive them. It also has to be gone
    // before collectBoxes(), which needs the usual report to show its box.
    guard::setReporter(previous);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(message, "Cannot play");
    EXPECT_EQ(editAtReport, kMask);
    EXPECT_EQ(edit.text(), kMask);
    // Only the edit box and the remembered index stay behind; the selection itself has moved to
    // row 0 in spite of the error.
    EXPECT_EQ(list->ItemIndex(), 0);

    // Through the real error report: one box, the edit box unchanged.
    const auto boxes = collectBoxes([&] { key(Qt::Key_Down); });
    ASSERT_EQ(boxes.size(), 1u);
    // The report adds the full stop: the exception's own message was "Cannot play" without one.
    EXPECT_EQ(boxes[0].text, "Cannot play.");
    EXPECT_EQ(edit.text(), kMask);

    // Row 0 again, now without error: it differs from the remembered index
    // (still none), so the edit box shows it.
    fail = false;
    key(Qt::Key_Up);
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(edit.text(), ".hidden.mp3");
}

TEST_F(FileList, NamesThatAreNotUtf8BuildAFileNameOfTheSameBytes)
{
    // The byte E9 followed by a newline is not valid UTF-8, and the rest holds characters that are
    // special in patterns and URLs. The name must pass through the list without being decoded,
    // escaped or expanded.
    const QByteArray name = "caf\xe9\n#%?*[-.mp3";
    ASSERT_TRUE(touchBytes(bytesOf(dir.path()), name));
    list->setMask(QStringLiteral("*.mp3"));
    create();
    int row = -1;
    // The row is found by its readable start, so the test does not depend on how the other bytes
    // are displayed.
    for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i).startsWith(QStringLiteral("caf")))
            row = i;
    ASSERT_GE(row, 0);
    clickRow(row);
    const QByteArray fileName = list->FileNameBytes();
    EXPECT_EQ(fileName, bytesOf(dir.path()) + '/' + name);
    // Opening the file shows that the bytes name the real one on disk, which comparing strings
    // alone would not.
    const int fd = ::open(fileName.constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
    EXPECT_FALSE(edit.text().isEmpty());
}

TEST_F(FileList, AListingThatFailsKeepsTheRows)
{
    create();
    const QString gone = dir.dir(QStringLiteral("gone"));
    // The temporary QFile closes at the end of the statement and leaves an empty g.mp3 behind.
    QFile(gone + "/g.mp3").open(QIODevice::WriteOnly);
    list->setDirectory(bytesOf(gone));
    ASSERT_EQ(rowsOf(*list), QStringList({"g.mp3"}));
    clickRow(0);
    // The folder is removed while the list still shows it, so the next listing has nothing to
    // read.
    ASSERT_TRUE(QDir(gone).removeRecursively());

    // A new mask stays in force although its listing failed.
    try {
        list->setMask(QStringLiteral("*.wav"));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File not found");
    }
    EXPECT_EQ(list->Mask(), "*.wav");
    EXPECT_EQ(rowsOf(*list), QStringList({"g.mp3"}));
    // The edit box still names the selected row and not the new mask, as it would after a listing
    // that worked.
    EXPECT_EQ(edit.text(), "g.mp3");

    // A directory that cannot be read: the rows and their directory stay.
    const QString locked = dir.dir(QStringLiteral("locked"));
    // Mode 0100 lets the owner enter the folder but not read its entries, so the failure comes
    // from listing it and not from changing into it.
    ASSERT_EQ(chmod(bytesOf(locked).constData(), 0100), 0);
    {
        // Mode bits do not hold back a process that may override them, such as one run by root.
        // The braces limit this object's life to the one call that must fail.
        WithoutPermissionOverride unprivileged;
        try {
            list->setDirectory(bytesOf(locked));
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), "File access denied");
        }
    }
    // Read and write permission come back so that the folder can be listed and removed afterwards.
    chmod(bytesOf(locked).constData(), 0755);
    EXPECT_EQ(rowsOf(*list), QStringList({"g.mp3"}));
    // Unlike the mask, which stayed changed after its failed listing, the directory falls back to
    // the one the rows came from, even though that folder no longer exists.
    EXPECT_EQ(list->Directory(), bytesOf(gone));
}

} // namespace
