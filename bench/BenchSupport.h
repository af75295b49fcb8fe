#pragma once
// What the in-process benchmarks share: the application object on Qt's
// offscreen platform with an error report that counts instead of showing a
// box, memory figures from /proc, and a monotonic clock in milliseconds.
#include <QString>

#include <sys/types.h>

#include <memory>
#include <string>

class TApplication;

namespace bench {

// The player's application object, offscreen. Errors that reach the report
// are printed and counted (errorCount()).
std::unique_ptr<TApplication> makeApplication(int& argc, char** argv);
int errorCount();

// Resident and peak resident set of a process, in KiB (0 when it is gone).
long residentKb(pid_t pid);
long peakResidentKb(pid_t pid);

double nowMs();

// Runs the event loop for `ms` milliseconds.
void spin(int ms);

// Writes a 16-bit PCM WAV file of a 440 Hz tone.
void writeWav(const std::string& path, double seconds, int rate = 44100, int channels = 2);

} // namespace bench
