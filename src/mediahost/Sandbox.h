#pragma once
// Confinement of the media host: once GStreamer is loaded the host may read
// files and talk over local sockets (the player's socket pair, the sound
// server, the X server), and nothing else. A decoder taken over by a hostile
// file can then neither reach the network nor write a file.
//
// Started by a player that runs as root, the host first gives up every
// capability, so that root's overrides of file permissions and the rest of
// its privileges are not there for a decoder to use.
//
// Two independent layers, each used where the kernel and the build have it:
// a seccomp filter refuses sockets of any family but AF_UNIX (and listening
// on them) with EACCES, and a Landlock ruleset allows reading everywhere but
// writing only to the sound devices and /dev/null, and refuses TCP connect and
// bind.
#include <string>

namespace mediahost {

struct SandboxState {
    bool seccomp = false;   // the socket filter is in force
    int landlockAbi = 0;    // 0: no Landlock rules in force
};

// Empties the calling thread's capability sets: effective, permitted,
// inheritable, ambient and (where the thread may) the bounding set, so that
// no later exec gets any back. Call it before the process opens anything and
// before it starts a thread: capabilities belong to each thread. True when
// the effective, permitted and inheritable sets are empty afterwards.
bool dropCapabilities();

// Confines the calling process and all threads it starts from now on. Cannot
// be undone. What the kernel lacks is left out; the host runs all the same.
SandboxState enterSandbox();

// What a probe from inside the host found (the tests' "probe sandbox").
struct SandboxProbe {
    int networkErrno = 0;        // 0: a TCP connection to 127.0.0.1 was made
    std::string networkStep;     // "socket" or "connect": the call that failed
    int fileErrno = 0;           // 0: the file was opened for writing
};

// Tries a TCP connection to 127.0.0.1:`port` and open(O_WRONLY|O_CREAT) of
// `path`; closes what it got.
SandboxProbe probeSandbox(const std::string& path, int port);

} // namespace mediahost
