// The main window's file browser right after start-up in a folder of media
// files: links made, first listing, label, selectors.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace testing_support;

namespace {

TEST(BrowserStart, LinksListAndLabelAsTheLayoutSays)
{
    const QByteArray start = fs::currentDirectory();
    TempDir dir;
    for (const char* f : {"b.mp3", "a.MID", "notes.txt", ".hidden.wav"})
        dir.file(QString::fromLatin1(f));
    dir.dir(QStringLiteral("Albums"));
    dir.dir(QStringLiteral("clip.avi"));
    fs::setCurrentDirectory(bytesOf(dir.path()));
    {
        TForm1 form;
        Ui::TForm1& ui = form.ui();
        const QString mask = QStringLiteral("*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;");
        EXPECT_EQ(ui.FileListBox1->Mask(), mask);
        EXPECT_EQ(ui.Edit1->text(), mask);
        ASSERT_EQ(ui.FileListBox1->Count(), 4);
        EXPECT_EQ(ui.FileListBox1->Items(0), ".hidden.wav");
        EXPECT_EQ(ui.FileListBox1->Items(1), "[clip.avi]");
        EXPECT_EQ(ui.FileListBox1->Items(2), "a.MID");
        EXPECT_EQ(ui.FileListBox1->Items(3), "b.mp3");
        EXPECT_EQ(ui.FileListBox1->ItemIndex(), -1);
        EXPECT_EQ(ui.Label1->text(), dir.path());
        EXPECT_TRUE(bool(ui.FileListBox1->OnClick));
        EXPECT_EQ(ui.DirectoryListBox1->FileList(), ui.FileListBox1);
        EXPECT_EQ(ui.DriveComboBox1->DirList(), ui.DirectoryListBox1);
        EXPECT_EQ(ui.FilterComboBox1->FileList(), ui.FileListBox1);

        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(ui.FilterComboBox1->count(), 7);
        EXPECT_EQ(ui.FilterComboBox1->currentText(), "All programs files (*.*)");
        EXPECT_EQ(ui.DirectoryListBox1->Items(ui.DirectoryListBox1->ItemIndex()),
                  dir.path().section('/', -1));
        EXPECT_EQ(ui.DirectoryListBox1->Items(ui.DirectoryListBox1->Count() - 1), "clip.avi");
        EXPECT_GE(ui.DriveComboBox1->currentIndex(), 0);
        EXPECT_FALSE(ui.DriveComboBox1->Drive().isEmpty());
        EXPECT_EQ(ui.DriveComboBox1->currentText(), ui.DriveComboBox1->currentText().toLower());
        EXPECT_EQ(ui.FileListBox1->ItemIndex(), -1);
        EXPECT_EQ(fs::currentDirectory(), bytesOf(dir.path()));
    }
    fs::setCurrentDirectory(start);
}

} // namespace
