// The build tree's own install rules, run into a temporary prefix: the
// program, its desktop entry and the icon in every hicolor size.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

using namespace testing_support;

namespace {

// Key=value lines of the [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    // An empty map stands for a file that could not be opened as well as for one without the
    // group, so callers check for emptiness before reading values.
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Each header line switches collecting on or off, so a key of the same name in a later
        // group cannot overwrite one from this group. Values run from the first '=' to the end of
        // the line: "Exec=a=b" gives key "Exec" and value "a=b".
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// The install runs once for the suite, and the tests share its prefix, log and exit code through
// statics that they only read.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new TempDir;
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        // A failed assertion here returns early and leaves s_exitCode at -1, which the tests'
        // opening check for 0 rejects.
        ASSERT_FALSE(cmake.isEmpty()) << "cmake not on PATH";
        QProcess install;
        // Error output joins standard output, so the log printed by a failing test holds both in
        // order.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {QStringLiteral("--install"), QStringLiteral(SONVEL_BINARY_DIR),
                              QStringLiteral("--prefix"), s_prefix->path()});
        // This also fails when the process could not start. The output and exit code below are
        // complete only once it has ended.
        ASSERT_TRUE(install.waitForFinished(120000)) << "cmake --install did not finish";
        s_log = QString::fromLocal8Bit(install.readAll());
        // After a crash the exit code has no meaning, so -1 takes its place.
        s_exitCode = install.exitStatus() == QProcess::NormalExit ? install.exitCode() : -1;
    }
    static void TearDownTestSuite()
    {
        delete s_prefix;
        s_prefix = nullptr;
    }
    // The path must be relative to the prefix, without a leading slash.
    static QString installed(const QString& relative) { return s_prefix->path() + QLatin1Char('/') + relative; }

    static TempDir* s_prefix;
    static QString s_log;
    static int s_exitCode;
};

TempDir* Install::s_prefix = nullptr;
QString Install::s_log;
int Install::s_exitCode = -1;

} // namespace

TEST_F(Install, SucceedsAndInstallsTheProgram)
{
    ASSERT_EQ(s_exitCode, 0) << s_log.toStdString();
    const QFileInfo program(installed(QStringLiteral("bin/sonvel")));
    EXPECT_TRUE(program.isFile());
    EXPECT_TRUE(program.isExecutable());
}

TEST_F(Install, DesktopEntryNamesTheProgramAndItsIcon)
{
    ASSERT_EQ(s_exitCode, 0) << s_log.toStdString();
    const auto keys = desktopEntry(installed(QStringLiteral("share/applications/sonvel.desktop")));
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(keys.value(QStringLiteral("Name")), QStringLiteral("Sonvel 7.07 KZ"));
    EXPECT_EQ(keys.value(QStringLiteral("Exec")), QStringLiteral("sonvel"));
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), QStringLiteral("sonvel"));
    EXPECT_EQ(keys.value(QStringLiteral("StartupWMClass")), QStringLiteral("sonvel"));
    EXPECT_EQ(keys.value(QStringLiteral("Categories")), QStringLiteral("AudioVideo;Player;"));
    // What the desktop's menus show beside the name is in the program's language.
    EXPECT_EQ(keys.value(QStringLiteral("GenericName")), QStringLiteral("Медіаплеєр"));
    EXPECT_EQ(keys.value(QStringLiteral("Comment")), QStringLiteral("Відтворює файли MP3, MIDI, WAV, AVI, MPG і WMA"));
}

TEST_F(Install, IconInEveryHicolorSizeWithAlpha)
{
    ASSERT_EQ(s_exitCode, 0) << s_log.toStdString();
    for (int size : {16, 32, 48, 64, 72, 96, 128}) {
        SCOPED_TRACE(size);
        // The single argument fills both places: 48 gives "48x48".
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/sonvel.png").arg(size));
        const QImage icon(path);
        // Stops the whole test at the first unreadable size, before any pixel of a null image is
        // asked for.
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // A palette image can carry transparency too, so the depth is checked besides the alpha
        // channel.
        EXPECT_EQ(icon.depth(), 32);
        // a round badge: clear corners, opaque middle
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}
