// The directory list: its rows, opening a row, what follows it, failures.
#include "controls/TDirectoryListBox.h"
#include "controls/TFileListBox.h"
#include "platform/Exceptions.h"
#include "platform/filesystem/DirectorySearch.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/ControlsTestSupport.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Drives a TDirectoryListBox linked to a label and a TFileListBox over a small temporary tree. The
// fixture makes Music the working directory before it builds the lists, and they start from there.
// Opening a row has to move the list's directory, the process's working directory, the label and
// the file list together, while moving the highlight or failing to open has to leave them all
// where they were. The last test does without the fixture, because it starts in the root.
class DirList : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_start = fs::currentDirectory();
        for (const char* d : {"Music/Rock", "Music/jazz", "Music/.cache", "Music/Blues"})
            dir.dir(QString::fromLatin1(d));
        dir.file(QStringLiteral("Music/song.mp3"));
        dir.file(QStringLiteral("Music/Rock/riff.mp3"));
        music = bytesOf(dir.path() + "/Music");
        // Has to come before the lists are made: no test setup hands them a directory, yet they
        // are expected to start in Music.
        fs::setCurrentDirectory(music);
        files = std::make_unique<TFileListBox>();
        files->setMask(QStringLiteral("*.mp3"));
        files->setFileType(TFileListBox::ftNormal | TFileListBox::ftDirectory);
        files->setFileEdit(&edit);
        dirs = std::make_unique<TDirectoryListBox>();
        label.resize(529, 16);
        dirs->setDirLabel(&label);
        dirs->setFileList(files.get());
        // Type-ahead reads the time from now, so tests set the pause between two keys without
        // waiting.
        dirs->typeAhead().setClock([this] { return now; });
        dirs->OnClick = [this] { ++clicks; };
        dirs->resize(170, 400);
        dirs->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dirs.get()));
    }
    void TearDown() override
    {
        // The directory list was given a pointer to the file list, so it goes first.
        dirs.reset();
        files.reset();
        // The working directory belongs to the whole process and would carry over into the next
        // test.
        fs::setCurrentDirectory(m_start);
    }
    // Matches the whole text and gives the first such row, or -1 if there is none.
    int rowOf(const QString& text) const { return int(rowsOf(*dirs).indexOf(text)); }
    // Needs a shown list, as the click point is the centre of the row's laid-out rectangle. The
    // plain click highlights the row before the double-click opens it.
    void doubleClickRow(int row)
    {
        const QPoint at = dirs->visualRect(dirs->model()->index(row, 0)).center();
        QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    }

    TempDir dir;
    QByteArray music;
    QLineEdit edit;
    QLabel label;
    std::unique_ptr<TFileListBox> files;
    std::unique_ptr<TDirectoryListBox> dirs;
    // Milliseconds; moves only when a test adds to it.
    std::int64_t now = 1'000'000;
    int clicks = 0;

private:
    QByteArray m_start;
};

// The dot directory .cache must not appear, and the subdirectories sort without regard to case:
// Blues, jazz, Rock.
TEST_F(DirList, RowsArePathLevelsTheCurrentDirectoryAndVisibleSubdirectories)
{
    QStringList expected = {"/"};
    for (const QString& part : (dir.path() + "/Music").split('/', Qt::SkipEmptyParts))
        expected << part;
    // Taken before the subdirectories are added, so it is the row of Music. For a path /a/b/Music
    // the rows are /, a, b, Music, which makes it 3 and puts Rock at 6.
    const int current = int(expected.size()) - 1;
    expected << "Blues" << "jazz" << "Rock";
    EXPECT_EQ(rowsOf(*dirs), expected);
    EXPECT_EQ(dirs->ItemIndex(), current);
    EXPECT_EQ(dirs->rowPath(0), "/");
    EXPECT_EQ(dirs->rowPath(current), music);
    EXPECT_EQ(dirs->rowPath(current + 3), music + "/Rock");
    EXPECT_EQ(label.text(), QString::fromUtf8(music));
    EXPECT_EQ(files->Directory(), music);
}

TEST_F(DirList, EnterOpensTheHighlightedRowAndEverythingFollows)
{
    dirs->setItemIndex(rowOf("Rock"));
    QTest::keyClick(dirs.get(), Qt::Key_Return);
    const QByteArray rock = music + "/Rock";
    EXPECT_EQ(dirs->Directory(), rock);
    EXPECT_EQ(fs::currentDirectory(), rock);
    EXPECT_EQ(dirs->Items(dirs->ItemIndex()), "Rock");
    EXPECT_EQ(dirs->ItemIndex(), dirs->Count() - 1);   // no subdirectories
    EXPECT_EQ(files->Directory(), rock);
    EXPECT_EQ(files->Items(0), "riff.mp3");
    EXPECT_EQ(label.text(), QString::fromUtf8(rock));
    // The new listing has no selected file, so the edit box shows the mask.
    EXPECT_EQ(edit.text(), "*.mp3");

    // Up a level by a double-click on a path level.
    doubleClickRow(rowOf("Music"));
    EXPECT_EQ(dirs->Directory(), music);
    EXPECT_EQ(files->Items(0), "song.mp3");
}

TEST_F(DirList, SingleClicksAndTypeAheadOnlyMoveTheHighlight)
{
    const QPoint at = dirs->visualRect(dirs->model()->index(rowOf("jazz"), 0)).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
    // A long pause, so that 'r' starts a new prefix; it finds Rock whatever the case.
    now += 1000;
    QTest::keyClick(dirs.get(), 'r');
    EXPECT_EQ(dirs->Items(dirs->ItemIndex()), "Rock");
    now += 100;
    QTest::keyClick(dirs.get(), 'o');
    // One mouse click and two characters. The short pause makes the prefix "ro", which still
    // matches Rock and fires again; a lone 'o' would match no row and leave the count at 2.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(dirs->Directory(), music);
    EXPECT_EQ(files->Directory(), music);
}

TEST_F(DirList, OpeningTheCurrentRowDoesNothing)
{
    // The selected file serves as a marker: a new listing would reset the index to -1.
    files->setItemIndex(0);
    QTest::keyClick(dirs.get(), Qt::Key_Return);
    EXPECT_EQ(files->ItemIndex(), 0) << "no new listing";
}

TEST_F(DirList, ADirectoryRemovedWhileShownFailsAndNothingChanges)
{
    const QStringList rowsBefore = rowsOf(*dirs);
    const QString labelBefore = label.text();
    files->setItemIndex(0);
    ASSERT_TRUE(QDir(dir.path() + "/Music/jazz").removeRecursively());
    // The rows are not read again when the directory disappears, so jazz can still be found and
    // opened.
    dirs->setItemIndex(rowOf("jazz"));
    // An error raised by a key press ends in a message box, not in an exception here.
    const auto boxes = collectBoxes([&] { QTest::keyClick(dirs.get(), Qt::Key_Return); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_EQ(rowsOf(*dirs), rowsBefore);
    EXPECT_EQ(dirs->Directory(), music);
    EXPECT_EQ(files->Directory(), music);
    EXPECT_EQ(files->ItemIndex(), 0);
    EXPECT_EQ(label.text(), labelBefore);
    EXPECT_EQ(fs::currentDirectory(), music);
}

TEST_F(DirList, UnreadableDirectoriesAreRefused)
{
    const QByteArray blues = music + "/Blues";
    const QByteArray rock = music + "/Rock";
    ASSERT_EQ(chmod(blues.constData(), 0), 0);       // cannot be entered
    ASSERT_EQ(chmod(rock.constData(), 0100), 0);     // entered, not read
    std::vector<ShownBox> boxes;
    {
        // A process with root's rights ignores mode bits, so the refusals can only be seen with
        // those rights put aside.
        WithoutPermissionOverride unprivileged;
        ASSERT_TRUE(unprivileged.active());
        for (const char* row : {"Blues", "Rock"}) {
            dirs->setItemIndex(rowOf(row));
            const auto shown = collectBoxes([&] { QTest::keyClick(dirs.get(), Qt::Key_Return); });
            boxes.insert(boxes.end(), shown.begin(), shown.end());
            EXPECT_EQ(dirs->Directory(), music);
            // Matters most for Rock, which can be entered: the failed read must not leave the
            // process there.
            EXPECT_EQ(fs::currentDirectory(), music);
        }
    }
    // Restored before the size check, as a failing ASSERT leaves the test at once and the
    // directories would stay locked.
    chmod(blues.constData(), 0755);
    chmod(rock.constData(), 0755);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "File access denied.");
    EXPECT_EQ(boxes[1].text, "File access denied.");
}

TEST_F(DirList, ALinkLoopIsAnErrorNotAHang)
{
    // The link names itself, so resolving it never reaches a directory.
    ASSERT_EQ(symlink("loop", (music + "/loop").constData()), 0);
    try {
        // Called directly, not through a key press, so the error comes to the caller as an
        // exception.
        dirs->setDirectory(music + "/loop");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "I/O error 1921");
    }
    EXPECT_EQ(dirs->Directory(), music);
}

TEST(DirListRoot, StartInTheRootShowsItAsTheCurrentRow)
{
    const QByteArray start = fs::currentDirectory();
    fs::setCurrentDirectory("/");
    TDirectoryListBox dirs;
    dirs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dirs));
    fs::setCurrentDirectory(start);
    ASSERT_GT(dirs.Count(), 1);
    EXPECT_EQ(dirs.Items(0), "/");
    EXPECT_EQ(dirs.ItemIndex(), 0);
    // The root is the only path level, so row 1 is the first subdirectory, and its path must have
    // one slash, not two.
    EXPECT_EQ(dirs.rowPath(1), "/" + fs::listSubdirectories("/").front());
}

} // namespace
