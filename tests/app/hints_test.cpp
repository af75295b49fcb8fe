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
using namespace std::chrono_literals;

namespace {

// Bound on waits for a timer to fire: a hang guard, far beyond any pause here.
constexpr auto kHang = 60s;

// Records when the toolkit's tip window is shown and hidden, and the text it
// showed, as the events happen: a slow machine may run the open and the close
// within one turn of the event loop, where polling would see neither.
class TipWatcher : public QObject {
public:
    TipWatcher()
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~TipWatcher() override { qApp->removeEventFilter(this); }

    int shows = 0;
    qint64 shownAt = -1;     // ms since the watcher was made, first show
    qint64 hiddenAt = -1;    // first hide after that show
    QString shownText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType() && watched->inherits("QTipLabel")) {
            if (event->type() == QEvent::Show) {
                if (++shows == 1) {
                    shownAt = clock.elapsed();
                    shownText = QToolTip::text();
                }
            } else if (event->type() == QEvent::Hide && shows > 0 && hiddenAt < 0) {
                hiddenAt = clock.elapsed();
            }
        }
        return false;
    }

private:
    QElapsedTimer clock;
};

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

    // Moves the mouse onto `w`, `offset` pixels right of its middle, as the
    // window system reports it.
    void hover(QWidget* w, int offset = 0)
    {
        const QPoint local = w->rect().center() + QPoint(offset, 0);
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
    TipWatcher tips;
    hover(hinted);
    // The rest starts now, with the configured pause, and nothing opens while
    // it runs, however long the machine takes to get to it.
    EXPECT_EQ(controller.pendingOpenDelay(), 500);
    EXPECT_EQ(controller.shownFor(), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        if (controller.pendingOpenDelay() < 0)
            return true;
        EXPECT_EQ(tips.shows, 0) << "opened while the rest was still running";
        return false;
    }, kHang));
    ASSERT_TRUE(waitUntil([&] { return tips.shows > 0; }, kHang));
    // Lower bounds only, which a slow machine cannot break; the toolkit's
    // coarse timers may fire up to 5% early.
    EXPECT_GE(tips.shownAt, 450) << "opened before the rest time";
    EXPECT_EQ(tips.shownText, QStringLiteral("Виберіть тип файла"));

    ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == nullptr && tips.hiddenAt >= 0; }, kHang));
    EXPECT_EQ(controller.pendingCloseDelay(), -1);
    EXPECT_GE(tips.hiddenAt - tips.shownAt, 2250) << "closed before the hide pause";
    EXPECT_FALSE(QToolTip::isVisible());

    // Resting on, and moving within, the same widget does not bring it back:
    // no rest is even started.
    for (int i = 0; i < 8; ++i) {
        hover(hinted, i * 3);
        EXPECT_EQ(controller.pendingOpenDelay(), -1) << i;
        rest(150);
        EXPECT_EQ(controller.shownFor(), nullptr) << i;
    }
    EXPECT_EQ(tips.shows, 1);
}

TEST_F(Hints, WidgetWithoutShowHintNeverShowsOne)
{
    TipWatcher tips;
    hover(other);
    EXPECT_EQ(controller.pendingOpenDelay(), -1) << "a rest started over a widget without hints";
    rest(1200);
    EXPECT_EQ(controller.shownFor(), nullptr);
    EXPECT_EQ(tips.shows, 0);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(Hints, KeyPressClickAndLeavingCloseTheHintAtOnce)
{
    // Only the closers below may close it, never the hide pause, however slow
    // the steps between its opening and the closer.
    controller.setHidePause(600000);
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
        EXPECT_EQ(controller.pendingOpenDelay(), 500) << i;
        ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == hinted; }, kHang)) << i;
        ASSERT_TRUE(QToolTip::isVisible()) << i;
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Виберіть тип файла")) << i;
        EXPECT_EQ(controller.pendingCloseDelay(), 600000) << i;
        closers[i]();
        EXPECT_EQ(controller.shownFor(), nullptr) << i;
        EXPECT_EQ(controller.pendingCloseDelay(), -1) << i;
        // Off the screen without another turn of the event loop.
        EXPECT_FALSE(QToolTip::isVisible()) << i;
    }
}

TEST_F(Hints, StraightOntoAnotherHintedWidgetOpensAtOnce)
{
    controller.setHidePause(600000);
    auto* second = new QWidget(&window);
    second->setMinimumSize(100, 100);
    second->setProperty("ShowHint", true);
    second->setToolTip(QStringLiteral("Для вибору файла чолкніть на ньому два рази"));
    window.layout()->addWidget(second);
    ASSERT_TRUE(waitUntil([&] { return second->isVisible() && second->width() > 0; }));

    hover(hinted);
    ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == hinted; }, kHang));
    // The window system sends the new widget an Enter, then moves over it:
    // neither makes the next hint wait a rest.
    const QPoint middle = second->rect().center();
    QCursor::setPos(second->mapToGlobal(middle));
    QEnterEvent enter(middle, middle, second->mapToGlobal(middle));
    QApplication::sendEvent(second, &enter);
    EXPECT_EQ(controller.pendingOpenDelay(), 0) << "after the Enter";
    for (int i = 0; i < 3; ++i) {
        hover(second, i * 3);
        EXPECT_EQ(controller.pendingOpenDelay(), 0) << "after move " << i;
    }
    ASSERT_TRUE(waitUntil([&] { return controller.shownFor() == second; }, kHang));

    // Crossing a widget without a hint ends that: the next one rests again.
    hover(other);
    EXPECT_EQ(controller.pendingOpenDelay(), -1);
    hover(hinted);
    EXPECT_EQ(controller.pendingOpenDelay(), 500);
    hover(hinted, 3);
    EXPECT_EQ(controller.pendingOpenDelay(), 500);
}

// The toolkit's own tip, which it asks for at once over any widget with a
// tip text, shows neither where hints are off nor where they are on (there
// the hint comes after its own pause).
TEST_F(Hints, ToolkitTooltipsAreSuppressed)
{
    for (QWidget* widget : {other, hinted}) {
        SCOPED_TRACE(widget == hinted ? "hinted" : "other");
        QHelpEvent help(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
        QApplication::sendEvent(widget, &help);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QToolTip::isVisible());
    }
}

} // namespace
