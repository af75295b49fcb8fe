// Selection to playing: from the click on a row of the main window's file
// list (FileListBox1Click: close, open, play) to the first buffer rendered at
// the sink, for a WAV, an MP3 and a MIDI file, or with --video to the first
// picture rendered at the video sink for an AVI and an MPG file; against a
// bare playbin set to PLAYING on the same file. Both sinks write into the same
// pipe, whose first byte marks the moment (SinkPipe.h); with --video the
// pictures go there and the sound to "fakesink sync=true".
//
// usage: playing_bench --wav F --mp3 F --mid F --soundfont SF2 [benchmark flags]
//        playing_bench --video --avi F --mpg F [benchmark flags]
//        playing_bench --first KIND --file F
// --first times the first selection of the process, whose media client and
// host are made with it, prints {"ms": N} and ends.
#include "BenchSupport.h"
#include "SinkPipe.h"
#include "PlaybinPeer.h"

#include "app/TApplication.h"
#include "forms/unit1.h"
#include "platform/media/MciClient.h"
#include "ui_unit1.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TForm1* g_form = nullptr;
bench::SinkPipe* g_pipe = nullptr;
std::map<std::string, std::string> g_files;   // kind -> path
std::string g_soundFont;
int g_failures = 0;   // repetitions skipped with an error; the program then fails
bool g_video = false;   // the pipe gets the pictures

bool isVideo(const std::string& kind)
{
    return kind == "avi" || kind == "mpg";
}

int rowOf(TFileListBox& list, const QString& text)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i) == text)
            return i;
    return -1;
}

void useClient();

// One selection by a mouse click on the row, as the user makes it. With
// `makeClient` the media client is made inside the time taken, right before
// the click, as the program makes its client at its first open.
double ourSelection(const std::string& kind, bool makeClient)
{
    TFileListBox& list = *g_form->ui().FileListBox1;
    const int row = rowOf(list, QFileInfo(QString::fromStdString(g_files[kind])).fileName());
    if (row < 0)
        return -1;
    // Nothing selected, so that the click changes the selection.
    list.setItemIndex(-1);
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    g_pipe->arm();
    const double start = bench::nowMs();
    if (makeClient)
        useClient();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    double result = -1;
    while (bench::nowMs() - start < 5000) {
        if (const double first = g_pipe->firstByteMs(); first > 0) {
            result = first - start;
            break;
        }
        QCoreApplication::processEvents();
        ::usleep(200);
    }
    g_form->ui().MediaPlayer1->Close();
    bench::spin(100);
    return result;
}

double ourFirstBuffer(const std::string& kind)
{
    return ourSelection(kind, false);
}

double peerFirstBuffer(const std::string& kind)
{
    const double result = bench::playbinFirstBuffer(g_files[kind], *g_pipe, g_soundFont, false, g_video);
    bench::spin(100);
    return result;
}

double keptPeerFirstBuffer(const std::string& kind)
{
    const double result = bench::playbinFirstBuffer(g_files[kind], *g_pipe, g_soundFont, true, g_video);
    bench::spin(100);
    return result;
}

void measure(benchmark::State& state, double (*once)(const std::string&), const std::string& kind)
{
    for (auto _ : state) {
        const double ms = once(kind);
        if (ms < 0) {
            ++g_failures;
            state.SkipWithError("no buffer reached the sink");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

bool flag(int& argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == name) {
            for (int j = i; j + 1 < argc + 1; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    }
    return false;
}

std::string argument(int& argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == name) {
            std::string value = argv[i + 1];
            for (int j = i; j + 2 < argc + 1; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            return value;
        }
    }
    return {};
}


void useClient()
{
    mci::HostOptions options;
    options.hostPath = QStringLiteral(SONVEL_HOST_PATH);
    const QString pipeSink = QString::fromStdString(bench::SinkPipe::sink());
    const QString other = QStringLiteral("fakesink sync=true");
    options.audioSink = g_video ? other : pipeSink;
    options.videoSink = g_video ? pipeSink : other;
    mci::MciClient::setInstance(std::make_unique<mci::MciClient>(options));
}

// The files side by side in one folder of the file list, as song.KIND.
void copyInto(const QTemporaryDir& folder)
{
    for (auto& [kind, path] : g_files) {
        const QString copy = folder.path() + QStringLiteral("/song.") + QString::fromStdString(kind);
        QFile::copy(QString::fromStdString(path), copy);
        path = copy.toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string first = argument(argc, argv, "--first");
    g_soundFont = argument(argc, argv, "--soundfont");
    if (!first.empty()) {
        g_files[first] = argument(argc, argv, "--file");
        g_video = isVideo(first);
        if (g_files[first].empty()) {
            std::fprintf(stderr, "usage: playing_bench --first KIND --file F\n");
            return 2;
        }
        bench::SinkPipe pipe;
        g_pipe = &pipe;
        auto app = bench::makeApplication(argc, argv);
        QTemporaryDir folder;
        copyInto(folder);
        TForm1 form;
        form.show();
        g_form = &form;
        form.ui().FileListBox1->setDirectory(QFile::encodeName(folder.path()));
        bench::spin(200);
        double ms = ourSelection(first, true);
        g_form = nullptr;
        if (bench::errorCount())
            ms = -1;
        if (ms < 0) {
            std::fprintf(stderr, "no buffer reached the sink\n");
            return 1;
        }
        std::printf("{\"ms\": %.3f}\n", ms);
        return 0;
    }

    g_video = flag(argc, argv, "--video");
    const std::vector<std::string> kinds = g_video ? std::vector<std::string>{"avi", "mpg"}
                                                   : std::vector<std::string>{"wav", "mp3", "mid"};
    for (const std::string& kind : kinds)
        g_files[kind] = argument(argc, argv, ("--" + kind).c_str());
    benchmark::Initialize(&argc, argv);
    for (const auto& [kind, path] : g_files) {
        if (path.empty()) {
            std::fprintf(stderr, "usage: playing_bench --wav F --mp3 F --mid F --soundfont SF2 | --video --avi F --mpg F\n");
            return 2;
        }
    }
    auto app = bench::makeApplication(argc, argv);

    bench::SinkPipe pipe;
    g_pipe = &pipe;
    QTemporaryDir folder;
    copyInto(folder);
    useClient();
    bench::initPlaybinPeer();

    TForm1 form;
    form.show();
    g_form = &form;
    form.ui().FileListBox1->setDirectory(QFile::encodeName(folder.path()));
    bench::spin(200);

    // Both sides load their plugins once before anything is timed.
    for (const std::string& kind : kinds) {
        if (ourFirstBuffer(kind) < 0 || peerFirstBuffer(kind) < 0 || keptPeerFirstBuffer(kind) < 0) {
            std::fprintf(stderr, "warm-up failed for %s\n", kind.c_str());
            return 1;
        }
    }
    for (const std::string& kind : kinds) {
        benchmark::RegisterBenchmark(("Ours/" + kind).c_str(), measure, ourFirstBuffer, kind)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Playbin/" + kind).c_str(), measure, peerFirstBuffer, kind)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("KeptPlaybin/" + kind).c_str(), measure, keptPeerFirstBuffer, kind)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_form = nullptr;
    if (g_failures)
        std::fprintf(stderr, "%d repetitions failed: no buffer reached the sink\n", g_failures);
    return bench::errorCount() || g_failures ? 1 : 0;
}
