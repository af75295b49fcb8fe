// The build tree's own install rules, run into a temporary prefix: the
// program, its desktop entry, the AppStream metainfo and the icon in every
// hicolor size. The Debian package (CPack) made from the same rules: its
// files and its dependencies.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

using namespace testing_support;

namespace {

// Key=value lines of the [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    // Stays empty when the file cannot be opened, so callers assert that the map is not empty
    // before they look at single keys.
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Any group header switches the flag, so keys of a later group, such as a desktop action
        // with its own Name, do not overwrite those of the main one. The split is at the first
        // equals sign: "A=b=c" gives key "A" and value "b=c".
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// Runs the install once for the whole suite and keeps the result in statics, since a fresh fixture
// object is made for each test. The tests only read the installed tree, and each first asserts the
// exit code so that a failed install prints its log instead of a row of absent files.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new TempDir;
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        // A failed assertion returns from this function at once and leaves s_exitCode at -1.
        ASSERT_FALSE(cmake.isEmpty()) << "cmake not on PATH";
        QProcess install;
        // Error output goes into the same log, in the order it was written, because the log is
        // what the tests print when the install failed.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {QStringLiteral("--install"), QStringLiteral(SONVEL_BINARY_DIR),
                              QStringLiteral("--prefix"), s_prefix->path()});
        ASSERT_TRUE(install.waitForFinished(120000)) << "cmake --install did not finish";
        s_log = QString::fromLocal8Bit(install.readAll());
        // exitCode() means nothing after a crash, so a crash is recorded as -1, which can't be
        // taken for success.
        s_exitCode = install.exitStatus() == QProcess::NormalExit ? install.exitCode() : -1;
    }
    static void TearDownTestSuite()
    {
        delete s_prefix;
        s_prefix = nullptr;
    }
    // Takes a path relative to the prefix, without a leading slash. Usable only between suite
    // set-up and tear-down, while s_prefix points to the folder.
    static QString installed(const QString& relative) { return s_prefix->path() + QLatin1Char('/') + relative; }

    static TempDir* s_prefix;
    static QString s_log;
    static int s_exitCode;
};

TempDir* Install::s_prefix = nullptr;
QString Install::s_log;
// Starts as a failure, so an install that never got as far as reporting its exit code does not
// look like a success.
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
    for (int size : {16, 32, 48, 64, 72, 96, 128, 256}) {
        SCOPED_TRACE(size);
        // arg() replaces both %1 marks with the same number: 48 gives
        // "hicolor/48x48/apps/sonvel.png".
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/sonvel.png").arg(size));
        const QImage icon(path);
        // The image is null both when the file is absent and when it cannot be decoded. Stop here,
        // as the pixel reads below need a loaded image.
        ASSERT_FALSE(icon.isNull()) << path.toStdString();
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // 32 bits a pixel means full colour with 8 bits of alpha; a palette image would load with
        // 8 bits a pixel.
        EXPECT_EQ(icon.depth(), 32);
        // a round badge: clear corners, opaque middle
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

TEST_F(Install, DesktopEntryStartsTheProgramWithoutFilesAndClaimsNoTypes)
{
    ASSERT_EQ(s_exitCode, 0) << s_log.toStdString();
    const auto keys = desktopEntry(installed(QStringLiteral("share/applications/sonvel.desktop")));
    ASSERT_FALSE(keys.isEmpty());
    // A percent sign in Exec would introduce a field code such as %f or %U, by which the desktop
    // passes files to the program.
    EXPECT_FALSE(keys.value(QStringLiteral("Exec")).contains(QLatin1Char('%')));
    EXPECT_FALSE(keys.contains(QStringLiteral("MimeType")));
}

TEST_F(Install, MetainfoNamesTheDesktopEntryAndTheProgram)
{
    ASSERT_EQ(s_exitCode, 0) << s_log.toStdString();
    QFile f(installed(QStringLiteral("share/metainfo/ua.sonvel.Sonvel.metainfo.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QString xml = QString::fromUtf8(f.readAll());
    // These are plain text matches, not XML parsing: a change of spacing or attribute order in the
    // metainfo fails them even if its meaning stays the same.
    EXPECT_TRUE(xml.contains(QStringLiteral("<id>ua.sonvel.Sonvel</id>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">sonvel.desktop</launchable>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<binary>sonvel</binary>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<name>Sonvel 7.07 KZ</name>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<summary xml:lang=\"uk\">Відтворює файли MP3, MIDI, WAV, AVI, MPG і WMA</summary>")));
    // Searches the whole text, so any at sign fails the test, even one that belongs to ordinary
    // content.
    EXPECT_FALSE(xml.contains(QLatin1Char('@'))) << "an unconfigured placeholder";
}

namespace {

// Runs a tool to its end and returns its standard output, with the error output appended only when
// it failed. `exitCode` must not be null; it receives -1 for a crash, a time-out or a program that
// could not start.
QString runTool(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    // Callers parse the output of a successful run, so warnings on the error channel must not get
    // mixed into it.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(240000)) {
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while its
        // child still runs.
        p.waitForFinished();
        *exitCode = -1;
        return QStringLiteral("did not finish");
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return *exitCode == 0 ? out : out + QString::fromUtf8(p.readAllStandardError());
}

// The packages a list in packages/ names, without its comments.
QStringList packageList(const QString& name)
{
    // Stays empty when the list cannot be opened. Only whole-line comments are left out: text
    // after a name on the same line would remain part of the entry.
    QStringList packages;
    QFile f(QStringLiteral(SONVEL_SOURCE_DIR "/packages/") + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return packages;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            packages << line;
    }
    return packages;
}

// The package, made once by CPack into a folder of its own from the build
// tree's configuration.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Looks for the tools before anything is made. If several are absent, the last one in this
        // list is the one reported.
        for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "readelf"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                s_missing = QString::fromLatin1(tool);
        // s_dir stays null here, and tear-down's delete accepts that.
        if (!s_missing.isEmpty())
            return;
        s_dir = new TempDir;
        int code = -1;
        s_log = runTool(QStringLiteral("cpack"),
                        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                         QStringLiteral(SONVEL_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), s_dir->path()},
                        &code);
        // Exactly one package must come out. With none, with several or with a failed run, s_deb
        // stays empty and SetUp fails each test with the log of cpack.
        const QStringList debs = QDir(s_dir->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        if (code == 0 && debs.size() == 1)
            s_deb = s_dir->path() + QLatin1Char('/') + debs.first();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Runs before each test and separates two cases: a tool that is not installed skips the test,
    // while a package that could not be made fails it. Either way the test body does not run.
    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << s_missing.toStdString() << " is not installed (packages/build.txt)";
        ASSERT_FALSE(s_deb.isEmpty()) << "cpack made no single .deb: " << s_log.toStdString();
    }

    static TempDir* s_dir;
    static QString s_missing, s_log, s_deb;
};

TempDir* Package::s_dir = nullptr;
QString Package::s_missing;
QString Package::s_log;
QString Package::s_deb;

} // namespace

TEST_F(Package, HoldsTheProgramItsHostAndItsDesktopFilesUnderUsr)
{
    int code = -1;
    const QString listing = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), s_deb}, &code);
    ASSERT_EQ(code, 0) << listing.toStdString();
    QSet<QString> files;
    // Each line reads like "ls -l" output: a leading 'd' marks a directory, which is passed over,
    // and the text after the last space is the path. "-rwxr-xr-x root/root 900 ...
    // ./usr/bin/sonvel" gives "./usr/bin/sonvel".
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('d')))
            files.insert(line.section(QLatin1Char(' '), -1));   // ./usr/...
    QSet<QString> expected = {QStringLiteral("./usr/bin/sonvel"), QStringLiteral("./usr/libexec/sonvel/sonvel-mediahost"),
                              QStringLiteral("./usr/share/applications/sonvel.desktop"),
                              QStringLiteral("./usr/share/metainfo/ua.sonvel.Sonvel.metainfo.xml")};
    for (int size : {16, 32, 48, 64, 72, 96, 128, 256})
        expected.insert(QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/sonvel.png").arg(size));
    // Compares whole sets, four files and eight icons, so an extra file in the package fails just
    // as an absent one does. A new install rule needs its file added above.
    EXPECT_EQ(files, expected) << listing.toStdString();
}

TEST_F(Package, BinariesAreStripped)
{
    TempDir root;
    int code = -1;
    const QString log = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_deb, root.path()}, &code);
    ASSERT_EQ(code, 0) << log.toStdString();
    for (const char* binary : {"/usr/bin/sonvel", "/usr/libexec/sonvel/sonvel-mediahost"}) {
        SCOPED_TRACE(binary);
        // -W keeps each section on one line. The binary names begin with a slash, so they join
        // directly onto the root path.
        const QString sections =
            runTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), root.path() + QLatin1String(binary)}, &code);
        ASSERT_EQ(code, 0) << sections.toStdString();
        // Stripping keeps the dynamic symbols, so finding them shows that the listing is a real
        // one; the two checks for absence below would also pass on empty text.
        EXPECT_TRUE(sections.contains(QStringLiteral(".dynsym")));
        EXPECT_FALSE(sections.contains(QStringLiteral(".debug_info")));
        EXPECT_FALSE(sections.contains(QStringLiteral(".symtab")));
    }
}

TEST_F(Package, DependsOnTheRunTimePackagesAndTheLinkedLibrariesOnly)
{
    int code = -1;
    const QString depends =
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_deb, QStringLiteral("Depends")}, &code).trimmed();
    ASSERT_EQ(code, 0) << depends.toStdString();
    QSet<QString> names;
    // Keeps only the name before the version condition: "libc6 (>= 2.36)" gives "libc6". Of
    // alternatives written "a | b", only the first is kept.
    for (const QString& item : depends.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.insert(item.trimmed().section(QLatin1Char(' '), 0, 0));
    const QStringList runtime = packageList(QStringLiteral("runtime.txt"));
    // Without this, an unreadable or empty list would make the loop below pass with nothing
    // checked.
    ASSERT_FALSE(runtime.isEmpty());
    for (const QString& package : runtime)
        EXPECT_TRUE(names.contains(package)) << package.toStdString() << " missing from: " << depends.toStdString();
    // From dpkg-shlibdeps: the libraries both programs link.
    for (const char* library : {"libc6", "libqt6widgets6", "libgstreamer1.0-0", "libjpeg62-turbo"})
        EXPECT_TRUE(names.contains(QLatin1String(library))) << library << " missing from: " << depends.toStdString();
    // Goes through the names the other way round: whatever the package depends on must be neither
    // a development package nor one listed for building or testing. A package that is needed at
    // run time as well therefore can't stand in those two lists.
    for (const QString& name : names) {
        EXPECT_FALSE(name.endsWith(QLatin1String("-dev"))) << name.toStdString();
        EXPECT_FALSE(packageList(QStringLiteral("build.txt")).contains(name)) << name.toStdString();
        EXPECT_FALSE(packageList(QStringLiteral("test.txt")).contains(name)) << name.toStdString();
    }
}
