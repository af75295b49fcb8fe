// Files the media layer cannot play: each open fails with its own error code,
// leaves no device open, never reaches the network, and the next file plays.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

using namespace media_test;
namespace err = mci::err;
using testing_support::TempDir;

namespace {

using Listener = media_test::LoopbackListener;

// Makes a real file appear under a misleading name inside the test's own folder. If the source is
// absent nothing is copied, and the open then fails as for a missing file, not with kInvalidFile
// as its cases expect.
QByteArray copyAs(const TempDir& dir, const char* from, const char* name)
{
    const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
    QFile::copy(QString::fromLatin1(from), path);
    return QFile::encodeName(path);
}

// Builds one QuickTime atom: a big-endian 32-bit size, a type and the payload. The size counts its
// own 8 header bytes, so a 12-byte payload gives 20, stored as 00 00 00 14. The type must have at
// least four characters, since exactly four bytes are read from it.
QByteArray atom(const char* type, const QByteArray& payload)
{
    QByteArray a;
    const quint32 size = quint32(8 + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        a.append(char((size >> shift) & 0xFF));
    return a + QByteArray(type, 4) + payload;
}

// A QuickTime reference movie: no media of its own, only a pointer elsewhere.
QByteArray referenceMovie(const QByteArray& url)
{
    // The terminating zero belongs to the URL, so the length written below counts it too.
    const QByteArray target = url + '\0';
    // The length is given because the literal starts with zero bytes; without it QByteArray would
    // stop at the first one and be empty.
    QByteArray rdrf("\0\0\0\0url ", 8);
    const quint32 n = quint32(target.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        rdrf.append(char((n >> shift) & 0xFF));
    rdrf += target;
    // Built from the inside out, since each atom's size includes all that it encloses. With a
    // target of n bytes, rdrf takes 20 + n bytes, rmda 28 + n, rmra 36 + n and moov 44 + n.
    return atom("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12))
        + atom("moov", atom("rmra", atom("rmda", atom("rdrf", rdrf))));
}

struct BadFile {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // just letters, digits and underscores.
    const char* label;
    // Run inside the test body, not when the table is built: the path and the URL depend on the
    // folder and listener of that one test.
    std::function<QByteArray(const TempDir&, const Listener&)> make;
    mci::ErrorCode expected;
};

// GoogleTest finds this through the namespace of BadFile, so the two must stay together. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const BadFile& bad, std::ostream* out)
{
    *out << bad.label;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, OpenFailsWithItsErrorAndTheNextFilePlays)
{
    // The folder and the listener are declared before the client, so they are destroyed after it
    // and outlast whatever it still has open.
    TempDir dir;
    Listener listener;
    const BadFile& bad = GetParam();
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);

    // Starts at a value other than zero so that the check below proves the failed open itself
    // reset the id.
    mci::DeviceId id = 77;
    const mci::ErrorCode e = client.open(bad.make(dir, listener), id);
    EXPECT_EQ(e, bad.expected) << bad.label << ": " << mci::MciClient::ErrorText(e).toStdString();
    EXPECT_EQ(id, 0);
    EXPECT_NE(mci::MciClient::ErrorText(e), QStringLiteral("Unknown error code"));
    EXPECT_FALSE(listener.contacted());

    // Nothing stays open in the host: the next device plays normally.
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(testing_support::waitUntil([&] { return recorder.has(id, mci::Notify::Successful); }));
    // Asked again after a whole playback, which gives a delayed connection from the failed open
    // time to show up.
    EXPECT_FALSE(listener.contacted());
}

INSTANTIATE_TEST_SUITE_P(Media, BadFiles, ::testing::Values(
    BadFile{"missing", [](const TempDir& d, const Listener&) { return QFile::encodeName(d.path() + "/nothing.mp3"); },
            err::kFileNotFound},
    BadFile{"text_as_mp3", [](const TempDir&, const Listener&) { return fixturePath("notmedia.mp3"); }, err::kInvalidFile},
    BadFile{"empty_file", [](const TempDir& d, const Listener&) { return QFile::encodeName(d.file("empty.wav")); },
            err::kInvalidFile},
    BadFile{"truncated_avi", [](const TempDir&, const Listener&) { return fixturePath("truncated.avi"); }, err::kCorruptFile},
    BadFile{"truncated_wma", [](const TempDir&, const Listener&) { return fixturePath("truncated.wma"); }, err::kInvalidFile},
    BadFile{"directory", [](const TempDir& d, const Listener&) { return QFile::encodeName(d.dir("music")); },
            err::kIsDirectory},
    BadFile{"bracketed_entry", [](const TempDir& d, const Listener&) {
                // The folder exists without brackets while the path asked for has them. The name
                // must be taken literally and not found, rather than be resolved to the folder and
                // give kIsDirectory.
                d.dir("music");
                return QFile::encodeName(d.path() + "/[music]");
            }, err::kFileNotFound},
    BadFile{"empty_name", [](const TempDir&, const Listener&) { return QByteArray(); }, err::kNoFileName},
    BadFile{"fifo", [](const TempDir& d, const Listener&) {
                // A pipe with no writer blocks a plain open for reading, so this case also shows
                // that the refusal comes as kInvalidFile and not as a timeout.
                const QByteArray path = QFile::encodeName(d.path() + "/pipe.mp3");
                ::mkfifo(path.constData(), 0600);
                return path;
            }, err::kInvalidFile},
    BadFile{"playlist", [](const TempDir& d, const Listener& l) {
                // The only entry points at the listener, so following the playlist would count as
                // contact and fail the test.
                return QFile::encodeName(d.file("list.m3u", l.url("/song.mp3") + "\n"));
            }, err::kInvalidFile},
    BadFile{"uri_list_named_mp3", [](const TempDir& d, const Listener& l) {
                return QFile::encodeName(d.file("list.mp3", "# a list\r\n" + l.url("/song.mp3") + "\r\n"));
            }, err::kInvalidFile},
    BadFile{"reference_movie", [](const TempDir& d, const Listener& l) {
                return QFile::encodeName(d.file("ref.mov", referenceMovie(l.url("/elsewhere.mov"))));
            }, err::kRedirect},
    // Pictures have decoders and would show as a still video; programs and
    // archives have no decoder at all. Neither is media, nor a codec missing.
    BadFile{"jpeg_named_wav", [](const TempDir& d, const Listener&) {
                return copyAs(d, SONVEL_SOURCE_DIR "/resources/about.jpg", "picture.wav");
            }, err::kInvalidFile},
    BadFile{"jpeg_named_mpg", [](const TempDir& d, const Listener&) {
                return copyAs(d, SONVEL_SOURCE_DIR "/resources/background.jpg", "picture.mpg");
            }, err::kInvalidFile},
    BadFile{"png_named_mp3", [](const TempDir& d, const Listener&) {
                QImage picture(10, 10, QImage::Format_RGB32);
                picture.fill(Qt::red);
                const QString path = d.path() + "/picture.mp3";
                // The format is named because the suffix, mp3, would not tell QImage what to
                // write.
                picture.save(path, "PNG");
                return QFile::encodeName(path);
            }, err::kInvalidFile},
    BadFile{"program_named_mp3", [](const TempDir& d, const Listener&) {
                return copyAs(d, "/bin/ls", "program.mp3");
            }, err::kInvalidFile},
    BadFile{"gzip_named_wav", [](const TempDir& d, const Listener&) {
                // A gzip member: its magic, deflate, no name, and one stored block.
                return QFile::encodeName(d.file("packed.wav", QByteArray("\x1f\x8b\x08\x00\0\0\0\0\0\x03"
                                                                         "\x01\x05\x00\xfa\xffhello"
                                                                         "\x86\xa6\x10\x36\x05\0\0\0", 28)));
            }, err::kInvalidFile},
    BadFile{"random_bytes_named_mid", [](const TempDir& d, const Listener&) {
                // The noise is computed, so it is the same on every run. It begins 00 EF DE. The
                // low byte of i * 7919 alone would repeat every 256 bytes; the shifted index
                // breaks that, so byte 256 is 20 where byte 0 is 00.
                QByteArray noise(4096, '\0');
                for (int i = 0; i < noise.size(); ++i)
                    noise[i] = char((i * 7919) ^ (i >> 3));
                return QFile::encodeName(d.file("noise.mid", noise));
            }, err::kInvalidFile}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MidiSoundFont, OpenOfMidiFailsClearlyWithoutASoundFont)
{
    TempDir empty;
    mci::HostOptions options = headlessOptions();
    // An empty folder stands in for a system with no soundfont, whatever is installed on the
    // machine.
    options.soundFontDir = empty.path();
    mci::MciClient client(options);
    mci::DeviceId id = 0;
    const mci::ErrorCode e = client.open(fixturePath("tune.mid"), id);
    EXPECT_EQ(e, err::kNoSoundFont);
    // ErrorText gets nothing but the code, so the message names the usual folder even though this
    // client was pointed at another.
    EXPECT_EQ(mci::MciClient::ErrorText(e),
              QStringLiteral("There is no soundfont for MIDI playback installed (looked in /usr/share/sounds/sf2)."));
    // Other kinds still play.
    EXPECT_EQ(client.open(fixturePath("tone.mp3"), id), 0u);
}

TEST(MidiSoundFont, AnySoundFontInTheFolderIsUsed)
{
    TempDir dir;
    // The new name shows that the font is found by looking through the folder, not by a fixed file
    // name. The test needs TimGM6mb.sf2 installed; otherwise the folder stays empty and the open
    // below fails.
    QFile::copy(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"), dir.path() + "/other-name.sf2");
    mci::HostOptions options = headlessOptions();
    options.soundFontDir = dir.path();
    mci::MciClient client(options);
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tune.mid"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(testing_support::waitUntil([&] { return recorder.has(id, mci::Notify::Successful); }));
}

struct TextCase {
    mci::ErrorCode code;
    const char* text;
};

TEST(ErrorTexts, EveryCodeHasItsTextAndOthersAreUnknown)
{
    // The unknown entries must stay clear of the codes that opens hand out for missing codecs,
    // because those do have a text, as the MissingCodec test shows.
    const TextCase cases[] = {
        {err::kFileNotFound, "The specified file was not found. Make sure the path and filename are correct."},
        {err::kInvalidFile, "The specified file cannot be played on the specified MCI device. The file may be corrupt, "
                            "not in the correct format, or no file handler available for this format."},
        {err::kHostTimeout, "The media host did not respond in time."},
        {err::kNoSoundFont, "There is no soundfont for MIDI playback installed (looked in /usr/share/sounds/sf2)."},
        {err::kInvalidDeviceId, "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
        {1, "Unknown error code"},
        {err::kMissingCodec, "Unknown error code"},
        {err::kMissingCodecBase + 4000, "Unknown error code"},
        {0xFFFFFFFFu, "Unknown error code"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(mci::MciClient::ErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // These texts may be reworded freely: each must only exist and end with a full stop.
    for (mci::ErrorCode code : {err::kInternal, err::kFileRead, err::kHostDied, err::kHostStart, err::kDeviceLost,
                                err::kPrerollTimeout, err::kCorruptFile, err::kAccessDenied, err::kIsDirectory,
                                err::kNoFileName, err::kRedirect, err::kPlaybackFailed}) {
        const QString text = mci::MciClient::ErrorText(code);
        EXPECT_NE(text, QStringLiteral("Unknown error code")) << code;
        EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << code;
    }
}

TEST(ErrorTexts, AMissingHostIsAnErrorNotACrash)
{
    mci::HostOptions options = headlessOptions();
    options.hostPath = QStringLiteral("/nonexistent/sonvel-mediahost");
    mci::MciClient client(options);
    mci::DeviceId id = 0;
    // Constructing the client with a bad path goes through quietly; the failure is reported by the
    // open.
    EXPECT_EQ(client.open(fixturePath("tone.wav"), id), err::kHostStart);
    EXPECT_EQ(client.hostPid(), -1);
}

} // namespace

namespace {

TEST(MissingCodec, TheOpenNamesTheMissingPlugin)
{
    mci::MciClient client(headlessOptions());
    mci::DeviceId id = 0;
    const mci::ErrorCode e = client.open(fixturePath("nocodec.avi"), id);
    // The code is not one constant but lies in a half-open range, base included and limit
    // excluded. ErrorText is static, so the plugin's name has to be recoverable from the code
    // alone, without the client.
    EXPECT_GE(e, err::kMissingCodecBase);
    EXPECT_LT(e, err::kMissingCodecLimit);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(mci::MciClient::ErrorText(e),
              QStringLiteral("The codec for this file is missing: video/x-avi-unknown decoder."));
    // The same plugin gives the same code again.
    EXPECT_EQ(client.open(fixturePath("nocodec.avi"), id), e);
}

} // namespace
