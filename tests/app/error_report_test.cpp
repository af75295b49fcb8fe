// The error report and the start-up error box.
#include "app/ErrorText.h"
#include "app/TApplication.h"
#include "platform/EndSignals.h"
#include "platform/Exceptions.h"
#include "platform/Guard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>

using testing_support::collectBoxes;

namespace {

// A message and the text errorReportText must make of it. The last character decides: a code above
// that of the full stop (0x2E) gets one added, any other is left alone. So "/" (0x2F) and "?"
// (0x3F) gain a full stop, while "-" (0x2D) and ")" (0x29) do not. An empty message stays empty.
struct PunctuationCase {
    const char* message;
    const char* shown;
};

class PunctuationRule : public ::testing::TestWithParam<PunctuationCase> {};

TEST_P(PunctuationRule, AppendsFullStopOnlyAfterCharactersAboveIt)
{
    const auto& c = GetParam();
    EXPECT_EQ(errorReportText(QString::fromUtf8(c.message)).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, PunctuationRule, ::testing::Values(
    PunctuationCase{"File not found", "File not found."},
    PunctuationCase{"I/O error 21", "I/O error 21."},
    PunctuationCase{"Ready?", "Ready?."},
    PunctuationCase{"Reason:", "Reason:."},
    PunctuationCase{"Done.", "Done."},
    PunctuationCase{"Stop!", "Stop!"},
    PunctuationCase{"(closed)", "(closed)"},
    PunctuationCase{"one,", "one,"},
    PunctuationCase{"dash-", "dash-"},
    PunctuationCase{"space ", "space "},
    PunctuationCase{"slash/", "slash/."},
    PunctuationCase{"Файл не знайдено", "Файл не знайдено."},
    PunctuationCase{"", ""}));

// The place is padded to eight upper-case hex digits, so 0x1a2b3c reads 001A2B3C. The ending rule
// is not that of errorReportText, which leaves "Stop!" as it is.
TEST(StartupErrorText, NamesClassModulePlaceAndMessage)
{
    EXPECT_EQ(startupErrorText("EInvalidOperation", "sonvel", 0x1a2b3c, "Cannot open AVI"),
              QStringLiteral("Exception EInvalidOperation in module sonvel at 001A2B3C.\nCannot open AVI.\n"));
    // A message that already ends in a full stop keeps it single; "!" still gets one.
    EXPECT_EQ(startupErrorText("E", "m", 0, "Bad."), QStringLiteral("Exception E in module m at 00000000.\nBad.\n"));
    EXPECT_EQ(startupErrorText("E", "m", 0, "Bad!"), QStringLiteral("Exception E in module m at 00000000.\nBad!.\n"));
    // An empty message gets no full stop, but its line break remains, so the text ends in two.
    EXPECT_EQ(startupErrorText("E", "m", 0, ""), QStringLiteral("Exception E in module m at 00000000.\n\n"));
}

TEST(ErrorReport, ShowsStopBoxCaptionedWithTitleAndEndsTheHandler)
{
    bool restRan = false;
    // Starts as true, so the false expected below can only have come from guard::run.
    bool guardReturned = true;
    const auto boxes = collectBoxes([&] {
        guardReturned = guard::run([&] {
            throw EInOutError(QStringLiteral("File access denied"));
            restRan = true;
        });
    });
    EXPECT_FALSE(guardReturned);
    EXPECT_FALSE(restRan);
    // ASSERT rather than EXPECT: it leaves the test before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Sonvel 7.07 KZ"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("File access denied."));
    EXPECT_EQ(boxes[0].icon, int(QMessageBox::Critical));
    EXPECT_EQ(boxes[0].buttons, QStringList{QStringLiteral("OK")});
}

// At log-out the media host may go before the player reads its own signal:
// the error that follows gets no box, which nobody would be there to answer.
TEST(ErrorReport, NoBoxOnceTheSessionEnds)
{
    const int ends = endSignalsDescriptor();
    ASSERT_GE(ends, 0);
    // Empties the descriptor first, so that the signal read back at the end is the one raised
    // here.
    takeEndSignal(ends);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    bool guardReturned = true;
    const auto boxes = collectBoxes([&] {
        guardReturned = guard::run([] { throw EMCIDeviceError(QStringLiteral("The device was lost")); });
    });
    EXPECT_FALSE(guardReturned) << "the handler still ends";
    EXPECT_TRUE(boxes.empty());
    // Taking the signal also removes it, which the last check depends on: it must come after this
    // line to get its box.
    EXPECT_EQ(takeEndSignal(ends), SIGTERM) << "the signal is left for the loop";
    // Without a signal waiting, the report shows its box again.
    EXPECT_EQ(collectBoxes([] { guard::run([] { throw EMCIDeviceError(QStringLiteral("Lost")); }); }).size(), 1u);
}

// The box's text is shown as it stands, and a short one leaves the caption
// room for the frame's icon and three buttons beside it.
TEST(ErrorReport, TextShownAsItIsAndCaptionGivenRoom)
{
    // Names that automatic format detection could take for rich text: shown that way, the first
    // would lose its tag and the second would read R<B.
    const QString names[] = {QStringLiteral("<b>Loud"), QStringLiteral("R&lt;B"), QStringLiteral("<img src=x>")};
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The caption's width in bold plus eight line heights for the icon and buttons. With a caption
    // 110 pixels wide and a height of 16, the box must be at least 238 wide.
    const int room = metrics.horizontalAdvance(QStringLiteral("Sonvel 7.07 KZ")) + 8 * metrics.height();
    for (const QString& name : names) {
        const auto boxes = collectBoxes([&] { guard::run([&] { throw EInOutError(name); }); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, name + QLatin1Char('.'));
        EXPECT_EQ(boxes[0].textFormat, int(Qt::PlainText)) << name.toStdString();
        EXPECT_GE(boxes[0].width, room) << name.toStdString();
    }
}

// An empty message still brings up a box, without a lone full stop in it; only the exception type,
// as in the EAbort case below, keeps a report quiet.
TEST(ErrorReport, EmptyMessageGivesAnEmptyBox)
{
    const auto boxes = collectBoxes([] { guard::run([] { throw Exception(QString()); }); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString());
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Sonvel 7.07 KZ"));
}

TEST(ErrorReport, SilentAbortIsDropped)
{
    const auto boxes = collectBoxes([] { guard::run([] { throw EAbort(QStringLiteral("quiet")); }); });
    EXPECT_TRUE(boxes.empty());
}

// An exception from outside the program's own classes is caught as well, and its what() text goes
// through the same full-stop rule.
TEST(ErrorReport, ForeignExceptionsAreReportedToo)
{
    const auto boxes = collectBoxes([] { guard::run([] { throw std::runtime_error("low level"); }); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("low level."));
}

TEST(ErrorReport, TimersGoOnWhileTheBoxIsOpenAndFocusComesBack)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    // The second field, not the first, takes the focus: coming back to it shows that the earlier
    // focus was restored, not that the window chose its first field again.
    second->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return second->hasFocus(); }));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    // Stays at -1 if the closer never finds a message box, which fails the tick check below.
    int ticksWhileOpen = -1;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ticksWhileOpen = ticks;
        box->buttons().first()->click();
    });
    // The closer is started just before the throw, so it can fire only from the event loop that
    // runs while the box is open. In its 300 ms a 10 ms ticker could fire about 30 times; asking
    // for more than 3 leaves slack for a slow machine.
    guard::run([&] {
        ticks = 0;
        closer.start(300);
        throw Exception(QStringLiteral("boom"));
    });
    EXPECT_GT(ticksWhileOpen, 3);
    EXPECT_TRUE(testing_support::waitUntil([&] { return second->hasFocus(); }));
}

// Throws from its constructor, so no finished object ever exists for the caller to keep.
class FailingForm : public QWidget {
public:
    FailingForm() { throw EInvalidOperation(QStringLiteral("Cannot open AVI")); }
};

TEST(StartupFailure, ShowsApplicationErrorBoxAndClearsTheReference)
{
    // A non-null marker that is never dereferenced: finding nullptr afterwards proves that
    // CreateForm cleared the reference itself. A null start would pass even if it did nothing.
    FailingForm* form = reinterpret_cast<FailingForm*>(quintptr(1));
    bool created = true;
    const auto boxes = collectBoxes([&] { created = Application->CreateForm(form); });
    EXPECT_FALSE(created);
    EXPECT_EQ(form, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Application Error"));
    EXPECT_EQ(boxes[0].textFormat, int(Qt::PlainText));
    EXPECT_EQ(boxes[0].icon, int(QMessageBox::Critical));
    EXPECT_EQ(boxes[0].buttons, QStringList{QStringLiteral("OK")});
    // The place depends on the build, so any eight upper-case hex digits are accepted; the class,
    // the module and the message must match exactly.
    const QRegularExpression shape(QStringLiteral(
        "^Exception EInvalidOperation in module error_report_test at ([0-9A-F]{8})\\.\\nCannot open AVI\\.\\n$"));
    const auto match = shape.match(boxes[0].text);
    ASSERT_TRUE(match.hasMatch()) << boxes[0].text.toStdString();

    // The place is stable: the same failure reports the same position.
    const auto again = collectBoxes([&] { Application->CreateForm(form); });
    ASSERT_EQ(again.size(), 1u);
    // The pattern above fixes everything but the eight digits, so equal texts mean equal places.
    EXPECT_EQ(again[0].text, boxes[0].text);
}

} // namespace
