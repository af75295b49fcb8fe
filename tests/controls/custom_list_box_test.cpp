// What the file list and the directory list share: a new set of rows shows
// from its first row, Home and End select where nothing is selected yet, and
// a deep folder's row, indented past the right edge, is scrolled into view.
#include "controls/TDirectoryListBox.h"
#include "controls/TFileListBox.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace testing_support;

namespace {

// The working directory for the test's life.
class InFolder : public ::testing::Test {
protected:
    void SetUp() override { m_start = fs::currentDirectory(); }
    void TearDown() override { fs::setCurrentDirectory(m_start); }
    void enter(const QString& path) { fs::setCurrentDirectory(bytesOf(path)); }

    TempDir dir;

private:
    QByteArray m_start;
};

class FileRows : public InFolder {
protected:
    void SetUp() override
    {
        InFolder::SetUp();
        for (int i = 0; i < 120; ++i) {
            dir.file(QStringLiteral("a%1.wav").arg(i, 3, 10, QLatin1Char('0')));
            dir.file(QStringLiteral("b%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
        }
        dir.file(QStringLiteral("only.mid"));
        enter(dir.path());
        list.setDirectory(bytesOf(dir.path()));
        list.setMask(QStringLiteral("*.mp3;*.wav"));
        list.setFileType(TFileListBox::ftNormal | TFileListBox::ftArchive);
        list.OnClick = [this] { ++clicks; };
        list.resize(200, 150);
        list.setFileEdit(&edit);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // The row at the top of the view.
    int topRow() { return list.indexAt(QPoint(2, 2)).row(); }

    QLineEdit edit;
    TFileListBox list;
    int clicks = 0;
};

} // namespace

TEST_F(FileRows, ThePointerGivenToTheListShowsOverItsRowsOnly)
{
    ASSERT_TRUE(list.verticalScrollBar()->isVisible()) << "241 rows in 150 pixels";
    for (Qt::CursorShape shape : {Qt::PointingHandCursor, Qt::SizeAllCursor}) {
        SCOPED_TRACE(int(shape));
        list.setCursor(shape);
        // What the pointer shows is the cursor of the widget beneath it: the
        // rows' viewport, a scroll bar, or the list itself on its frame.
        QWidget* underRows = list.childAt(20, 20);
        ASSERT_EQ(underRows, list.viewport());
        EXPECT_EQ(underRows->cursor().shape(), shape);
        QWidget* underBar = list.childAt(list.width() - 4, list.height() / 2);
        ASSERT_NE(underBar, nullptr);
        EXPECT_EQ(underBar->cursor().shape(), Qt::ArrowCursor) << underBar->metaObject()->className();
        EXPECT_EQ(list.childAt(0, 20), nullptr) << "the frame is the list's own";
        EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(FileRows, ANewListingShowsFromItsFirstRow)
{
    QTest::keyClick(&list, Qt::Key_End);
    ASSERT_EQ(list.ItemIndex(), list.Count() - 1);
    ASSERT_GT(topRow(), 0) << "the view did not scroll to the last row";

    for (const QString& mask : {QStringLiteral("*.wav"), QStringLiteral("*.mp3;*.wav")}) {
        SCOPED_TRACE(mask.toStdString());
        QTest::keyClick(&list, Qt::Key_End);
        list.setMask(mask);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.ItemIndex(), -1);
        EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->minimum());
        EXPECT_EQ(topRow(), 0);
    }
}

TEST_F(FileRows, HomeAndEndSelectWhereNothingIsSelectedYet)
{
    struct Case {
        const char* mask;
        Qt::Key key;
        int row;   // -1: the last
    } cases[] = {
        {"*.wav", Qt::Key_Home, 0},
        {"*.mp3", Qt::Key_End, -1},
        {"*.mid", Qt::Key_Home, 0},   // one row, on which the caret already is
        {"*.mid;", Qt::Key_End, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + (c.key == Qt::Key_Home ? " Home" : " End"));
        list.setMask(QString::fromLatin1(c.mask));
        ASSERT_GT(list.Count(), 0);
        ASSERT_EQ(list.ItemIndex(), -1);
        clicks = 0;
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(list.ItemIndex(), c.row < 0 ? list.Count() - 1 : c.row);
        EXPECT_EQ(clicks, 1);
        // Again on the selected row: no change, no click.
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(InFolder, ADeepFoldersRowIsScrolledIntoView)
{
    QString deep = dir.path();
    for (int level = 1; level <= 30; ++level)
        deep += QStringLiteral("/level_%1").arg(level);
    dir.dir(deep.mid(dir.path().size() + 1));
    dir.dir(QStringLiteral("shallow"));

    for (const QString& folder : {deep, dir.path() + QStringLiteral("/shallow")}) {
        SCOPED_TRACE(folder.toStdString());
        enter(folder);
        TDirectoryListBox list;
        list.resize(170, 165);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        const int current = list.ItemIndex();
        ASSERT_GE(current, 0);
        ASSERT_EQ(list.Items(current), folder.section(QLatin1Char('/'), -1));
        const int depth = int(folder.count(QLatin1Char('/')));
        // Where the row's glyph begins: its level's indent into the row.
        const QRect row = list.visualRect(list.model()->index(current, 0));
        const int glyph = row.left() + depth * 8;
        EXPECT_GE(glyph, 0);
        EXPECT_LT(glyph + 16, list.viewport()->width()) << "the glyph lies outside the view";
        EXPECT_TRUE(list.viewport()->rect().contains(QPoint(glyph + 8, row.center().y())));
        if (folder.endsWith(QLatin1String("shallow"))) {
            EXPECT_EQ(list.horizontalScrollBar()->value(), 0) << "a row that fits needs no scrolling";
        }
    }
}
