// Hints: only over widgets that switch them on, after the rest time, closed by
// time, by leaving, by keys and clicks, and not again while the mouse stays.
#include "app/TApplication.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

using testing_support::waitUntil;

namespace {

class Hints : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&window);
        hinted = new QWidget(&window);
        other = new QWidget(&window);
        hinted->setMinimumSize(100, 100);
        other->setMinimumSize(100, 100);
        hinted->setProperty("ShowHint", true);
        hinted->setToolTip(QStringLiteral("Виберіть тип файла"));
        other->setToolTip(QStringLiteral("never shown"));   // ShowHint off
        layout->addWidget(hinted);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
        controller.setPause(500);
        controller.setHidePause(2500);
        controller.setEnabled(true);
    }
    void TearDown() override { controller.setEnabled(false); }

    // Moves the mouse onto the middle of `w`, as the window system reports it.
    void hover(QWidget* w)
    {
        const QPoint local = w->rect().center();
        QCursor::setPos(w->mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    // Keeps the mouse resting on `w` for `ms`, processing events.
    void rest(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QWidget window;
    QWidget* hinted = nullptr;
    QWidget* other = nullptr;
    THintController controller;
};

TEST_F(Hints, OpensAfterRestAndClosesByItself)
{
    hover(hinted);
    rest(200);
    EXPECT_EQ(controller.shownFor(), nullptr) << "opened before the rest time";
    ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == hinted; }, std::chrono::seconds(3)));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Виберіть тип файла"));
    ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == nullptr; }, std::chrono::seconds(6)));
    // Resting on, and moving within, the same widget does not bring it back.
    for (int i = 0; i < 8; ++i) {
        hover(hinted);
        rest(150);
    }
    EXPECT_EQ(controller.shownFor(), nullptr);
}

TEST_F(Hints, WidgetWithoutShowHintNeverShowsOne)
{
    hover(other);
    rest(1200);
    EXPECT_EQ(controller.shownFor(), nullptr);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(Hints, KeyPressClickAndLeavingCloseTheHintAtOnce)
{
    const std::function<void()> closers[] = {
        [&] { QTest::keyClick(hinted, Qt::Key_A); },
        [&] { QTest::mouseClick(hinted, Qt::LeftButton); },
        [&] { hover(other); },
    };
    for (std::size_t i = 0; i < std::size(closers); ++i) {
        // A new rest on the control opens it again.
        hover(other);
        rest(50);
        hover(hinted);
        ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == hinted; }, std::chrono::seconds(3))) << i;
        ASSERT_TRUE(QToolTip::isVisible()) << i;
        closers[i]();
        EXPECT_EQ(controller.shownFor(), nullptr) << i;
        // Off the screen without another turn of the event loop.
        EXPECT_FALSE(QToolTip::isVisible()) << i;
    }
}

TEST_F(Hints, ToolkitTooltipsAreSuppressed)
{
    QHelpEvent help(QEvent::ToolTip, other->rect().center(), other->mapToGlobal(other->rect().center()));
    QApplication::sendEvent(other, &help);
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
