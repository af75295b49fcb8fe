// A held arrow key in a folder of 200 WAV files: 30 key presses a second for
// ten seconds into the main window's file list, each one a selection that
// closes, opens and plays (FileListBox1Click), with the four indicator timers
// and the animation running as in the player. Prints, as one JSON object, the
// longest gap between two turns of the event loop and how much the resident
// memory of the player and its media host grew between the first second and
// the end. At either end of the list the key turns round.
#include "BenchSupport.h"

#include "app/TApplication.h"
#include "forms/unit1.h"
#include "platform/media/MciClient.h"
#include "ui_unit1.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    constexpr int kFiles = 200;
    constexpr int kRate = 30;
    constexpr int kSeconds = 10;
    constexpr int kProbeMs = 2;

    auto app = bench::makeApplication(argc, argv);
    QTemporaryDir folder;
    for (int i = 1; i <= kFiles; ++i)
        bench::writeWav(QDir(folder.path()).filePath(QStringLiteral("Song %1.wav").arg(i, 3, 10, QLatin1Char('0'))).toStdString(), 2.0);

    mci::HostOptions options;
    options.hostPath = QStringLiteral(SONVEL_HOST_PATH);
    options.audioSink = QStringLiteral("fakesink sync=true");
    options.videoSink = QStringLiteral("fakesink sync=true");
    mci::MciClient::setInstance(std::make_unique<mci::MciClient>(options));

    TForm1 form;
    form.show();
    TFileListBox& list = *form.ui().FileListBox1;
    list.setDirectory(QFile::encodeName(folder.path()));
    list.setFocus();
    bench::spin(300);
    if (list.Count() != kFiles) {
        std::fprintf(stderr, "the list shows %d rows, not %d\n", list.Count(), kFiles);
        return 1;
    }

    double lastTurn = bench::nowMs(), worstGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = bench::nowMs();
        worstGap = std::max(worstGap, now - lastTurn);
        lastTurn = now;
    });

    int presses = 0, selections = 0, lastRow = -1;
    int key = Qt::Key_Down;
    long startKb = 0;
    const auto treeKb = [] {
        const qint64 host = mci::MciClient::instance().hostPid();
        return bench::residentKb(::getpid()) + (host > 0 ? bench::residentKb(pid_t(host)) : 0);
    };
    QTimer keys;
    keys.setTimerType(Qt::PreciseTimer);
    keys.setInterval(1000 / kRate);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        const int row = list.ItemIndex();
        if (row != lastRow)
            ++selections;
        lastRow = row;
        if (row == list.Count() - 1)
            key = Qt::Key_Up;
        else if (row == 0)
            key = Qt::Key_Down;
        QCoreApplication::postEvent(&list, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), presses > 0));
        if (++presses == kRate)
            startKb = treeKb();
        if (presses == kRate * kSeconds)
            keys.stop();
    });

    lastTurn = bench::nowMs();
    probe.start();
    keys.start();
    const double start = bench::nowMs();
    while (keys.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::spin(100);
    probe.stop();
    const double elapsed = bench::nowMs() - start;
    const long endKb = treeKb();
    form.ui().MediaPlayer1->Close();

    std::printf("{\"stall_ms\": %.1f, \"growth_kb\": %ld, \"start_kb\": %ld, \"end_kb\": %ld, "
                "\"presses\": %d, \"selections\": %d, \"seconds\": %.2f, \"errors\": %d}\n",
                std::max(0.0, worstGap - kProbeMs), endKb - startKb, startKb, endKb, presses, selections,
                elapsed / 1000.0, bench::errorCount());
    return bench::errorCount() ? 1 : 0;
}
