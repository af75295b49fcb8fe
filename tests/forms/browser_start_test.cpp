// The main window's file browser right after start-up in a folder of media
// files: links made, first listing, label, selectors.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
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
        // The mount point as it is, the rest in lower case.
        const QString row = ui.DriveComboBox1->currentText();
        const QString point = QString::fromUtf8(ui.DriveComboBox1->Drive());
        ASSERT_TRUE(row.startsWith(point)) << row.toStdString();
        EXPECT_EQ(row.mid(point.size()), row.mid(point.size()).toLower());
        EXPECT_EQ(ui.FileListBox1->ItemIndex(), -1);
        EXPECT_EQ(fs::currentDirectory(), bytesOf(dir.path()));
    }
    fs::setCurrentDirectory(start);
}

// A folder's name is shown as it is, never read as markup (a name such as
// "<img src=x>" would have the label load a picture from the folder).
TEST(BrowserStart, TheLabelShowsAFolderNameThatLooksLikeMarkupAsItIs)
{
    const QByteArray start = fs::currentDirectory();
    TempDir dir;
    const QString folder = dir.dir(QStringLiteral("<b>Loud &amp; <i>clear"));
    fs::setCurrentDirectory(bytesOf(folder));
    {
        TForm1 form;
        QLabel& label = *form.ui().Label1;
        EXPECT_EQ(label.text(), folder);
        // Drawn as text: as wide as the whole name in the label's font, where
        // markup would draw only "Loud & clear" in bold and italics.
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        EXPECT_GE(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(folder));
    }
    fs::setCurrentDirectory(start);
}

} // namespace
