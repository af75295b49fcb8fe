// The start-up thread reads files through the toolkit while the program's own
// thread is on its way to making the application object. Here the program's
// thread lets the start-up thread finish first, the slowest start there can
// be: the toolkit must still take the program's thread for its main thread, or
// the application's loop refuses to run there. A program of its own, since
// every test program has made its application object before its tests run.
#include "platform/Warmup.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {
QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(text);
}
} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(keepWarning);
    const QString icon = QStringLiteral(SONVEL_SOURCE_DIR "/resources/icons/mainicon-16.png");
    qsizetype images = 0;
    {
        Warmup warmup({icon});
        images = warmup.iconImages().size();
    }
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(7); });
    const int loop = QCoreApplication::exec();
    int failures = 0;
    if (images != 1) {
        std::fprintf(stderr, "the start-up thread read %lld images of 1\n", static_cast<long long>(images));
        ++failures;
    }
    if (loop != 7) {
        std::fprintf(stderr, "the loop ended with %d, not 7: it did not run\n", loop);
        ++failures;
    }
    for (const QString& warning : g_warnings) {
        std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
