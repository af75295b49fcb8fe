/*
 * Sets up the process a benchmark runs in, measures it and makes test sounds. The reporter
 * installed with the application adds to one counter, which the benchmarks read last for their
 * exit status. The application must exist before spin() turns its event loop.
 */
#include "BenchSupport.h"

#include "app/TApplication.h"
#include "platform/Guard.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace bench {
namespace {
int g_errors = 0;

// The colon in the key keeps longer field names from matching; stol skips the blanks and stops at
// the unit, so "VmRSS:  5120 kB" gives 5120.
long statusFieldKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Low byte first, as WAV wants it whatever the machine's byte order: 0x1234 goes out as 34 12.
void put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& out, std::uint32_t v) { put16(out, std::uint16_t(v & 0xFFFF)); put16(out, std::uint16_t(v >> 16)); }
} // namespace

std::unique_ptr<TApplication> makeApplication(int& argc, char** argv)
{
    // Qt picks its platform while the application object is built, so this must come first; a
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<TApplication>(argc, argv);
    app->Title = QStringLiteral("Sonvel 7.07 KZ");
    guard::setReporter([](std::exception_ptr e) {
        ++g_errors;
        try {
            std::rethrow_exception(e);
        } catch (const Exception& x) {
            std::fprintf(stderr, "error report: %s\n", qPrintable(x.Message()));
        } catch (const std::exception& x) {
            std::fprintf(stderr, "error report: %s\n", x.what());
        } catch (...) {
            std::fprintf(stderr, "error report: unknown error\n");
        }
    });
    return app;
}

int errorCount() { return g_errors; }

long residentKb(pid_t pid) { return statusFieldKb(pid, "VmRSS"); }
long peakResidentKb(pid_t pid) { return statusFieldKb(pid, "VmHWM"); }

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // processEvents returns as soon as nothing is pending, so the loop calls it again until the
    // time is up.
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(ms - clock.elapsed()));
}

void writeWav(const std::string& path, double seconds, int rate, int channels)
{
    const std::uint32_t frames = std::uint32_t(seconds * rate);
    const std::uint32_t bytes = frames * std::uint32_t(channels) * 2;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // 36 is what follows this field before the samples: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data chunk's header.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, std::uint16_t(channels));
    put32(out, std::uint32_t(rate));
    put32(out, std::uint32_t(rate * channels * 2));
    put16(out, std::uint16_t(channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    std::vector<char> block;
    block.reserve(std::size_t(frames) * std::size_t(channels) * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto s = std::int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (int c = 0; c < channels; ++c) {
            block.push_back(char(s & 0xFF));
            block.push_back(char((s >> 8) & 0xFF));
        }
    }
    out.write(block.data(), std::streamsize(block.size()));
}

} // namespace bench
