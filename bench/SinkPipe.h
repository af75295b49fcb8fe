#pragma once
// A pipe that stands in for the sound output. The benchmarks give both our
// media host and the peer pipeline "fdsink fd=0 sync=true", with this
// process's standard input replaced by the pipe's writing end (the host
// inherits it), and the first byte that comes out of the pipe is the first
// buffer rendered at the sink. A thread keeps the pipe drained, so the sink
// never blocks. An inherited descriptor, rather than a named pipe, because the
// media host may not open files for writing.
#include <atomic>
#include <string>
#include <thread>

namespace bench {

class SinkPipe {
public:
    SinkPipe();
    ~SinkPipe();
    SinkPipe(const SinkPipe&) = delete;
    SinkPipe& operator=(const SinkPipe&) = delete;

    // The sink description that writes into the pipe.
    static std::string sink() { return "fdsink fd=0 sync=true"; }
    // Forgets earlier bytes; the next byte read sets firstByteMs().
    void arm() { m_first = 0; }
    // bench::nowMs() of the first byte read since arm(), 0 before it.
    double firstByteMs() const { return m_first.load(); }

private:
    void drain();

    int m_read = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_first{0};
    std::thread m_thread;
};

} // namespace bench
