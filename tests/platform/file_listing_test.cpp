// Directory search, file-list rows, subdirectories and the error texts.
#include "platform/Exceptions.h"
#include "platform/filesystem/DirectorySearch.h"
#include "platform/filesystem/FileListing.h"
#include "platform/filesystem/IoError.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Checks masked directory listings against real files, folders, links and a pipe, made in a
// temporary directory that belongs to each fixture test. A mask is cut at its semicolons, names
// are matched against the pieces by attribute and without regard to case, and the rows come back
// sorted with folders in brackets. Plain names are compared by row text, odd ones by their bytes,
// because the text may be lossy. Failures are read as EInOutError messages. The working directory
// belongs to the whole process, so the test that changes it puts it back.
const QString kMask = QStringLiteral("*.mp3;*.mid;*.wav;*.avi;*.mpg;*.wma;");
// Tests clear single bits from this value to leave out one kind of entry, such as folders or
// hidden files.
constexpr int kAll = fs::faAnyFile;

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
QStringList texts(const std::vector<fs::FileRow>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.text;
    return out;
}

// Only EInOutError is caught; an exception of another type goes on to the test framework and fails
// the test. The text for no error matches no expected message, so a call that wrongly succeeds is
// noticed too.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EInOutError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// A mask with n semicolons gives n + 1 pieces, so ";;" gives three empty ones. Spaces around a
// piece belong to it and are not trimmed.
TEST(MaskPieces, SplitAtEverySemicolonKeepingEmptyPieces)
{
    const struct {
        QString mask;
        std::vector<QByteArray> pieces;
    } cases[] = {
        {"*.mp3", {"*.mp3"}},
        {"*.mp3;", {"*.mp3", ""}},
        {"*.mp3;*.wav", {"*.mp3", "*.wav"}},
        {";;", {"", "", ""}},
        {" *.a ;b", {" *.a ", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::maskPieces(c.mask), c.pieces) << c.mask.toStdString();
}

// The path is handed out as bytes because tests append names to it that are not valid UTF-8 and
// would not survive a QString.
class Listing : public ::testing::Test {
protected:
    TempDir dir;
    QByteArray path() const { return bytesOf(dir.path()); }
};

// Seven of the ten files match: "mp3" lacks the dot, and the two .txt names end wrongly. The rows
// are sorted as one list, not piece by piece, so A.wav precedes b.MP3 although *.mp3 comes first
// in the mask.
TEST_F(Listing, MatchesEachPieceIgnoringCaseAndSortsWithoutRegardToCase)
{
    for (const char* name : {"b.MP3", "A.wav", "c.mid", "d.avi", "e.mpg", "f.wma", "notes.txt", "g.mp3.txt",
                             "mp3", "Z.Mp3"})
        dir.file(QString::fromLatin1(name));
    EXPECT_EQ(texts(fs::readFileRows(path(), kMask, kAll, true)),
              QStringList({"A.wav", "b.MP3", "c.mid", "d.avi", "e.mpg", "f.wma", "Z.Mp3"}));
}

// One order for all names, whatever their letters: by their case-folded
// characters' codes (a < z < á < я < ґ), and names equal but for case by
// their bytes.
TEST_F(Listing, NamesInAndBeyondAsciiSortTogetherWithoutRegardToCase)
{
    const QStringList sorted = {QStringLiteral("A.mp3"),     QStringLiteral("B.mp3"),    QStringLiteral("b.mp3"),
                                QStringLiteral("Zeta.mp3"),  QStringLiteral("Ábc.mp3"),  QStringLiteral("яблуко.mp3"),
                                QStringLiteral("ґава.mp3"),  QStringLiteral("Ґанок.mp3")};
    // Created in reverse, so that a listing left in order of creation would not pass.
    for (qsizetype i = sorted.size(); i-- > 0;)
        dir.file(sorted[i]);
    EXPECT_EQ(texts(fs::readFileRows(path(), kMask, kAll, true)), sorted);
}

TEST_F(Listing, FoldersAreBracketedOnlyWhenTheirNameMatches)
{
    dir.dir(QStringLiteral("Album.mp3"));
    dir.dir(QStringLiteral("Rock"));
    dir.file(QStringLiteral("a.mp3"));
    dir.file(QStringLiteral("[x].mp3"));
    // The order follows the shown text, bracket included. By bare name [x].mp3 would come before
    // Album.mp3, since [ sorts before a; as rows, "[a" comes before "[x".
    EXPECT_EQ(texts(fs::readFileRows(path(), kMask, kAll, true)), QStringList({"[Album.mp3]", "[x].mp3", "a.mp3"}));
    // Without the directory bit the search leaves folders out.
    EXPECT_EQ(texts(fs::readFileRows(path(), kMask, kAll & ~fs::faDirectory, true)),
              QStringList({"[x].mp3", "a.mp3"}));
}

TEST_F(Listing, TrailingSemicolonAddsNothingAndDotEntriesNeverList)
{
    dir.file(QStringLiteral("a.mp3"));
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*.mp3;"), kAll, true)), QStringList({"a.mp3"}));
    // A lone semicolon gives two empty pieces, and an empty piece matches no name.
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral(";"), kAll, true)), QStringList());
    // The star would also match the directory's own "." and ".." entries, so they have to be
    // dropped apart from the mask.
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*"), kAll, true)), QStringList({"a.mp3"}));
}

// Unlike in a shell, a star matches a leading dot. Hidden files are kept out by the attribute bit,
// not by the pattern.
TEST_F(Listing, HiddenFilesMatchStarAndListOnlyWhenAskedFor)
{
    dir.file(QStringLiteral(".hidden.mp3"));
    dir.file(QStringLiteral("shown.mp3"));
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*.mp3"), kAll, true)),
              QStringList({".hidden.mp3", "shown.mp3"}));
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*.mp3"), kAll & ~fs::faHidden, true)),
              QStringList({"shown.mp3"}));
}

TEST_F(Listing, WithoutNormalOnlyEntriesCarryingAnAskedAttributeList)
{
    dir.file(QStringLiteral("plain.mp3"));
    const QString ro = dir.file(QStringLiteral("readonly.mp3"));
    // Taking away the owner's write permission is what makes the file count as read-only.
    QFile::setPermissions(ro, QFile::ReadOwner);
    dir.file(QStringLiteral(".hidden.mp3"));
    dir.dir(QStringLiteral("dir.mp3"));
    // A named pipe is neither a regular file nor a folder, and it needs no privileges to create;
    // it stands for the faSysFile case.
    ASSERT_EQ(mkfifo(bytesOf(dir.path() + "/pipe.mp3").constData(), 0644), 0);
    // With the last argument false, an entry needs at least one of the asked bits. One file can
    // answer to several: readonly.mp3 lists under faReadOnly and under faArchive. The hidden file
    // is missing under faArchive alone and appears once faHidden is added.
    const struct {
        int attributes;
        QStringList rows;
    } cases[] = {
        {fs::faReadOnly, {"readonly.mp3"}},
        {fs::faHidden, {".hidden.mp3"}},
        {fs::faDirectory, {"[dir.mp3]"}},
        {fs::faSysFile, {"pipe.mp3"}},
        {fs::faArchive, {"plain.mp3", "readonly.mp3"}},
        {fs::faArchive | fs::faHidden, {".hidden.mp3", "plain.mp3", "readonly.mp3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*.mp3"), c.attributes, false)), c.rows)
            << c.attributes;
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*.mp3"), kAll, true)),
              QStringList({".hidden.mp3", "[dir.mp3]", "pipe.mp3", "plain.mp3", "readonly.mp3"}));
}

TEST_F(Listing, HostileNamesListAndKeepTheirBytes)
{
    const QByteArray names[] = {
        "caf\xe9.mp3",            // Latin-1, not UTF-8
        "\xff\xfe.mp3",
        "line\nbreak.mp3",
        "star*.mp3",
        "what?.mp3",
        "[bracket.mp3",
        "#hash.mp3",
        "100%.mp3",
        "-leading.mp3",
        "with space.mp3",
        QByteArray(251, 'x') + ".mp3",   // 255 bytes, the longest name
    };
    for (const QByteArray& n : names)
        ASSERT_TRUE(touchBytes(path(), n)) << n.toStdString();
    // Neither link can be followed: one points to itself, the other to nothing. Both must still
    // list, which is why the row count is two above the number of names.
    ASSERT_EQ(symlink("loop.mp3", bytesOf(dir.path() + "/loop.mp3").constData()), 0);
    ASSERT_EQ(symlink("nowhere", bytesOf(dir.path() + "/dangling.mp3").constData()), 0);
    const std::vector<fs::FileRow> rows = fs::readFileRows(path(), QStringLiteral("*.mp3"), kAll, true);
    ASSERT_EQ(rows.size(), std::size(names) + 2);
    std::vector<QByteArray> bytes;
    for (const auto& r : rows)
        bytes.push_back(r.bytes);
    for (const QByteArray& n : names) {
        EXPECT_NE(std::find(bytes.begin(), bytes.end(), n), bytes.end()) << n.toStdString();
        // Each row's bytes name the file on disk.
        EXPECT_EQ(access((path() + '/' + n).constData(), F_OK), 0);
    }
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), "loop.mp3"), bytes.end());
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), "dangling.mp3"), bytes.end());
    // Shown lossy, never empty.
    for (const auto& r : rows)
        EXPECT_FALSE(r.text.isEmpty());
}

// The system's fnmatch serves as the reference for every pair of name and pattern, including
// bracket sets and bytes that are not UTF-8.
TEST_F(Listing, MatchingAgreesWithFnmatchIgnoringCase)
{
    const QByteArray names[] = {
        "a.mp3", "A.MP3", "a.Mp3", "mp3", ".mp3", "x.mp3 ", "x.mp33", "x.mp", "\xd0\x9f\xd1\x96\xd1\x81\xd0\xbd\xd1\x8f.MP3",
        "\xd0\x9f.mp\xd0\x97", "\xff.mp3", "\xff\xfe", "a.wav.mp3", "[a].mid", "a?.mid", "long.name.with.dots.wma",
        "\xc3\x89T\xc3\x89.WAV", "x.\xc3\xa9", "x.\xc3\x89",
    };
    const QByteArray patterns[] = {"*.mp3", "*.MID", "*", "*.*", "a*", "*.?av", "*[3]", "*.\xc3\xa9", "*mp3 "};
    for (const QByteArray& n : names)
        ASSERT_TRUE(touchBytes(path(), n)) << n.toStdString();
    for (const QByteArray& p : patterns) {
        std::vector<QByteArray> found;
        // The name comes as a pointer with a length, so both are used to build an own copy that
        // outlasts the callback.
        fs::searchDirectory(path(), {p}, kAll, false,
                            [&](const fs::SearchEntry& e) { found.emplace_back(e.name, qsizetype(e.length)); });
        for (const QByteArray& n : names) {
            // Without FNM_PERIOD a star also takes a leading dot, as the search does. FNM_CASEFOLD
            // folds letters by the process's locale, so the expected result for names such as É
            // and é depends on it.
            const bool expected = fnmatch(p.constData(), n.constData(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
            const bool listed = std::find(found.begin(), found.end(), n) != found.end();
            EXPECT_EQ(listed, expected) << p.toStdString() << " / " << n.toStdString();
        }
    }
}

// The type is taken from the link's target, while the mask is applied to the link's own name;
// "real" itself does not match.
TEST_F(Listing, LinkToAFolderIsAFolder)
{
    dir.dir(QStringLiteral("real"));
    ASSERT_EQ(symlink("real", bytesOf(dir.path() + "/linked.mp3").constData()), 0);
    EXPECT_EQ(texts(fs::readFileRows(path(), QStringLiteral("*.mp3"), kAll, true)), QStringList({"[linked.mp3]"}));
}

TEST_F(Listing, SubdirectoriesLeaveOutHiddenAndFilesAndSortWithoutRegardToCase)
{
    for (const char* d : {"zeta", "Alpha", "beta", ".git", "Music", "music"})
        dir.dir(QString::fromLatin1(d));
    dir.file(QStringLiteral("file"));
    ASSERT_EQ(symlink("zeta", bytesOf(dir.path() + "/link-to-zeta").constData()), 0);
    // This link leads only to itself and never reaches a folder, so it is left out, while
    // link-to-zeta is listed under its own name.
    ASSERT_EQ(symlink("self", bytesOf(dir.path() + "/self").constData()), 0);
    const std::vector<QByteArray> names = fs::listSubdirectories(path());
    // Folders whose names differ only in case are two folders, both listed,
    // in the order of their bytes.
    EXPECT_EQ(names, std::vector<QByteArray>({"Alpha", "beta", "link-to-zeta", "Music", "music", "zeta"}));
}

// Neither byte is valid UTF-8 alone, so decoding would turn both into the same replacement
// character. Only the raw bytes can order them, and they are created in the opposite order.
TEST_F(Listing, NonUtf8FoldersAreListedInTheOrderOfTheirBytes)
{
    ASSERT_EQ(mkdir((path() + "/\xe9").constData(), 0755), 0);
    ASSERT_EQ(mkdir((path() + "/\xe8").constData(), 0755), 0);
    EXPECT_EQ(fs::listSubdirectories(path()), std::vector<QByteArray>({"\xe8", "\xe9"}));
}

TEST(IoErrors, CodesAndTexts)
{
    // Each errno goes through both steps, first to a code and then to a text. Several causes may
    // share one text, and a code without words of its own is shown as its number.
    const struct {
        int err;
        const char* text;
    } cases[] = {
        {ENOENT, "File not found"},       {ENOTDIR, "Invalid filename"},   {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"},  {ENFILE, "Too many open files"}, {EACCES, "File access denied"},
        {EPERM, "File access denied"},    {EIO, "I/O error 21"},           {ENOMEDIUM, "I/O error 21"},
        {ENOTCONN, "I/O error 21"},       {ELOOP, "I/O error 1921"},       {ENOMEM, "I/O error 8"},
        {EXDEV, "I/O error 1018"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::ioErrorMessage(fs::ioErrorCode(c.err)), QString::fromLatin1(c.text)) << c.err;
    EXPECT_EQ(fs::ioErrorMessage(100), "Read beyond end of file");
    EXPECT_EQ(fs::ioErrorMessage(101), "Disk full");
    EXPECT_EQ(fs::ioErrorMessage(106), "Invalid numeric input");
}

TEST_F(Listing, FailuresRaiseInOutErrorsByCause)
{
    dir.file(QStringLiteral("plain"));
    ASSERT_EQ(symlink("loop", bytesOf(dir.path() + "/loop").constData()), 0);
    const QString locked = dir.dir(QStringLiteral("locked"));
    // Mode 0 does not stop a user who may override permissions, such as root, so the guard below
    // must be active before the cases run.
    ASSERT_EQ(chmod(bytesOf(locked).constData(), 0), 0);
    WithoutPermissionOverride unprivileged;
    ASSERT_TRUE(unprivileged.active());

    // The last name has 300 bytes, above the usual limit of 255 for one component, so it fails for
    // its length and not for being absent.
    const struct {
        QByteArray directory;
        const char* text;
    } cases[] = {
        {path() + "/gone", "File not found"},
        {path() + "/plain", "Invalid filename"},
        {path() + "/loop", "I/O error 1921"},
        {bytesOf(locked), "File access denied"},
        {path() + '/' + QByteArray(300, 'n'), "Invalid filename"},
    };
    // Listing a directory and changing into it must report the same cause with the same text.
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { fs::readFileRows(c.directory, kMask, kAll, true); }), c.text);
        EXPECT_EQ(messageOf([&] { fs::setCurrentDirectory(c.directory); }), c.text);
    }
    // Gives access back, so that whatever walks the temporary tree afterwards can enter the
    // folder.
    chmod(bytesOf(locked).constData(), 0755);
}

TEST_F(Listing, WorkingDirectoryRoundTripsAndStaysOnFailure)
{
    // Saved first and restored at the end, since later tests in the same process would otherwise
    // start in this test's temporary directory.
    const QByteArray before = fs::currentDirectory();
    fs::setCurrentDirectory(path());
    EXPECT_EQ(fs::currentDirectory(), path());
    EXPECT_THROW(fs::setCurrentDirectory(path() + "/missing"), EInOutError);
    EXPECT_EQ(fs::currentDirectory(), path());
    fs::setCurrentDirectory(before);
    // The root already ends in a slash, so no second one is added. Brackets in a name are kept as
    // ordinary characters.
    EXPECT_EQ(fs::joinPath("/", "a"), "/a");
    EXPECT_EQ(fs::joinPath("/x", "[a]"), "/x/[a]");
}

} // namespace
