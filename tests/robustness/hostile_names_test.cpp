// Hostile names and trees through the main window: names that are long, not
// UTF-8, full of shell and wildcard characters or shaped like addresses, link
// loops, files and folders an ordinary user may not read, a folder removed
// while shown, and a folder of 100,000 entries. Each lists, plays through the
// real media host (headless sinks) or reaches the error report with its text,
// and the window goes on working.
#include "forms/unit1.h"
#include "ui_unit1.h"

#include "platform/filesystem/WorkingDirectory.h"
#include "protocol/MciErrors.h"
#include "robustness/RobustnessSupport.h"
#include "support/FsTestSupport.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Set in the copy of this program that runs as an ordinary user: the tree
// the unreadable-entries case works in.
constexpr const char* kTreeVariable = "SONVEL_HOSTILE_TREE";

QByteArray toneBytes()
{
    QFile f(fixture(QStringLiteral("tone.wav")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `contents` under a name given as bytes; true on success.
bool writeBytes(const QByteArray& path, const QByteArray& contents, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    ::close(fd);
    return ok;
}

QString reported(QString message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    return message;
}

std::string printable(const QByteArray& bytes)
{
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

class HostileNames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mci::MciClient::setInstance(std::make_unique<mci::MciClient>(media_test::headlessOptions()));
    }

    void SetUp() override
    {
        m_start = fs::currentDirectory();
        root = bytesOf(dir.path());
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        fs::setCurrentDirectory(m_start);
    }

    Ui::TForm1& ui() { return form->ui(); }
    TFileListBox& files() { return *ui().FileListBox1; }
    TDirectoryListBox& dirs() { return *ui().DirectoryListBox1; }
    TMediaPlayer& player() { return *ui().MediaPlayer1; }

    // Takes the browser to `directory` as opening it in the directory list does.
    void browse(const QByteArray& directory)
    {
        const auto boxes = collectBoxes([&] { guard::run([&] { dirs().setDirectory(directory); }); });
        ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        ASSERT_EQ(files().Directory(), directory);
    }
    // The row shown for a name (lossy where it is not UTF-8; the names here
    // stay apart all the same). That its bytes are kept is what playing it
    // proves.
    int fileRow(const QByteArray& bytes)
    {
        const QString text = QString::fromUtf8(bytes);
        for (int i = 0; i < files().Count(); ++i)
            if (files().Items(i) == text)
                return i;
        return -1;
    }
    int dirRow(const QByteArray& path)
    {
        for (int i = 0; i < dirs().Count(); ++i)
            if (dirs().rowPath(i) == path)
                return i;
        return -1;
    }
    // Clicks the file row whose bytes are `bytes`, as the user does.
    std::vector<ShownBox> select(const QByteArray& bytes)
    {
        const int row = fileRow(bytes);
        EXPECT_GE(row, 0) << printable(bytes);
        if (row < 0)
            return {};
        files().scrollTo(files().model()->index(row, 0));
        const QRect r = files().visualRect(files().model()->index(row, 0));
        return collectBoxes([&] { QTest::mouseClick(files().viewport(), Qt::LeftButton, {}, r.center()); });
    }
    std::vector<ShownBox> openDirRow(const QByteArray& path)
    {
        const int row = dirRow(path);
        EXPECT_GE(row, 0) << printable(path);
        dirs().setItemIndex(row);
        return collectBoxes([&] { QTest::keyClick(&dirs(), Qt::Key_Return); });
    }
    // The selected file opened and plays.
    void expectPlaying(const QByteArray& path)
    {
        EXPECT_EQ(player().FileName(), path);
        EXPECT_TRUE(player().isOpen()) << "error " << player().Error();
        EXPECT_TRUE(waitUntil([&] { return player().Mode() == mci::Mode::Playing || player().Position() > 0; }));
        EXPECT_NEAR(double(player().Length()), 1497.0, 20.0);   // the tone's 1.497 s
    }
    // The selected file was refused: one box with the media layer's text.
    void expectRefused(const std::vector<ShownBox>& boxes)
    {
        EXPECT_FALSE(player().isOpen());
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_NE(player().Error(), 0u);
        EXPECT_EQ(boxes[0].text.toStdString(), reported(mci::MciClient::ErrorText(player().Error())).toStdString());
    }

    TempDir dir;
    QByteArray root;
    std::unique_ptr<TForm1> form;

private:
    QByteArray m_start;
};

TEST_F(HostileNames, EveryNameListsShowsAndPlaysItsOwnBytes)
{
    const QByteArray names[] = {
        QByteArray(251, 'n') + ".wav",   // 255 bytes, the longest a name can be
        "caf\xe9.wav",                   // Latin-1
        "\xff\xfe\x80.wav",
        "\xd0\x9f\xd1\x96\xd1\x81\xd0\xbd\xd1\x8f.WAV",
        "line\nbreak.wav",
        "tab\there.wav",
        "quote\"double.wav",
        "quote'single.wav",
        "star*.wav",
        "what?.wav",
        "[bracket].wav",
        "#hash.wav",
        "100%.wav",
        "%s%n%x.wav",
        "-leading.wav",
        "--help.wav",
        "a;b.wav",   // the mask's separator
        "back\\slash.wav",
        "$(touch shell-ran).wav",
        "`touch shell-ran`.wav",
        "x; touch shell-ran; .wav",
        "~tilde.wav",
        " leading space.wav",
        "file:.wav",
    };
    const QByteArray tone = toneBytes();
    ASSERT_FALSE(tone.isEmpty());
    for (const QByteArray& n : names)
        ASSERT_TRUE(writeBytes(root + '/' + n, tone)) << printable(n);
    browse(root);
    ASSERT_EQ(files().Count(), int(std::size(names)));

    for (const QByteArray& n : names) {
        SCOPED_TRACE(printable(n));
        const auto boxes = select(n);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
        expectPlaying(root + '/' + n);
        EXPECT_EQ(ui().Edit1->text(), files().Items(fileRow(n)));
        EXPECT_FALSE(ui().Edit1->text().isEmpty());
    }
    // Nothing was ever handed to a shell.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/shell-ran")));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/shell-ran")));
}

TEST_F(HostileNames, AFileUnderFoldersShapedLikeAnAddressIsAFile)
{
    // "http:" + "//127.0.0.1:<port>/a.mp3" as path components: a listener on
    // that port tells whether anything took the path for an address.
    robustness::Listener listener;
    const QByteArray host = "127.0.0.1:" + QByteArray::number(listener.port());
    const QByteArray folder = root + "/http:/" + host;
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    ASSERT_TRUE(writeBytes(folder + "/a.mp3", toneBytes()));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/rtsp:")));
    ASSERT_TRUE(writeBytes(root + "/rtsp:/" + "a.wav", toneBytes()));

    browse(folder);
    EXPECT_TRUE(select("a.mp3").empty());
    expectPlaying(root + "/http:/" + host + "/a.mp3");
    browse(root + "/rtsp:");
    EXPECT_TRUE(select("a.wav").empty());
    expectPlaying(root + "/rtsp:/a.wav");
    EXPECT_FALSE(listener.contacted());
    // The label shows the folders as folders.
    EXPECT_TRUE(ui().Label1->text().endsWith(QStringLiteral("rtsp:"))) << ui().Label1->text().toStdString();
}

TEST_F(HostileNames, LinkLoopsListAndReportAndAFolderLoopStaysPut)
{
    ASSERT_EQ(symlink("self.wav", (root + "/self.wav").constData()), 0);
    ASSERT_EQ(symlink("pong.wav", (root + "/ping.wav").constData()), 0);
    ASSERT_EQ(symlink("ping.wav", (root + "/pong.wav").constData()), 0);
    ASSERT_EQ(symlink(".", (root + "/again").constData()), 0);
    ASSERT_TRUE(writeBytes(root + "/tone.wav", toneBytes()));
    browse(root);

    for (const QByteArray& n : {QByteArray("self.wav"), QByteArray("ping.wav"), QByteArray("pong.wav")}) {
        SCOPED_TRACE(n.toStdString());
        expectRefused(select(n));
    }
    EXPECT_TRUE(select("tone.wav").empty());
    expectPlaying(root + "/tone.wav");

    // "again" leads back to the same folder however often it is opened: the
    // path the system reports does not grow.
    for (int i = 0; i < 20; ++i) {
        const auto boxes = openDirRow(root + "/again");
        ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        ASSERT_EQ(dirs().Directory(), root);
    }
    EXPECT_EQ(files().Directory(), root);
    EXPECT_EQ(fs::currentDirectory(), root);
    EXPECT_GE(fileRow("tone.wav"), 0);
}

TEST_F(HostileNames, TheShownFolderRemovedThenPlayedAndOpened)
{
    const QByteArray shown = root + "/shown";
    ASSERT_EQ(mkdir(shown.constData(), 0755), 0);
    ASSERT_TRUE(writeBytes(shown + "/tone.wav", toneBytes()));
    ASSERT_TRUE(writeBytes(root + "/outer.wav", toneBytes()));
    browse(shown);
    ASSERT_EQ(files().Count(), 1);
    ASSERT_TRUE(QDir(QFile::decodeName(shown)).removeRecursively());

    // The row still shows; playing it reports that the file is gone.
    expectRefused(select("tone.wav"));
    EXPECT_EQ(player().Error(), mci::err::kFileNotFound);
    // Opening the folder that has gone: the current row does nothing, and
    // another file type lists nothing new but reports the failure.
    EXPECT_TRUE(openDirRow(shown).empty());
    EXPECT_EQ(dirs().Directory(), shown);
    TFilterComboBox& filter = *ui().FilterComboBox1;
    filter.setFocus();
    const auto boxes = collectBoxes([&] { QTest::keyClick(&filter, Qt::Key_Down); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found.");
    EXPECT_EQ(files().Count(), 1);

    // Its parent opens, lists and plays.
    EXPECT_TRUE(openDirRow(root).empty());
    EXPECT_EQ(dirs().Directory(), root);
    EXPECT_EQ(fs::currentDirectory(), root);
    ui().FilterComboBox1->setFocus();
    collectBoxes([&] { QTest::keyClick(&filter, Qt::Key_Up); });   // back to all types
    EXPECT_TRUE(select("outer.wav").empty());
    expectPlaying(root + "/outer.wav");
}

TEST_F(HostileNames, AHundredThousandEntriesListInOrderAndTheLastPlays)
{
    // 98,000 files, half of them matching, and 2,000 folders.
    constexpr int kFiles = 98000, kFolders = 2000;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/t%05d.%s", i, i % 2 ? "txt" : "mp3");
        ASSERT_TRUE(writeBytes(root + name, {})) << name;
    }
    for (int i = 0; i < kFolders; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%04d", i);
        ASSERT_EQ(mkdir((root + name).constData(), 0755), 0);
    }
    ASSERT_TRUE(writeBytes(root + "/zz last.wav", toneBytes()));
    browse(root);

    ASSERT_EQ(files().Count(), kFiles / 2 + 1);
    EXPECT_EQ(files().Items(0), QStringLiteral("t00000.mp3"));
    EXPECT_EQ(files().Items(kFiles / 2 - 1), QStringLiteral("t97998.mp3"));
    for (int i = 1; i < files().Count(); i += 997)
        EXPECT_LT(files().Items(i - 1).compare(files().Items(i), Qt::CaseInsensitive), 0) << i;
    // The folders are rows of the directory list below the path's levels.
    EXPECT_GE(dirRow(root + "/F0000"), 0);
    EXPECT_EQ(dirRow(root + "/F1999"), dirs().Count() - 1);

    // The last row is reached by type-ahead and plays.
    files().setFocus();
    const auto boxes = collectBoxes([&] { QTest::keyClick(&files(), 'z'); });
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
    EXPECT_EQ(files().ItemIndex(), files().Count() - 1);
    expectPlaying(root + "/zz last.wav");
    EXPECT_EQ(ui().Edit1->text(), QStringLiteral("zz last.wav"));
}

// Root reads whatever the permission bits say, so this case runs again in a
// copy of this program that has become the user "nobody"; there the bits
// bite for the test and for the media host it starts alike.
TEST_F(HostileNames, WhatAnOrdinaryUserMayNotReadIsReportedAndTheRestPlays)
{
    const char* tree = std::getenv(kTreeVariable);
    if (!tree) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to become another user";
        }
        // The tree: readable by all, but for the entries under test.
        ASSERT_EQ(chmod(root.constData(), 0755), 0);
        ASSERT_TRUE(writeBytes(root + "/fine.wav", toneBytes()));
        ASSERT_TRUE(writeBytes(root + "/locked.wav", toneBytes(), 0));
        ASSERT_EQ(mkdir((root + "/closed").constData(), 0), 0);
        ASSERT_EQ(mkdir((root + "/listed").constData(), 0444), 0);   // read, not entered
        ASSERT_EQ(mkdir((root + "/home").constData(), 0755), 0);
        ASSERT_EQ(chown((root + "/home").constData(), nobody->pw_uid, nobody->pw_gid), 0);

        // Everything the child needs is made before the fork: after it, only
        // system calls.
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray filter = "--gtest_filter=HostileNames.WhatAnOrdinaryUserMayNotReadIsReportedAndTheRestPlays";
        std::vector<QByteArray> environment;
        for (char** e = environ; *e; ++e) {
            const QByteArray entry(*e);
            if (!entry.startsWith("HOME=") && !entry.startsWith("XDG_RUNTIME_DIR=")
                && !entry.startsWith(QByteArray(kTreeVariable) + '='))
                environment.push_back(entry);
        }
        environment.push_back(QByteArray(kTreeVariable) + '=' + root);
        environment.push_back("HOME=" + root + "/home");
        std::vector<char*> envp;
        for (QByteArray& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(self.constData()), const_cast<char*>(filter.constData()), nullptr};
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;

        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(3);
            execve(argv[0], argv, envp.data());
            _exit(4);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        const bool ended = waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 200s);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        ASSERT_TRUE(ended) << "the copy as nobody did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy as nobody failed; its output is above";
        return;
    }

    // As nobody: the denial is real.
    ASSERT_NE(geteuid(), 0u);
    const QByteArray here(tree);
    ASSERT_LT(::open((here + "/locked.wav").constData(), O_RDONLY | O_CLOEXEC), 0);
    ASSERT_EQ(errno, EACCES);

    browse(here);
    ASSERT_GE(fileRow("locked.wav"), 0);
    expectRefused(select("locked.wav"));
    EXPECT_EQ(player().Error(), mci::err::kAccessDenied);
    EXPECT_TRUE(select("fine.wav").empty());
    expectPlaying(here + "/fine.wav");

    for (const char* name : {"/closed", "/listed"}) {
        SCOPED_TRACE(name);
        const auto boxes = openDirRow(here + name);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "File access denied.");
        EXPECT_EQ(dirs().Directory(), here);
        EXPECT_EQ(fs::currentDirectory(), here);
    }
    // Playback went on through all of it.
    EXPECT_EQ(player().FileName(), here + "/fine.wav");
}

} // namespace
