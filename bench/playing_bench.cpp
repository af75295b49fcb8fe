// Selection to playing: from the click on a row of the main window's file
// list (FileListBox1Click: close, open, play) to the first buffer rendered at
// the sink, for a WAV, an MP3 and a MIDI file; against a bare playbin set to
// PLAYING on the same file. Both sinks write into the same pipe, whose first
// byte marks the moment (SinkPipe.h).
//
// usage: playing_bench --wav F --mp3 F --mid F --soundfont SF2 [benchmark flags]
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

namespace {

TForm1* g_form = nullptr;
bench::SinkPipe* g_pipe = nullptr;
std::map<std::string, std::string> g_files;   // kind -> path
std::string g_soundFont;
int g_failures = 0;   // repetitions skipped with an error; the program then fails

int rowOf(TFileListBox& list, const QString& text)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i) == text)
            return i;
    return -1;
}

// One selection by a mouse click on the row, as the user makes it.
double ourFirstBuffer(const std::string& kind)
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

double peerFirstBuffer(const std::string& kind)
{
    const double result = bench::playbinFirstBuffer(g_files[kind], *g_pipe, g_soundFont);
    bench::spin(100);
    return result;
}

double keptPeerFirstBuffer(const std::string& kind)
{
    const double result = bench::playbinFirstBuffer(g_files[kind], *g_pipe, g_soundFont, true);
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

} // namespace

int main(int argc, char** argv)
{
    for (const char* kind : {"wav", "mp3", "mid"})
        g_files[kind] = argument(argc, argv, (std::string("--") + kind).c_str());
    g_soundFont = argument(argc, argv, "--soundfont");
    benchmark::Initialize(&argc, argv);
    for (const auto& [kind, path] : g_files) {
        if (path.empty()) {
            std::fprintf(stderr, "usage: playing_bench --wav F --mp3 F --mid F --soundfont SF2\n");
            return 2;
        }
    }
    auto app = bench::makeApplication(argc, argv);

    bench::SinkPipe pipe;
    g_pipe = &pipe;
    // The three files side by side in one folder of the file list.
    QTemporaryDir folder;
    for (auto& [kind, path] : g_files) {
        const QString copy = folder.path() + QStringLiteral("/song.") + QString::fromStdString(kind);
        QFile::copy(QString::fromStdString(path), copy);
        path = copy.toStdString();
    }

    mci::HostOptions options;
    options.hostPath = QStringLiteral(SONVEL_HOST_PATH);
    options.audioSink = QString::fromStdString(bench::SinkPipe::sink());
    options.videoSink = QStringLiteral("fakesink sync=true");
    mci::MciClient::setInstance(std::make_unique<mci::MciClient>(options));
    bench::initPlaybinPeer();

    TForm1 form;
    form.show();
    g_form = &form;
    form.ui().FileListBox1->setDirectory(QFile::encodeName(folder.path()));
    bench::spin(200);

    // Both sides load their plugins once before anything is timed.
    for (const char* kind : {"wav", "mp3", "mid"}) {
        if (ourFirstBuffer(kind) < 0 || peerFirstBuffer(kind) < 0 || keptPeerFirstBuffer(kind) < 0) {
            std::fprintf(stderr, "warm-up failed for %s\n", kind);
            return 1;
        }
    }
    for (const char* kind : {"wav", "mp3", "mid"}) {
        benchmark::RegisterBenchmark((std::string("Ours/") + kind).c_str(), measure, ourFirstBuffer, std::string(kind))
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Playbin/") + kind).c_str(), measure, peerFirstBuffer, std::string(kind))
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("KeptPlaybin/") + kind).c_str(), measure, keptPeerFirstBuffer,
                                     std::string(kind))
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_form = nullptr;
    if (g_failures)
        std::fprintf(stderr, "%d repetitions failed: no buffer reached the sink\n", g_failures);
    return bench::errorCount() || g_failures ? 1 : 0;
}
