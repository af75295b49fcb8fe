// TEdit: a selection made while the box does not have the focus stays, but
// shows only while the box has it.
#include "controls/TEdit.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

using testing_support::pixelsOf;
using testing_support::waitUntil;

namespace {

class Edit : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        edit = new TEdit(&window);
        layout->addWidget(other);
        layout->addWidget(edit);
        // The box's own colours, as a layout gives them.
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, QColor(128, 0, 128));
        p.setColor(QPalette::Base, Qt::white);
        edit->setPalette(p);
        window.show();
        window.activateWindow();
        other->setFocus();
        ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
        highlight = window.palette().color(QPalette::Active, QPalette::Highlight);
    }

    QWidget window;
    QLineEdit* other = nullptr;
    TEdit* edit = nullptr;
    QColor highlight;
};

TEST_F(Edit, SelectionShowsOnlyWhileTheBoxHasTheFocus)
{
    edit->setText(QStringLiteral("tone.wav"));
    edit->selectAll();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("tone.wav"));
    EXPECT_EQ(pixelsOf(*edit, highlight), 0) << "a selection shows in a box without the focus";
    EXPECT_GT(pixelsOf(*edit, QColor(128, 0, 128)), 0) << "the text is not drawn in the box's colour";

    // Focus from elsewhere than Tab or a click keeps the selection, which now shows.
    edit->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("tone.wav"));
    EXPECT_GT(pixelsOf(*edit, highlight), 20);

    // The window losing the focus keeps the selection; it is hidden again.
    other->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("tone.wav"));
    EXPECT_EQ(pixelsOf(*edit, highlight), 0);
}

TEST_F(Edit, NoTextCursorWithoutTheFocusAfterTheBoxHadIt)
{
    // A box that never had the focus, beside, for the picture without a cursor.
    auto* fresh = new TEdit(&window);
    fresh->setPalette(edit->palette());
    window.layout()->addWidget(fresh);
    fresh->show();
    window.layout()->activate();
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    ASSERT_EQ(fresh->size(), edit->size());

    const struct {
        const char* text;
        bool selected;
    } cases[] = {{"tone.wav", true}, {"a much longer name.mp3", true}, {"*.mp3;*.wav;", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (TEdit* box : {edit, fresh}) {
            box->setText(QString::fromLatin1(c.text));
            if (c.selected)
                box->selectAll();
        }
        EXPECT_EQ(edit->grab().toImage(), fresh->grab().toImage());
    }
}

TEST_F(Edit, ColoursChangedLaterStillHideTheSelection)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::yellow);
    edit->setPalette(p);
    edit->setText(QStringLiteral("tone.wav"));
    edit->selectAll();
    EXPECT_EQ(pixelsOf(*edit, highlight), 0);
    EXPECT_GT(pixelsOf(*edit, Qt::yellow), 0);
    edit->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    EXPECT_GT(pixelsOf(*edit, highlight), 20) << "the selection colours are the inherited ones";
}

} // namespace
