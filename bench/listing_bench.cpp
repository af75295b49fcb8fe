// Listing a folder of 100,000 files with the default mask into the main
// window's file list, against a plain readdir-and-fnmatch loop over the same
// folder, in the locale of the process and, for context, in the C locale
// (fnmatch's single-byte path). The folder is made here, in a temporary
// directory; how many of its files match the mask goes into the report's
// context as "matching_files", for the rows of each side to be checked.
#include "BenchSupport.h"

#include "app/TApplication.h"
#include "forms/unit1.h"
#include "ui_unit1.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 100000;

QTemporaryDir* g_folder = nullptr;   // the 100,000 files
QTemporaryDir* g_empty = nullptr;
TForm1* g_form = nullptr;
int g_failures = 0;                  // repetitions skipped with an error

// Names as a music collection has them; a third (4 of the 12 extensions) does
// not match the mask, and some extensions are in capitals. Returns how many
// match `mask`, by QDir::match, which is neither side's matcher.
int makeFolder(const QString& path, const QString& mask)
{
    const QStringList filters = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    int matching = 0;
    static const char* const kinds[] = {".mp3", ".MP3", ".wav", ".mid", ".wma", ".avi", ".mpg", ".mp3",
                                        ".txt", ".jpg", ".m3u", ".nfo"};
    char name[128];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "%s/%03d Artist %d - Track title %05d%s", qPrintable(path), i % 997,
                      i % 131, i, kinds[i % 12]);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name);
            std::exit(1);
        }
        ::close(fd);
        if (QDir::match(filters, QFile::decodeName(std::strrchr(name, '/') + 1)))
            ++matching;
    }
    return matching;
}

void OurFileList(benchmark::State& state)
{
    TFileListBox& list = *g_form->ui().FileListBox1;
    const QByteArray folder = QFile::encodeName(g_folder->path());
    const QByteArray empty = QFile::encodeName(g_empty->path());
    int rows = 0;
    for (auto _ : state) {
        list.setDirectory(empty);
        QCoreApplication::processEvents();
        const double start = bench::nowMs();
        list.setDirectory(folder);
        // The view lays the rows out on its next turn of the event loop.
        QCoreApplication::processEvents();
        state.SetIterationTime((bench::nowMs() - start) / 1000.0);
        rows = list.Count();
    }
    state.counters["rows"] = rows;
}

// What a program without a file list does: read the folder, match each name
// against the mask's pieces, keep the names that match.
void readdirLoop(benchmark::State& state)
{
    std::vector<std::string> patterns;
    for (const QString& piece : g_form->ui().FileListBox1->Mask().split(QLatin1Char(';')))
        if (!piece.isEmpty())
            patterns.push_back(piece.toStdString());
    const std::string folder = g_folder->path().toStdString();
    std::size_t rows = 0;
    for (auto _ : state) {
        const double start = bench::nowMs();
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
                continue;
            for (const std::string& p : patterns) {
                if (::fnmatch(p.c_str(), e->d_name, FNM_CASEFOLD) == 0) {
                    names.emplace_back(e->d_name);
                    break;
                }
            }
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(names.data());
        state.SetIterationTime((bench::nowMs() - start) / 1000.0);
        rows = names.size();
    }
    state.counters["rows"] = double(rows);
}

void ReaddirLoop(benchmark::State& state)
{
    readdirLoop(state);
}

// The same loop with the C locale current for this thread, where fnmatch
// compares bytes instead of converting the names to wide characters.
void ReaddirLoopCLocale(benchmark::State& state)
{
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c == locale_t(0)) {
        ++g_failures;
        state.SkipWithError("newlocale(\"C\") failed");
        return;
    }
    const locale_t previous = ::uselocale(c);
    readdirLoop(state);
    ::uselocale(previous);
    ::freelocale(c);
}

} // namespace

BENCHMARK(OurFileList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReaddirLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReaddirLoopCLocale)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    auto app = bench::makeApplication(argc, argv);
    QTemporaryDir folder, empty;
    if (!folder.isValid() || !empty.isValid())
        return 1;
    g_folder = &folder;
    g_empty = &empty;
    TForm1 form;
    form.show();
    g_form = &form;
    const int matching = makeFolder(folder.path(), form.ui().FileListBox1->Mask());
    benchmark::AddCustomContext("matching_files", std::to_string(matching));
    benchmark::AddCustomContext("locale", std::setlocale(LC_ALL, nullptr));
    bench::spin(100);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int errors = bench::errorCount();
    g_form = nullptr;
    if (g_failures)
        std::fprintf(stderr, "%d repetitions failed\n", g_failures);
    return errors || g_failures ? 1 : 0;
}
