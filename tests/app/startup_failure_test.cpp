// A window whose animation clip cannot be opened fails while it is created:
// the program shows the "Application Error" box and ends with exit code 1.
// Without a display to open, the player ends with the toolkit's message and
// exit code 1 as well.
//
// The failing start-up runs in a child process: this program, started again
// with SONVEL_STARTUP_CHILD set, does what the player's entry does before any
// test runs, records the boxes it shows on stdout and closes them.
#include "app/TApplication.h"
#include "controls/TAnimate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A window laid out with an animation whose clip is missing.
class FormWithMissingClip : public QWidget {
public:
    FormWithMissingClip()
    {
        auto* animate = new TAnimate(this);
        animate->setFileName(QStringLiteral(":/clips/missing.avi"));
        animate->setStopFrame(8);
        animate->setActive(true);
    }
};

void printBoxes()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    QStringList buttons;
    for (QAbstractButton* b : box->buttons())
        buttons << b->text();
    std::printf("box %s %s %d %s\n", box->windowTitle().toUtf8().toBase64().constData(),
                box->text().toUtf8().toBase64().constData(), int(box->icon()),
                buttons.join(QLatin1Char(',')).toUtf8().toBase64().constData());
    std::fflush(stdout);
    box->buttons().first()->click();
}

// The player's entry, with this window as its first.
int startUp(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Sonvel 7.07 KZ");
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, &printBoxes);
    closer.start();
    FormWithMissingClip* form = nullptr;
    if (!app.CreateForm(form))
        return 1;
    std::printf("created\n");
    return 0;
}

const bool childRan = [] {
    if (qEnvironmentVariableIsEmpty("SONVEL_STARTUP_CHILD"))
        return false;
    static char name[] = "startup_failure_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    std::exit(startUp(argc, argv));
}();

TEST(StartupFailure, MissingClipShowsApplicationErrorAndExitCode1)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SONVEL_STARTUP_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child hung";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);

    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    QList<QList<QByteArray>> boxes;
    for (const QByteArray& line : lines) {
        EXPECT_NE(line, "created");
        if (line.startsWith("box "))
            boxes << line.split(' ');
    }
    ASSERT_EQ(boxes.size(), 1) << child.readAllStandardError().toStdString();
    ASSERT_EQ(boxes[0].size(), 5);
    const auto text = [](const QByteArray& b64) { return QString::fromUtf8(QByteArray::fromBase64(b64)); };
    EXPECT_EQ(text(boxes[0][1]), QStringLiteral("Application Error"));
    EXPECT_EQ(boxes[0][3].toInt(), int(QMessageBox::Critical));
    EXPECT_EQ(text(boxes[0][4]), QStringLiteral("OK"));
    const QString message = text(boxes[0][2]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^Exception EInvalidOperation in module startup_failure_test at [0-9A-F]{8}\\.\\n"
                    "Cannot open AVI\\.\\n$"))
                    .match(message)
                    .hasMatch())
        << message.toStdString();
}

} // namespace

TEST(StartupFailure, WithoutADisplayTheProgramEndsWithItsMessageAndExitCode1)
{
    testing_support::TempDir home;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    player.setProcessEnvironment(env);
    player.setWorkingDirectory(home.path());
    player.start(QStringLiteral(SONVEL_BINARY_DIR "/src/sonvel"), {});
    ASSERT_TRUE(player.waitForFinished(60000)) << "the player hung";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << "the player crashed";
    EXPECT_EQ(player.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_TRUE(errors.contains(QLatin1String("display"), Qt::CaseInsensitive)) << errors.toStdString();
}
