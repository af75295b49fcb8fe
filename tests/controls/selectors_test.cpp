// The drive selector and the file-type selector, linked to real lists over
// directories made for the test.
#include "controls/TDirectoryListBox.h"
#include "controls/TDriveComboBox.h"
#include "controls/TFileListBox.h"
#include "controls/TFilterComboBox.h"
#include "platform/filesystem/MountWatch.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace testing_support;

namespace {

// Text and mask alternate between the bars, so the fourteen fields make seven rows. The first
// row's text says *.* while its mask names six extensions, and the fifth text has no parentheses;
// the tests expect both texts unchanged.
const QString kFilter = QStringLiteral(
    "All programs files (*.*)|*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;|MP3 File (*.mp3)|*.mp3|MIDI File (*.mid)|*.mid|"
    "WAV File (*.wav)|*.wav|AVI File*.avi|*.avi|MPG File (*.mpg)|*.mpg|WMA File (*.wma)|*.wma");
// Must match the mask field of row zero character for character, the closing semicolon included.
// The fixture gives it to the file list beforehand, so choosing row zero later asks for the mask
// already in force.
const QString kMask = QStringLiteral("*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;");

QStringList itemsOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// A file list, a directory list and a label linked as on the main window.
class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything moves the process's current directory, because TearDown has to put
        // it back for the tests that follow.
        m_start = fs::currentDirectory();
        volA = bytesOf(tmp.dir(QStringLiteral("VolA/sub")));
        volB = bytesOf(tmp.dir(QStringLiteral("VolB")));
        // VolA/sub gets one file each for four of the masks, so a listing narrowed to one mask is
        // recognisable by its count and name. VolB holds a single file, which makes its listing
        // recognisable by row zero.
        for (const char* f : {"VolA/sub/a.mp3", "VolA/sub/b.wav", "VolA/sub/c.wma", "VolA/sub/d.mid", "VolB/z.mp3"})
            tmp.file(QString::fromLatin1(f));
        // Drops the four bytes of "/sub", which leaves the folder that stands for the volume's
        // root.
        volA.chop(4);
        // Has to come before the lists are built: no directory is passed to them, yet the tests
        // expect them to start in VolA/sub.
        fs::setCurrentDirectory(volA + "/sub");
        files = std::make_unique<TFileListBox>();
        files->setMask(kMask);
        files->setFileType(TFileListBox::ftNormal | TFileListBox::ftArchive);
        dirs = std::make_unique<TDirectoryListBox>();
        files->setFileEdit(&edit);
        label.resize(529, 16);
        dirs->setDirLabel(&label);
        dirs->setFileList(files.get());
    }
    void TearDown() override
    {
        // The directory list was given a bare pointer to the file list, so it goes first. The
        // current directory is restored only after both, and before the temporary tree is
        // destroyed with the fixture.
        dirs.reset();
        files.reset();
        fs::setCurrentDirectory(m_start);
    }

    // Declared ahead of the controls: members die in reverse order, so the edit and the label also
    // outlive the lists that were given their addresses.
    TempDir tmp;
    QByteArray volA, volB;
    QLineEdit edit;
    QLabel label;
    std::unique_ptr<TFileListBox> files;
    std::unique_ptr<TDirectoryListBox> dirs;
    // Milliseconds on the type-ahead clock. Time stands still unless a test adds to it, so pauses
    // between keys are exact.
    std::int64_t now = 1'000'000;

private:
    QByteArray m_start;
};

// Ordinary directories play the part of volumes: the drive source returns a fixed table of four
// rows, in which "/" also contains the other three.
class DriveSelector : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        // Named but not created, so its row can be chosen while opening its folder fails.
        gone = bytesOf(tmp.path() + "/Gone");
        drives = std::make_unique<TDriveComboBox>();   // takes the start directory
        drives->setDriveSource([this] {
            return std::vector<fs::Drive>{
                {"/", fs::DriveType::Fixed, "/ [system]"},
                {gone, fs::DriveType::Remote, QString::fromUtf8(gone) + " server:/gone"},
                {volA, fs::DriveType::Fixed, QString::fromUtf8(volA) + " [a]"},
                {volB, fs::DriveType::Removable, QString::fromUtf8(volB)},
            };
        });
        // The selector now holds a bare pointer to the directory list, which is why TearDown
        // destroys the selector before the lists.
        drives->setDirList(dirs.get());
        drives->typeAhead().setClock([this] { return now; });
        drives->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drives.get()));
    }
    // Finds the row by mount point, relying on row i of the box being entry i of drives(). A mount
    // point with no row does nothing.
    void choose(const QByteArray& mountPoint)
    {
        for (int i = 0; i < drives->count(); ++i)
            if (drives->drives()[size_t(i)].mountPoint == mountPoint) {
                // Setting the index from code does not make a combo box emit activated(), so the
                // signal is sent by hand afterwards, with the new row already current.
                drives->setCurrentIndex(i);
                emit drives->activated(i);   // as a choice in the drop-down
            }
    }

    void TearDown() override
    {
        drives.reset();
        Browser::TearDown();
    }

    std::unique_ptr<TDriveComboBox> drives;
    QByteArray gone;
};

TEST_F(DriveSelector, RowsAndTheStartDrive)
{
    EXPECT_EQ(drives->count(), 4);
    // VolA/sub lies under both "/" and VolA; the deeper mount point is the one expected.
    EXPECT_EQ(drives->Drive(), volA);
    EXPECT_EQ(drives->drives()[size_t(drives->ItemIndex())].mountPoint, volA);
    EXPECT_EQ(dirs->Directory(), volA + "/sub");
}

TEST_F(DriveSelector, ChoosingADriveTakesTheListsToItsRoot)
{
    choose(volB);
    EXPECT_EQ(drives->Drive(), volB);
    EXPECT_EQ(dirs->Directory(), volB);
    EXPECT_EQ(files->Directory(), volB);
    EXPECT_EQ(files->Items(0), "z.mp3");
    EXPECT_EQ(label.text(), QString::fromUtf8(volB));
    EXPECT_EQ(fs::currentDirectory(), volB);
}

TEST_F(DriveSelector, ADriveThatFailsIsHeldWhileTheListsStay)
{
    // A selected row serves as a marker: a fresh listing starts with no selection, so finding row
    // 1 still selected later shows that the files were not read again.
    files->setItemIndex(1);
    const auto boxes = collectBoxes([&] { choose(gone); });
    // Stops the test here if no box came, since the next line reads the first one.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_EQ(drives->Drive(), gone);
    EXPECT_EQ(drives->drives()[size_t(drives->ItemIndex())].mountPoint, gone);
    EXPECT_EQ(dirs->Directory(), volA + "/sub");
    EXPECT_EQ(files->ItemIndex(), 1);
    EXPECT_EQ(fs::currentDirectory(), volA + "/sub");

    // The same drive again does nothing; the drive the lists show brings the
    // selector back without reading anything.
    EXPECT_TRUE(collectBoxes([&] { choose(gone); }).empty());
    // Unlike a choice of another volume, this leaves the lists in VolA/sub instead of moving them
    // to the root of VolA.
    choose(volA);
    EXPECT_EQ(drives->Drive(), volA);
    EXPECT_EQ(dirs->Directory(), volA + "/sub");
    EXPECT_EQ(files->ItemIndex(), 1) << "no new listing";
}

TEST_F(DriveSelector, FollowsTheDirectoryListIntoAnotherVolume)
{
    // Up the path by the directory list's own rows, as a user opens them.
    dirs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dirs.get()));
    const QByteArray above = bytesOf(tmp.path());   // on the root volume
    for (int row = 0; row < dirs->Count(); ++row)
        if (dirs->rowPath(row) == above)
            dirs->setItemIndex(row);
    // If no row matched, the loop left the selection where it was, and OpenCurrent would open some
    // other folder.
    ASSERT_EQ(dirs->rowPath(dirs->ItemIndex()), above);
    dirs->OpenCurrent();
    ASSERT_EQ(dirs->Directory(), above);
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_EQ(drives->drives()[size_t(drives->ItemIndex())].mountPoint, "/");
    // The second move is made by a direct call instead of by opening a row; the selector has to
    // follow both ways.
    dirs->setDirectory(volB);
    EXPECT_EQ(drives->Drive(), volB);
    EXPECT_EQ(drives->drives()[size_t(drives->ItemIndex())].mountPoint, volB);

    // The drive shown before is one choice away again: it takes the lists to
    // its root, where it had done nothing while the selector still showed it.
    choose(volA);
    EXPECT_EQ(drives->Drive(), volA);
    EXPECT_EQ(dirs->Directory(), volA);
    EXPECT_EQ(fs::currentDirectory(), volA);
}

TEST_F(DriveSelector, AfterAFailedDriveOnlyAChangeOfVolumeMovesTheSelector)
{
    EXPECT_EQ(collectBoxes([&] { choose(gone); }).size(), 1u);
    // Going from VolA/sub to VolA changes the folder but not the volume, so the selector stays on
    // the failed drive. Only the later move to VolB releases it.
    dirs->setDirectory(volA);   // up one level, on the same volume
    EXPECT_EQ(drives->Drive(), gone) << "the failed drive is held";
    EXPECT_TRUE(collectBoxes([&] { choose(gone); }).empty()) << "and choosing it again does nothing";
    dirs->setDirectory(volB);
    EXPECT_EQ(drives->Drive(), volB);
    EXPECT_EQ(drives->drives()[size_t(drives->ItemIndex())].mountPoint, volB);
}

TEST_F(DriveSelector, KeysChooseTooAndBackspaceOnlyShortensThePrefix)
{
    drives->setFocus();
    QTest::keyClick(drives.get(), Qt::Key_Down);   // the row after VolA: VolB
    EXPECT_EQ(drives->Drive(), volB);
    EXPECT_EQ(dirs->Directory(), volB);
    now += 1000;
    QTest::keyClick(drives.get(), '/');   // first row beginning with "/": the root
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_EQ(dirs->Directory(), "/");
    // Within the 500 ms limit, so Backspace shortens "/" to an empty prefix, which must not move
    // the selection.
    now += 100;
    QTest::keyClick(drives.get(), Qt::Key_Backspace);
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_FALSE(drives->view()->isVisible()) << "typing never opens the drop-down";
}

// The mount table changes while the program runs; the source hands out
// whatever `table` holds at the time.
class ChangingMounts : public DriveSelector {
protected:
    void SetUp() override
    {
        DriveSelector::SetUp();
        volC = bytesOf(tmp.dir(QStringLiteral("VolC")));
        // Starting from the rows already shown makes the first step, which edits nothing, a true
        // refresh without change.
        table = drives->drives();
        // Returns a copy of the table on each call, so an edit to it reaches the rows only when
        // the selector asks its source again.
        drives->setDriveSource([this] { return table; });
    }
    // Also checks on the way that the text of each row agrees with the drive entry of the same
    // index.
    std::vector<QByteArray> mountPoints()
    {
        std::vector<QByteArray> points;
        for (int i = 0; i < drives->count(); ++i) {
            EXPECT_EQ(drives->itemText(i), drives->drives()[size_t(i)].text) << i;
            points.push_back(drives->drives()[size_t(i)].mountPoint);
        }
        return points;
    }
    QByteArray selected()
    {
        const int row = drives->ItemIndex();
        // With no row selected the index is negative and would become a huge number as size_t, so
        // an empty name is returned instead.
        return row < 0 ? QByteArray() : drives->drives()[size_t(row)].mountPoint;
    }
    void remove(const QByteArray& point)
    {
        std::erase_if(table, [&](const fs::Drive& d) { return d.mountPoint == point; });
    }

    QByteArray volC;
    std::vector<fs::Drive> table;
};

TEST_F(ChangingMounts, RowsFollowTheTableWhileTheSelectorAndTheListsStay)
{
    files->setItemIndex(1);
    const fs::Drive c{volC, fs::DriveType::Removable, QString::fromUtf8(volC)};
    // A copy, not a reference: the steps erase this entry from the table and later insert it
    // again.
    const fs::Drive a = table[2];
    // The steps build on each other, so their order matters. After VolA goes, the table is "/",
    // gone, VolC; inserting at position 2 puts VolA back between gone and VolC.
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<QByteArray> rows;
        QByteArray selected;   // empty: no row
    } steps[] = {
        {"no change", [] {}, {"/", gone, volA, volB}, volA},
        {"a volume mounted", [&] { table.push_back(c); }, {"/", gone, volA, volB, volC}, volA},
        {"another unmounted", [&] { remove(volB); }, {"/", gone, volA, volC}, volA},
        // The volume the lists are on: its row goes, the lists stay on it.
        {"the lists' volume unmounted", [&] { remove(volA); }, {"/", gone, volC}, ""},
        {"it is mounted again", [&] { table.insert(table.begin() + 2, a); }, {"/", gone, volA, volC}, volA},
        {"it goes again", [&] { remove(volA); }, {"/", gone, volC}, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        drives->refreshDrives();
        EXPECT_EQ(mountPoints(), step.rows);
        // The row and the drive are separate state. While VolA has no row nothing is selected, not
        // even "/", which contains the lists' folder, yet Drive() still answers VolA.
        EXPECT_EQ(selected(), step.selected);
        EXPECT_EQ(drives->Drive(), volA) << "the selector keeps its drive";
        EXPECT_EQ(dirs->Directory(), volA + "/sub");
        EXPECT_EQ(files->Directory(), volA + "/sub");
        EXPECT_EQ(files->ItemIndex(), 1) << "no new listing";
        EXPECT_EQ(fs::currentDirectory(), volA + "/sub");
    }

    // Until the user chooses a drive: even the one whose mount point now
    // holds the lists' folder takes them to its root.
    choose("/");
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_EQ(selected(), "/");
    EXPECT_EQ(dirs->Directory(), "/");
    EXPECT_EQ(fs::currentDirectory(), "/");
}

// A real volume mounted and unmounted while the selector shows the system's
// drives. Root only; the tmpfs volume is a RAM disk row.
TEST(SystemMounts, AVolumeMountedWhileTheProgramRunsAppearsAndGoesAgain)
{
    TempDir tmp;
    const QByteArray point = bytesOf(tmp.dir(QStringLiteral("Stick")));
    fs::MountWatch watch;
    ASSERT_GE(watch.descriptor(), 0);
    // Discards a notice that may already be waiting, so that it is not mistaken for the one the
    // mount below should cause.
    watch.takeChange();
    TDriveComboBox drives;
    drives.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drives));
    const QByteArray drive = drives.Drive();
    const int row = drives.ItemIndex();
    auto hasRow = [&] {
        for (const fs::Drive& d : drives.drives())
            if (d.mountPoint == point)
                return true;
        return false;
    };
    // A row present beforehand would let the later wait succeed without the mount having been
    // noticed.
    ASSERT_FALSE(hasRow());
    // Mounting needs privileges, and a refusal skips the test. The skip returns before the unmount
    // guard exists, so nothing is left to undo.
    if (::mount("sonvel-test", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") != 0)
        GTEST_SKIP() << "mount not permitted here: " << std::strerror(errno);
    // Unmounts even when a failed ASSERT returns early. Being declared last, it runs before the
    // temporary directory is removed, and MNT_DETACH works on a busy volume too. After the normal
    // unmount below, its call merely fails and the result is ignored.
    struct Unmount {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount{point};
    EXPECT_TRUE(watch.takeChange()) << "no notice of the mount";
    EXPECT_FALSE(watch.takeChange()) << "a notice is taken once";
    // Nothing here calls refreshDrives; the selector has to pick up the change itself while the
    // test waits.
    EXPECT_TRUE(waitUntil(hasRow)) << "the new volume did not appear";
    EXPECT_EQ(drives.Drive(), drive);
    // Compared by mount point, because a new row may shift the selected one to another index. The
    // old row number serves only the failure message.
    EXPECT_EQ(drives.ItemIndex() >= 0 ? drives.drives()[size_t(drives.ItemIndex())].mountPoint : QByteArray(), drive)
        << "was row " << row;
    // Without flags the call fails with EBUSY if something still uses the volume, so the selector
    // must not keep it open.
    ASSERT_EQ(::umount2(point.constData(), 0), 0) << std::strerror(errno);
    EXPECT_TRUE(watch.takeChange()) << "no notice of the unmount";
    EXPECT_TRUE(waitUntil([&] { return !hasRow(); })) << "the volume did not go";
    EXPECT_EQ(drives.Drive(), drive);
}

class FilterSelector : public Browser {
protected:
    void SetUp() override
    {
        Browser::SetUp();
        filter.setFilter(kFilter);
        filter.setFileList(files.get());
        filter.typeAhead().setClock([this] { return now; });
        // Marks the present listing, as a new one would reset the selection to -1.
        files->setItemIndex(0);
        filter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&filter));
    }
    void choose(int row)
    {
        filter.setCurrentIndex(row);
        emit filter.activated(row);
    }
    TFilterComboBox filter;
};

TEST_F(FilterSelector, SevenRowsExactlyAndRowZeroSelectedWithoutPassingItsMask)
{
    EXPECT_EQ(itemsOf(filter), QStringList({"All programs files (*.*)", "MP3 File (*.mp3)", "MIDI File (*.mid)",
                                            "WAV File (*.wav)", "AVI File*.avi", "MPG File (*.mpg)",
                                            "WMA File (*.wma)"}));
    EXPECT_EQ(filter.masks(), QStringList({kMask, "*.mp3", "*.mid", "*.wav", "*.avi", "*.mpg", "*.wma"}));
    EXPECT_EQ(filter.ItemIndex(), 0);
    EXPECT_EQ(files->ItemIndex(), 0) << "nothing was listed";
}

TEST_F(FilterSelector, ChoosingARowListsItsMaskUnlessInForce)
{
    choose(0);
    EXPECT_EQ(files->ItemIndex(), 0) << "the mask in force: nothing read";
    choose(1);
    EXPECT_EQ(files->Mask(), "*.mp3");
    EXPECT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Items(0), "a.mp3");
    // The selection made in SetUp is gone, which shows that this choice did read a new listing.
    EXPECT_EQ(files->ItemIndex(), -1);
    EXPECT_EQ(edit.text(), "*.mp3");
}

TEST_F(FilterSelector, AltUpAndAltDownOpenTheListAndChooseNothing)
{
    // Row 2 has neighbours on both sides, so a key that wrongly moved the selection would show in
    // either direction.
    choose(2);
    filter.setFocus();
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        SCOPED_TRACE(key == Qt::Key_Up ? "Alt+Up" : "Alt+Down");
        QTest::keyClick(&filter, key, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        EXPECT_EQ(filter.ItemIndex(), 2);
        EXPECT_EQ(files->Mask(), "*.mid");
        filter.hidePopup();
        // The popup must be gone before the next round, or its check would pass on the one left
        // from Alt+Up.
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

TEST_F(FilterSelector, TheWheelChangesTheRowWithoutTakingTheFocus)
{
    filter.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return filter.isActiveWindow(); }));
    // The window stays active while the control loses the focus, so focus found at the end could
    // only have come from the wheel.
    filter.clearFocus();
    const QPointF at(filter.width() / 2.0, filter.height() / 2.0);
    // As the window system delivers it, so that the toolkit applies the
    // control's focus policy.
    QWheelEvent notch(at, filter.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The toolkit applies the wheel focus policy only to events marked as spontaneous. notify() is
    // called directly because sendEvent() would clear that mark. The -120 in the event is one
    // notch towards the user, which moves row 0 to row 1.
    QSpontaneKeyEvent::setSpontaneous(&notch);
    qApp->notify(&filter, &notch);
    EXPECT_EQ(filter.ItemIndex(), 1);
    EXPECT_EQ(files->Mask(), "*.mp3");
    EXPECT_FALSE(filter.hasFocus());
}

TEST_F(FilterSelector, TypeAheadChoosesRows)
{
    filter.setFocus();
    QTest::keyClick(&filter, 'w');
    EXPECT_EQ(filter.ItemIndex(), 3);
    EXPECT_EQ(files->Mask(), "*.wav");
    // Inside 500 ms the prefix grows to "wm", which skips the WAV row and finds WMA in row 6.
    now += 100;
    QTest::keyClick(&filter, 'm');
    EXPECT_EQ(filter.ItemIndex(), 6);
    EXPECT_EQ(files->Mask(), "*.wma");
    EXPECT_EQ(edit.text(), "*.wma");
    now += 100;
    QTest::keyClick(&filter, Qt::Key_Backspace);
    // The prefix is "w" again, which would find row 3, but shortening it does not search.
    EXPECT_EQ(filter.ItemIndex(), 6);
    now += 100;
    QTest::keyClick(&filter, 'i');   // "wi" begins no row
    EXPECT_EQ(filter.ItemIndex(), 6);
    // Past 500 ms the old prefix is dropped, so "a" stands alone and finds "All programs files" in
    // row 0 ahead of the AVI row.
    now += 600;
    QTest::keyClick(&filter, 'a');
    EXPECT_EQ(filter.ItemIndex(), 0);
    EXPECT_EQ(files->Mask(), kMask);
}

} // namespace
