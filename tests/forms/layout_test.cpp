// The main window as laid out at 96 dpi: frame, places, stacking, tab order, hints.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "app/THintController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

using testing_support::waitUntil;

namespace {

class MainWindowLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() { form = new TForm1; }
    static void TearDownTestSuite() { delete form; form = nullptr; }
    static TForm1* form;
};
TForm1* MainWindowLayout::form = nullptr;

TEST_F(MainWindowLayout, FrameAndClientArea)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sonvel 7.07 \"KZ\""));
    EXPECT_EQ(form->size(), QSize(561, 343));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the frame must not be resizable";
    EXPECT_EQ(form->pos(), QPoint(311, 200));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(128, 128, 0));
    // The stand-in window font measures the design text height, so nothing is scaled.
    EXPECT_EQ(QFontMetrics(form->font()).height(), 13);
}

struct Place {
    const char* name;
    QRect rect;
    bool visible;
};

TEST_F(MainWindowLayout, EveryComponentAtItsPlaceInStackingOrder)
{
    const Place places[] = {
        {"Image1", {0, 0, 561, 345}, true},
        {"Label1", {16, 11, 529, 16}, true},
        {"SpeedButton1", {482, 268, 73, 22}, true},
        {"SpeedButton2", {481, 268, 73, 22}, false},
        {"Label2", {324, 271, -1, -1}, false},
        {"Gauge1", {5, 335, 552, 7}, true},
        {"Gauge2", {27, 270, 294, 17}, true},
        {"FileListBox1", {225, 35, 328, 214}, true},
        {"DirectoryListBox1", {7, 83, 170, 166}, true},
        {"DriveComboBox1", {7, 59, 170, 19}, true},
        {"FilterComboBox1", {7, 35, 170, 21}, true},
        {"MediaPlayer1", {9, 310, 85, 21}, true},
        {"Edit1", {104, 309, 353, 21}, true},
        {"Animate1", {5, 270, 16, 16}, true},
        {"ProgressBar1", {181, 34, 18, 215}, true},
        {"ProgressBar2", {203, 34, 18, 215}, true},
    };
    QStringList order;
    for (QObject* child : form->children()) {
        if (child->isWidgetType())
            order << child->objectName();
    }
    QStringList expected;
    for (const Place& p : places) {
        expected << QString::fromLatin1(p.name);
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->parentWidget(), form) << p.name;
        if (p.rect.width() < 0) {
            EXPECT_EQ(w->pos(), p.rect.topLeft()) << p.name;   // sizes itself to its text
        } else {
            EXPECT_EQ(w->geometry(), p.rect) << p.name;
        }
        EXPECT_EQ(w->isVisibleTo(form), p.visible) << p.name;
    }
    // Child widgets are stacked in creation order: the picture at the bottom.
    order.removeIf([&](const QString& n) { return !expected.contains(n); });
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindowLayout, TextsAndFonts)
{
    auto& ui = form->ui();
    EXPECT_EQ(ui.Label2->text(), QStringLiteral(" Інформація переглянута "));
    EXPECT_EQ(ui.SpeedButton1->Caption(), QStringLiteral("Автор"));
    EXPECT_EQ(ui.SpeedButton2->Caption(), QString());
    EXPECT_EQ(ui.Label1->font().pixelSize(), 11);
    EXPECT_TRUE(ui.Label1->font().bold());
    EXPECT_EQ(ui.Label1->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    EXPECT_EQ(ui.SpeedButton1->font().pixelSize(), 16);
    EXPECT_TRUE(ui.SpeedButton1->font().bold() && ui.SpeedButton1->font().italic());
    EXPECT_EQ(ui.Edit1->palette().color(QPalette::Text), QColor(128, 0, 128));
}

TEST_F(MainWindowLayout, HintsOnlyOnFileListAndFilterSelector)
{
    QStringList hinted;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (THintController::showsHint(w))
            hinted << w->objectName();
    }
    hinted.sort();
    EXPECT_EQ(hinted, (QStringList{QStringLiteral("FileListBox1"), QStringLiteral("FilterComboBox1")}));
    EXPECT_EQ(form->ui().FileListBox1->toolTip(), QStringLiteral("Для вибору файла чолкніть на ньому два рази"));
    EXPECT_EQ(form->ui().FilterComboBox1->toolTip(), QStringLiteral("Виберіть тип файла"));
}

TEST_F(MainWindowLayout, TabCyclesThroughTheSixControls)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == form; }));
    auto& ui = form->ui();
    ui.FileListBox1->setFocus();
    ASSERT_TRUE(waitUntil([&] { return ui.FileListBox1->hasFocus(); }));
    const QStringList forward = {"DirectoryListBox1", "DriveComboBox1", "FilterComboBox1",
                                 "MediaPlayer1", "Edit1", "FileListBox1"};
    auto focusedName = [] {
        QWidget* w = QApplication::focusWidget();
        // A composite control may focus an inner widget; name the form's child.
        while (w && w->parentWidget() && w->parentWidget() != form)
            w = w->parentWidget();
        return w ? w->objectName().toStdString() : std::string();
    };
    for (const QString& name : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusedName(), name.toStdString());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), "Edit1");
    for (const char* never : {"Animate1", "ProgressBar1", "ProgressBar2", "SpeedButton1", "Gauge1"})
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(never))->focusPolicy() & Qt::TabFocus, 0) << never;
    form->hide();
}

} // namespace
