// TPopupMenu: automatic access keys, menu pictures, opening over a window and
// its children, shortcuts that beat the focused control, and the keys of the
// open menu.
#include "controls/TPopupMenu.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTest>

#include <cstdint>
#include <map>
#include <string>

using testing_support::handlePosted;
using testing_support::waitUntil;

namespace {

TEST(AccessKeys, FirstFreeLatinLetterOrDigitTopToBottom)
{
    struct Case {
        QStringList captions, expected;
    } cases[] = {
        // The main window's menu: S, then T because S is taken; no Latin letter in the rest.
        {{"Анімал STOP", "Анімал START", "Автор", "", "Вихід"},
         {"Анімал &STOP", "Анімал S&TART", "Автор", "", "Вихід"}},
        // An entry's own key is reserved before the others are served.
        {{"Save", "&Open", "Other"}, {"&Save", "&Open", "O&ther"}},
        // Compared in upper case; digits count.
        {{"abc", "Abd", "a1"}, {"&abc", "A&bd", "a&1"}},
        // "&&" is a literal ampersand, not an access key.
        {{"A&&B", "&&x"}, {"&A&&B", "&&&x"}},
        // Nothing left: no key.
        {{"ab", "ba", "ab"}, {"&ab", "&ba", "ab"}},
        {{"-", "Файл"}, {"-", "Файл"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignAccessKeys(c.captions), c.expected) << c.captions.join('|').toStdString();
}

QImage picture(int w, int h, QColor key, QColor figure)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(key);
    QPainter p(&img);
    p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), figure);
    return img;
}

TEST(MenuGlyph, ShrunkIntoSixteenSquareWithTheBottomLeftColourLeftOut)
{
    struct Case {
        QSize size;
        QColor key;
    } cases[] = {{{37, 46}, Qt::white}, {{128, 128}, Qt::white}, {{26, 26}, QColor(61, 51, 170)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        const QImage g = menuGlyph(picture(c.size.width(), c.size.height(), c.key, Qt::red));
        ASSERT_EQ(g.size(), QSize(16, 16));   // proportions not kept
        EXPECT_EQ(qAlpha(g.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(g.pixel(15, 15)), 0);
        EXPECT_EQ(g.pixel(8, 8), qRgb(255, 0, 0));
    }
    // A smaller picture is centred, not enlarged.
    const QImage small = menuGlyph(picture(8, 8, Qt::white, Qt::blue));
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(small.pixel(5, 5)), 0);     // the picture's own key colour
    EXPECT_EQ(small.pixel(6, 6), qRgb(0, 0, 255));
    EXPECT_EQ(small.pixel(9, 9), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(small.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(small.pixel(2, 2)), 0);     // outside the picture
    EXPECT_TRUE(menuGlyph(QImage()).isNull());
}

TEST(MenuGlyph, KeyColourIsTheBottomLeftPixelWhereverItIs)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    img.setPixel(0, 3, qRgb(1, 2, 3));
    img.setPixel(2, 1, qRgb(1, 2, 3));
    const QImage g = menuGlyph(img);
    EXPECT_EQ(qAlpha(g.pixel(6, 9)), 0);
    EXPECT_EQ(qAlpha(g.pixel(8, 7)), 0);
    EXPECT_EQ(g.pixel(6, 6), qRgb(0, 255, 0));
}

// A right click as the window system delivers it, through the top-level
// window: the toolkit would give the focus to the control under the pointer,
// and it makes the context-menu request.
void rightClick(QWidget* target, QPoint at)
{
    QTest::mouseClick(target->window()->windowHandle(), Qt::RightButton, {}, target->mapTo(target->window(), at));
}

// A window with a few kinds of child and a bound menu whose entries count
// their runs.
class BoundMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(100, 100, 300, 200);
        edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 200, 24);
        list = new QListWidget(&window);
        list->setGeometry(10, 40, 200, 100);
        list->addItem(QStringLiteral("one"));
        label = new QLabel(QStringLiteral("label"), &window);
        label->setGeometry(220, 10, 60, 20);
        menu = new TPopupMenu(&window);
        add("Анімал STOP", Qt::CTRL | Qt::Key_Z);
        add("Анімал START", Qt::CTRL | Qt::Key_S);
        add("Автор", Qt::CTRL | Qt::Key_A);
        add("Locked", Qt::CTRL | Qt::Key_K)->setEnabled(false);
        add("Вихід", Qt::CTRL | Qt::Key_X);
        menu->setPopupFor(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    QAction* add(const char* caption, QKeyCombination key)
    {
        auto* a = new QAction(QString::fromUtf8(caption), &window);
        a->setShortcut(key);
        menu->addAction(a);
        QObject::connect(a, &QAction::triggered, [this, name = a->text()] { ++runs[name]; });
        return a;
    }
    int runsOf(const char* caption) { return runs[QString::fromUtf8(caption)]; }
    int totalRuns()
    {
        int n = 0;
        for (const auto& [caption, count] : runs)
            n += count;
        return n;
    }
    static QWidget* popup() { return QApplication::activePopupWidget(); }

    QWidget window;
    QLineEdit* edit = nullptr;
    QListWidget* list = nullptr;
    QLabel* label = nullptr;
    TPopupMenu* menu = nullptr;
    std::map<QString, int> runs;
};

TEST_F(BoundMenu, RightClickOverAnyChildOpensTheMenuAtThePointer)
{
    list->setFocus();
    // The list comes after the edit box: the edit box takes the focus, the
    // list leaves it there.
    QWidget* targets[] = {&window, label, edit, list->viewport()};
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->metaObject()->className());
        const QPoint at(5, 7);
        rightClick(target, at);
        ASSERT_TRUE(waitUntil([&] { return popup() != nullptr; }));
        EXPECT_EQ(popup(), menu) << "a menu of the control's own opened";
        EXPECT_EQ(menu->pos(), target->mapToGlobal(at));
        menu->close();
        ASSERT_TRUE(waitUntil([&] { return popup() == nullptr; }));
    }
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(BoundMenu, MenuKeyAndShiftF10OpenAtTheClientAreasCorner)
{
    edit->setFocus();
    for (auto [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(edit, key, modifiers);
        ASSERT_TRUE(waitUntil([&] { return popup() != nullptr; }));
        EXPECT_EQ(popup(), menu);
        EXPECT_EQ(menu->pos(), window.mapToGlobal(QPoint(0, 0)));
        menu->close();
        ASSERT_TRUE(waitUntil([&] { return popup() == nullptr; }));
    }
    QTest::keyClick(edit, Qt::Key_F10, Qt::ControlModifier);
    handlePosted();
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(BoundMenu, ShortcutsMatchOnExactModifiers)
{
    list->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int runs;
    } cases[] = {
        {Qt::Key_Z, Qt::ControlModifier, 1},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, 0},
        {Qt::Key_Z, Qt::NoModifier, 0},
        {Qt::Key_Z, Qt::ShiftModifier, 0},
        {Qt::Key_S, Qt::ControlModifier, 1},
    };
    for (const Case& c : cases) {
        runs.clear();
        QTest::keyClick(list, c.key, c.modifiers);
        EXPECT_EQ(totalRuns(), c.runs) << c.key << " " << c.modifiers;
    }
}

// On a layout without Latin letters a shortcut's letter is the key in that
// letter's place; a Latin letter of the layout itself is taken as it is.
TEST_F(BoundMenu, ShortcutsGoByTheKeysPlaceWhereTheLayoutHasNoLatinLetter)
{
    list->setFocus();
    struct Case {
        char32_t key;   // what the layout gives
        std::uint32_t keycode;
        Qt::KeyboardModifiers modifiers;
        const char* runs;   // the entry that runs, or null
    } cases[] = {
        {U'Я', 52, Qt::ControlModifier, "Анімал STOP"},   // the Z key of a Ukrainian layout
        {U'Ч', 53, Qt::ControlModifier, "Вихід"},
        {U'Ф', 38, Qt::ControlModifier, "Автор"},
        {U'Я', 52, Qt::ControlModifier | Qt::ShiftModifier, nullptr},
        {U'Я', 52, Qt::NoModifier, nullptr},
        {U'Я', 0, Qt::ControlModifier, nullptr},   // a key whose place is not known
        {U'Н', 29, Qt::ControlModifier, nullptr},   // the Y key: no entry has Ctrl+Y
        {U'Z', 29, Qt::ControlModifier, "Анімал STOP"},   // a German layout's Z, on the Y key
        {U'A', 24, Qt::ControlModifier, "Автор"},   // a French layout's A, on the Q key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(QChar(char16_t(c.key))).toStdString() + " at " + std::to_string(c.keycode));
        runs.clear();
        for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
            QKeyEvent press(type, int(c.key), c.modifiers, c.keycode, 0, 0, QString(QChar(char16_t(c.key))).toLower());
            // The toolkit offers a key as an override unclaimed.
            if (type == QEvent::ShortcutOverride)
                press.ignore();
            QApplication::sendEvent(list, &press);
            if (type == QEvent::ShortcutOverride) {
                EXPECT_EQ(press.isAccepted(), c.runs != nullptr) << "claimed by the menu";
            }
        }
        if (c.runs) {
            EXPECT_EQ(runsOf(c.runs), 1);
            EXPECT_EQ(totalRuns(), 1);
        } else {
            EXPECT_EQ(totalRuns(), 0);
        }
    }
}

TEST_F(BoundMenu, ShortcutsBeatTheFocusedEditBox)
{
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(runsOf("Анімал STOP"), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("abc")) << "the edit box undid";

    QApplication::clipboard()->setText(QStringLiteral("before"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(runsOf("Вихід"), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("abc")) << "the edit box cut";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Ctrl+A selects nothing in the edit box; it runs the entry.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(runsOf("Автор"), 1);
    EXPECT_FALSE(edit->hasSelectedText());

    // A disabled entry's shortcut is still consumed: Ctrl+K deletes nothing.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runsOf("Locked"), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

TEST_F(BoundMenu, ShortcutsAreDeadWhileAnotherWindowIsActive)
{
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
    otherEdit->setFocus();
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_S, Qt::Key_A, Qt::Key_X})
        QTest::keyClick(otherEdit, key, Qt::ControlModifier);
    // Even keys that reach the bound window's controls while it is not active.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(totalRuns(), 0);
    // A right click on the other window opens nothing.
    rightClick(otherEdit, QPoint(3, 3));
    handlePosted();
    EXPECT_NE(popup(), menu);
    if (popup())
        popup()->close();

    other.close();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(runsOf("Анімал STOP"), 1);
}

TEST_F(BoundMenu, AccessKeysChooseAndAreAssignedOnOpening)
{
    for (auto [letter, caption] : {std::pair{Qt::Key_S, "Анімал STOP"}, std::pair{Qt::Key_T, "Анімал START"},
                                   std::pair{Qt::Key_L, "Locked"}}) {
        runs.clear();
        menu->Popup(window.mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(waitUntil([&] { return popup() == menu; }));
        QTest::keyClick(menu, letter);
        EXPECT_EQ(runsOf(caption), caption == std::string("Locked") ? 0 : 1) << caption;
        if (caption != std::string("Locked")) {
            EXPECT_TRUE(waitUntil([&] { return popup() == nullptr; })) << caption;
        }
        menu->close();
    }
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Анімал &STOP", "Анімал S&TART", "Автор", "&Locked", "Вихід"}));
}

void typeLetter(QWidget* target, const QString& letter)
{
    QKeyEvent press(QEvent::KeyPress, letter.toUpper().at(0).unicode(), Qt::NoModifier, letter);
    QApplication::sendEvent(target, &press);
}

TEST_F(BoundMenu, FirstLetterChoosesAnEntryWithoutAccessKey)
{
    for (auto [letter, caption] : {std::pair{"а", "Автор"}, std::pair{"В", "Вихід"}, std::pair{"в", "Вихід"}}) {
        runs.clear();
        menu->Popup(window.mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(waitUntil([&] { return popup() == menu; }));
        typeLetter(menu, QString::fromUtf8(letter));
        EXPECT_EQ(runsOf(caption), 1) << letter;
        EXPECT_EQ(totalRuns(), 1) << letter;
        EXPECT_TRUE(waitUntil([&] { return popup() == nullptr; })) << letter;
    }
}

TEST(PopupMenuKeys, SeveralMatchesMoveTheHighlight)
{
    QWidget window;
    auto* menu = new TPopupMenu(&window);
    QAction* water = menu->addAction(QStringLiteral("Вода"));
    menu->addAction(QStringLiteral("Сон"));
    QAction* pane = menu->addAction(QStringLiteral("вікно"));
    int runs = 0;
    for (QAction* a : menu->actions())
        QObject::connect(a, &QAction::triggered, [&runs] { ++runs; });
    window.show();
    menu->Popup(QPoint(0, 0));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == menu; }));
    for (QAction* expected : {water, pane, water}) {
        typeLetter(menu, QStringLiteral("в"));
        EXPECT_EQ(menu->activeAction(), expected);
    }
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

TEST(PopupMenuLayout, SettingsReadFromTheEntries)
{
    QWidget window;
    auto* menu = new TPopupMenu(&window);
    auto* plain = new QAction(QStringLiteral("Picture"), &window);
    plain->setProperty("Bitmap", QStringLiteral(":/nonexistent.bmp"));   // missing: no picture, no error
    auto* line = new QAction(&window);
    line->setProperty("Separator", true);
    auto* bold = new QAction(QStringLiteral("Exit"), &window);
    bold->setProperty("Default", true);
    menu->addActions({plain, line, bold});
    EXPECT_TRUE(plain->icon().isNull());
    EXPECT_TRUE(line->isSeparator());
    EXPECT_EQ(menu->defaultAction(), bold);
}

} // namespace
