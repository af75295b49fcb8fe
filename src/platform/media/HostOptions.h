#pragma once
// How the media host is started and how long the client waits on it. Tests
// point it at the build tree and ask for headless sinks.
#include <QString>

namespace mci {

struct HostOptions {
    QString hostPath;          // empty: beside the program, else the installed libexec folder
    QString audioSink;         // gst-launch description; empty: the desktop's sound output
    QString videoSink;         // likewise for the picture window
    int commandTimeoutMs = 4000;   // bound on any wait for an answer
    int openTimeoutMs = 6000;      // bound on open (preroll)
    int startTimeoutMs = 10000;    // bound on a fresh host's start (it loads GStreamer's registry)
    QString soundFontDir;      // empty: /usr/share/sounds/sf2
    // The host answers the test requests (testMakeHostHang, testMakeHostCrash,
    // testProbeSandbox); without it they fail with kInternal.
    bool testCommands = false;
};

} // namespace mci
