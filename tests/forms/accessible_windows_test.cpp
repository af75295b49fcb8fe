// The two windows and the error report as a screen reader sees them: their
// roles and names, and a name for every control they hold.
#include "forms/unit1.h"
#include "forms/unit3.h"
#include "ui_unit1.h"
#include "ui_unit3.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>

#include <set>

namespace {

QAccessibleInterface* of(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

TEST(AccessibleWindows, TheMainWindowIsAFrameTheAboutWindowADialogTheReportAnAlert)
{
    TForm1 main;
    TAboutBox1 about;
    EXPECT_EQ(of(&main)->role(), QAccessible::Window);
    EXPECT_EQ(of(&main)->text(QAccessible::Name), main.windowTitle());
    EXPECT_EQ(of(&about)->role(), QAccessible::Dialog);
    EXPECT_EQ(of(&about)->text(QAccessible::Name), about.windowTitle());
    EXPECT_FALSE(about.windowTitle().isEmpty());

    QMessageBox box(QMessageBox::Critical, QStringLiteral("Sonvel"), QStringLiteral("Cannot open file."),
                    QMessageBox::Ok);
    EXPECT_EQ(of(&box)->role(), QAccessible::AlertMessage);
    EXPECT_EQ(of(&box)->text(QAccessible::Name), QStringLiteral("Sonvel"));
    EXPECT_EQ(of(&box)->text(QAccessible::Description), QStringLiteral("Cannot open file."));
}

// Every control the layouts place gets a role of its own and, but for the
// panels, a name.
TEST(AccessibleWindows, EveryControlOfBothWindowsHasARoleAndAName)
{
    TForm1 main;
    TAboutBox1 about;
    main.ui().SpeedButton2->setCaption(QStringLiteral("Вихід"));   // given when the about window shows
    std::set<QByteArray> classes;
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&about)}) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // The layouts' controls; not the parts Qt's widgets are made of.
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            QAccessibleInterface* iface = of(w);
            ASSERT_NE(iface, nullptr);
            classes.insert(w->metaObject()->className());
            EXPECT_NE(iface->role(), QAccessible::Client);
            if (iface->role() != QAccessible::Pane && iface->role() != QAccessible::PopupMenu)
                EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty());
        }
    }
    // Every kind of control the layouts use was looked at.
    for (const char* kind : {"TSpeedButton", "TGauge", "TProgressBar", "TImage", "TAnimate", "TPanel", "TCalendar",
                             "TFileListBox", "TDirectoryListBox", "TDriveComboBox", "TFilterComboBox", "TEdit",
                             "TMediaPlayer", "QLabel"})
        EXPECT_TRUE(classes.count(kind)) << kind;
}

TEST(AccessibleWindows, TheControlsTakeTheNamesTheirLayoutGives)
{
    TForm1 main;
    TAboutBox1 about;
    Ui::TForm1& m = main.ui();
    Ui::TAboutBox1& a = about.ui();
    const std::pair<QWidget*, QString> named[] = {
        {m.FileListBox1, QStringLiteral("Для вибору файла чолкніть на ньому два рази")},
        {m.FilterComboBox1, QStringLiteral("Виберіть тип файла")},
        {m.DirectoryListBox1, QStringLiteral("Папки")},
        {m.DriveComboBox1, QStringLiteral("Диски")},
        {m.Edit1, QStringLiteral("Файл")},
        {m.SpeedButton1, QStringLiteral("Автор")},
        {a.SpeedButton1, a.SpeedButton1->Caption()},
        {a.Calendar1, QStringLiteral("Календар")},
    };
    for (const auto& [widget, name] : named)
        EXPECT_EQ(of(widget)->text(QAccessible::Name), name) << widget->objectName().toStdString();
}

} // namespace
