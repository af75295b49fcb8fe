#pragma once
// Shared by the robustness tests: a loopback listener that tells whether
// anything connected, damaged copies of the committed fixtures (truncations,
// seeded bit flips, foreign content under each extension, absurd header
// fields), a media host run under strace that records every socket and
// connect it makes, and a runner that plays each input through the real
// player control and the guard so that a refused open lands in the error
// report.
#include "controls/TMediaPlayer.h"
#include "platform/Guard.h"
#include "protocol/MciErrors.h"
#include "support/MediaTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace robustness {

using namespace std::chrono_literals;
using media_test::fixtureBytes;

// The sanitizer build runs every third input of the corpus: its host is
// several times slower, and the decoders it exercises are the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCorpusStride = 3;
#else
constexpr int kCorpusStride = 1;
#endif

using Listener = media_test::LoopbackListener;

inline bool waitUntilContacted(Listener& listener)
{
    return testing_support::waitUntil([&] { return listener.contacted(); }, 5s);
}

// One input of the corpus: its bytes under a file name with the extension it
// pretends to have.
struct Input {
    std::string label;
    QString name;
    QByteArray bytes;
};

inline void put16le(QByteArray& b, qsizetype at, std::uint32_t v)
{
    if (at >= 0 && at + 2 <= b.size())
        for (int i = 0; i < 2; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void put32le(QByteArray& b, qsizetype at, std::uint32_t v)
{
    if (at >= 0 && at + 4 <= b.size())
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void put32be(QByteArray& b, qsizetype at, std::uint32_t v)
{
    if (at >= 0 && at + 4 <= b.size())
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * (3 - i))) & 0xFF);
}

inline QString named(const std::string& label, const char* ext)
{
    return QString::fromStdString(label) + QLatin1Char('.') + QLatin1String(ext);
}

// Cuts at fixed offsets in the headers and at fractions of the file.
inline std::vector<Input> truncations(const std::string& kind, const QByteArray& good, const char* ext)
{
    std::vector<qsizetype> cuts = {1, 3, 4, 8, 12, 16, 24, 44, 100, 300, 1024};
    const qsizetype n = good.size();
    for (int eighths = 1; eighths < 8; ++eighths)
        cuts.push_back(n * eighths / 8);
    cuts.push_back(n - 1);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Input> out;
    for (qsizetype cut : cuts) {
        if (cut <= 0 || cut >= n)
            continue;
        const std::string label = kind + "-cut-" + std::to_string(cut);
        out.push_back({label, named(label, ext), good.left(cut)});
    }
    return out;
}

// Bit flips at seeded random places: some anywhere in the file, some only in
// its first 512 bytes where the headers are, and a few runs of random bytes.
inline std::vector<Input> bitFlips(const std::string& kind, const QByteArray& good, const char* ext,
                                   std::uint32_t seed, int count = 16)
{
    std::mt19937 random(seed);
    std::vector<Input> out;
    for (int i = 0; i < count; ++i) {
        QByteArray b = good;
        const int variant = i % 4;
        const qsizetype span = variant == 1 ? std::min<qsizetype>(512, b.size()) : b.size();
        std::uniform_int_distribution<qsizetype> at(0, span - 1);
        std::string label;
        if (variant == 3) {
            // 32 random bytes in one place.
            const qsizetype start = at(random);
            for (qsizetype k = start; k < std::min(b.size(), start + 32); ++k)
                b[k] = char(random() & 0xFF);
            label = kind + "-smear-" + std::to_string(i);
        } else {
            const int flips = 1 << (i % 7);
            for (int k = 0; k < flips; ++k)
                b[at(random)] ^= char(1 << (random() % 8));
            label = kind + (variant == 1 ? "-headflip-" : "-flip-") + std::to_string(i);
        }
        out.push_back({label, named(label, ext), b});
    }
    return out;
}

// Contents that are no media of the kind the extension names: nothing at
// all, noise, plain text, and texts that point elsewhere (a URI list, play
// lists, a stream address) at a listener that must never be contacted.
inline std::vector<Input> foreignContent(const char* ext, const Listener& listener, std::uint32_t seed)
{
    std::mt19937 random(seed);
    auto noise = [&](int size) {
        QByteArray b(size, '\0');
        for (char& c : b)
            c = char(random() & 0xFF);
        return b;
    };
    const QByteArray url = listener.url("/song.mp3");
    const QByteArray rtsp = "rtsp://127.0.0.1:" + QByteArray::number(listener.port()) + "/stream";
    const std::vector<std::pair<std::string, QByteArray>> contents = {
        {"empty", {}},
        {"noise-64", noise(64)},
        {"noise-64k", noise(65536)},
        {"text", "This is not music. It is only a line of plain text, repeated.\n"
                 "This is not music. It is only a line of plain text, repeated.\n"},
        {"uri-list", "# a list of addresses\r\n" + url + "\r\n"},
        {"m3u", "#EXTM3U\n#EXTINF:1,song\n" + url + "\n"},
        {"pls", "[playlist]\nNumberOfEntries=1\nFile1=" + url + "\n"},
        {"asx", "<asx version=\"3.0\"><entry><ref href=\"" + url + "\"/></entry></asx>\n"},
        {"smil", "<smil><body><audio src=\"" + url + "\"/></body></smil>\n"},
        {"rtsp", rtsp + "\n"},
    };
    std::vector<Input> out;
    for (const auto& [what, bytes] : contents) {
        const std::string label = std::string(ext) + "-" + what;
        out.push_back({label, named(label, ext), bytes});
    }
    return out;
}

// What the corpus runner saw; printed as the suite's figures.
struct Figures {
    int inputs = 0;
    int refused = 0;       // the open failed and the error report showed its text
    int ended = 0;         // opened; playback ended by itself within the bound
    int cutShort = 0;      // opened; still playing at the bound, closed by the test
    int hostHangs = 0;     // the host stopped answering and was killed and restarted
    int hostCrashes = 0;   // the host died and was restarted
    int connections = 0;   // network sockets or connections made by the host
    int boxesWithoutText = 0;
};

// A media host under strace: every socket() and connect() it and its
// threads make goes to a file of its own in `traceDir`. Calls the seccomp
// filter refuses never reach strace; what it sees went through.
inline QString tracedHost(const testing_support::TempDir& dir, const QString& traceDir)
{
    QDir().mkpath(traceDir);
    const QString script = dir.file(QStringLiteral("traced-mediahost"),
        QByteArray("#!/bin/sh\n"
                   "# LeakSanitizer cannot run under a tracer.\n"
                   "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; export ASAN_OPTIONS\n"
                   "exec strace -f -qq --seccomp-bpf -e trace=socket,connect -ff -o '")
            + QFile::encodeName(traceDir) + "/net' '" + QFile::encodeName(testing_support::mediaHostBinary())
            + "' \"$@\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

struct TraceSummary {
    int files = 0;           // traced processes and threads
    int unixSockets = 0;
    int networkSockets = 0;  // sockets of another family that were created
    int networkConnects = 0; // connects to a non-local address that went through or are under way
    std::vector<std::string> offending;
};

inline TraceSummary readTraces(const QString& traceDir)
{
    TraceSummary s;
    const QStringList files = QDir(traceDir).entryList({QStringLiteral("net.*")}, QDir::Files);
    for (const QString& name : files) {
        ++s.files;
        QFile f(traceDir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const bool failed = line.contains(" = -1 ") && !line.contains("EINPROGRESS");
            if (line.startsWith("socket(")) {
                if (line.startsWith("socket(AF_UNIX,"))
                    ++s.unixSockets;
                else if (!failed) {
                    ++s.networkSockets;
                    s.offending.push_back(line.toStdString());
                }
            } else if (line.startsWith("connect(") && !line.contains("sa_family=AF_UNIX")
                       && !line.contains("sa_family=AF_UNSPEC") && !failed) {
                ++s.networkConnects;
                s.offending.push_back(line.toStdString());
            }
        }
    }
    return s;
}

inline bool haveStrace()
{
    for (const char* dir : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
        if (QFileInfo(QString::fromLatin1(dir)).isExecutable())
            return true;
    return false;
}

inline bool isHangCode(mci::ErrorCode e)
{
    return e == mci::err::kHostTimeout || e == mci::err::kPrerollTimeout;
}

// Plays inputs one after another through one TMediaPlayer, as a user
// selecting them in the file list: close, open, play; a refused open shows
// its error; each input is followed by the undamaged file of its kind, which
// must play. Every step is bounded.
class CorpusRun {
public:
    CorpusRun(std::string group, const char* goodFixture)
        : m_group(std::move(group)), m_good(testing_support::fixture(QString::fromLatin1(goodFixture)))
    {
        m_traceDir = m_dir.path() + QStringLiteral("/trace");
        mci::HostOptions options = media_test::headlessOptions();
        options.hostPath = tracedHost(m_dir, m_traceDir);
        m_client = std::make_unique<mci::MciClient>(options);
        m_player = std::make_unique<TMediaPlayer>(m_client.get());
        m_player->resize(85, 21);
    }

    ~CorpusRun()
    {
        m_player.reset();
        m_client.reset();
    }

    Listener& listener() { return m_listener; }
    const testing_support::TempDir& dir() const { return m_dir; }

    void run(const std::vector<Input>& inputs)
    {
        for (std::size_t i = 0; i < inputs.size(); i += kCorpusStride)
            play(inputs[i]);
    }

    // Checks what must hold over the whole run and prints the figures.
    void finish()
    {
        // The host ends when its client goes: all traces are complete then.
        m_player.reset();
        m_client.reset();
        const TraceSummary trace = readTraces(m_traceDir);
        m_figures.connections = trace.networkSockets + trace.networkConnects + m_listener.connections();
        EXPECT_GT(trace.files, 0) << "the host did not run under strace";
        EXPECT_EQ(m_figures.connections, 0);
        for (const std::string& line : trace.offending)
            ADD_FAILURE() << "network use by the host: " << line;
        EXPECT_EQ(m_figures.boxesWithoutText, 0);
        std::printf("robustness figures: group=%s inputs=%d refused=%d ended=%d cut_short=%d host_hangs=%d "
                    "host_crashes=%d connections=%d\n",
                    m_group.c_str(), m_figures.inputs, m_figures.refused, m_figures.ended, m_figures.cutShort,
                    m_figures.hostHangs, m_figures.hostCrashes, m_figures.connections);
        std::fflush(stdout);
    }

    const Figures& figures() const { return m_figures; }

    void play(const Input& input)
    {
        SCOPED_TRACE(input.label);
        ++m_figures.inputs;
        const QString path = m_dir.file(QStringLiteral("corpus/") + input.name, input.bytes);
        const qint64 hostBefore = m_client->hostPid();
        std::vector<mci::ErrorCode> codes;

        m_player->setFileNameText(path);
        const std::vector<testing_support::ShownBox> boxes = testing_support::collectBoxes([&] {
            guard::run([&] {
                m_player->Open();
                m_player->Play();
            });
        });
        codes.push_back(m_player->Error());
        if (!m_player->isOpen()) {
            ++m_figures.refused;
            EXPECT_EQ(boxes.size(), 1u) << "a refused open shows one error";
            const QString expected = mci::MciClient::ErrorText(m_player->Error());
            EXPECT_NE(expected, QStringLiteral("Unknown error code")) << "code " << m_player->Error();
            for (const testing_support::ShownBox& box : boxes)
                if (box.text.isEmpty() || box.text.startsWith(QStringLiteral("Unknown error code"))
                    || !box.text.startsWith(expected))
                    ++m_figures.boxesWithoutText;
        } else {
            EXPECT_TRUE(boxes.empty()) << "an open that worked shows no error";
            // The clips last about two seconds; a damaged one may claim far
            // more, and is then closed while it still plays.
            const bool ended = testing_support::waitUntil(
                [&] { return m_player->Mode() != mci::Mode::Playing; }, 6s);
            ended ? ++m_figures.ended : ++m_figures.cutShort;
            if (!ended) {
                // Still playing is fine as long as it really plays: the
                // position moves. One that stands still never ends.
                const std::int32_t at = m_player->Position();
                const bool moving = testing_support::waitUntil(
                    [&] { return m_player->Position() != at || m_player->Mode() != mci::Mode::Playing; }, 3s);
                EXPECT_TRUE(moving) << "playing, but the position stands at " << at;
                std::printf("robustness: %s still plays at the bound (position %d of %d)\n", input.label.c_str(),
                            int(at), int(m_player->Length()));
            }
            codes.push_back(m_player->Error());
            guard::run([&] { m_player->Close(); });
            codes.push_back(m_player->Error());
            EXPECT_FALSE(m_player->isOpen()) << "the device did not close";
        }

        playGood();
        const qint64 hostAfter = m_client->hostPid();
        if (hostAfter != hostBefore) {
            bool hang = false;
            for (mci::ErrorCode e : codes)
                hang = hang || isHangCode(e);
            hang ? ++m_figures.hostHangs : ++m_figures.hostCrashes;
            std::printf("robustness: host %s on %s (error %u), restarted\n", hang ? "hung" : "died",
                        input.label.c_str(), unsigned(codes.front()));
        }
        EXPECT_EQ(m_listener.connections(), 0) << "the host connected to the listener";
        QFile::remove(path);
    }

private:
    // The undamaged file of the same kind opens and plays right after.
    void playGood()
    {
        m_player->setFileNameText(m_good);
        const auto boxes = testing_support::collectBoxes([&] {
            guard::run([&] {
                m_player->Open();
                m_player->Play();
            });
        });
        EXPECT_TRUE(boxes.empty()) << "the good file did not open: "
                                   << (boxes.empty() ? std::string() : boxes.front().text.toStdString());
        EXPECT_TRUE(m_player->isOpen());
        if (m_player->isOpen()) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return m_player->Position() > 0; }, 10s))
                << "the good file did not play";
            guard::run([&] { m_player->Close(); });
        }
    }

    std::string m_group;
    QString m_good;
    testing_support::TempDir m_dir;
    QString m_traceDir;
    Listener m_listener;
    std::unique_ptr<mci::MciClient> m_client;
    std::unique_ptr<TMediaPlayer> m_player;
    Figures m_figures;
};

// One corpus run of a robustness program, as a case of its parameterised
// test: the batches of inputs fed to one CorpusRun (each strided on its own),
// the group its figures are printed under and the good file of its kind.
using Batches = std::vector<std::vector<Input>>;

struct Corpus {
    const char* name;          // the test's name: letters and digits
    const char* group;
    const char* goodFixture;
    std::function<Batches(const Listener&)> batches;
};

inline void PrintTo(const Corpus& corpus, std::ostream* out)
{
    *out << corpus.group << ", then " << corpus.goodFixture;
}

inline std::string corpusName(const ::testing::TestParamInfo<Corpus>& info)
{
    return info.param.name;
}

inline void playCorpus(const Corpus& corpus)
{
    CorpusRun run(corpus.group, corpus.goodFixture);
    for (const std::vector<Input>& batch : corpus.batches(run.listener()))
        run.run(batch);
    run.finish();
}

} // namespace robustness
