/*
 * Helpers for GUI and process tests: closing message boxes, waiting on events, scratch
 * directories, and reading pixels, fonts and /proc. The waiting helpers work on the calling thread
 * by running its event loop, so the code under test advances only while they spin it. handlePosted
 * is built on waitUntil, and drawnFace on withoutFoundry.
 */
#include "support/TestSupport.h"

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace testing_support {

std::vector<ShownBox> collectBoxes(const std::function<void()>& action)
{
    std::vector<ShownBox> boxes;
    QTimer poll;
    poll.setInterval(20);
    // A modal box blocks action() in its own nested event loop, and the timer fires inside that
    // loop. Each tick handles one box, so stacked boxes are recorded from the top down.
    QObject::connect(&poll, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Everything is copied before the click, since closing the box may let its owner destroy
        // it.
        ShownBox shown;
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.icon = int(box->icon());
        shown.textFormat = int(box->textFormat());
        shown.width = box->width();
        for (QAbstractButton* b : box->buttons())
            shown.buttons << b->text();
        boxes.push_back(shown);
        if (!box->buttons().isEmpty())
            box->buttons().first()->click();
        else
            box->reject();
    });
    poll.start();
    action();
    return boxes;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that comes true during the last pass still
    // counts.
    while (!done()) {
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void handlePosted(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        bool reached = false;
        // The marker queues behind events already posted. If A posts B and B posts C, rounds one,
        // two and three handle A, B and C.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        waitUntil([&reached] { return reached; });
    }
}

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sonvel-test-XXXXXX"));
    // The local QTemporaryDir would otherwise delete the directory as the constructor returns; the
    // destructor removes it instead.
    dir.setAutoRemove(false);
    m_path = QFileInfo(dir.path()).canonicalFilePath();
}

TempDir::~TempDir()
{
    QDir(m_path).removeRecursively();
}

QString TempDir::file(const QString& relative, const QByteArray& contents) const
{
    const QString path = m_path + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
    return path;
}

QString TempDir::dir(const QString& relative) const
{
    const QString path = m_path + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

int pixelsOf(QWidget& widget, const QColor& colour)
{
    const QImage image = widget.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == colour;
    return n;
}

int countEntries(const QString& path)
{
    // System keeps links whose target is no real path, such as the sockets and pipes in
    // /proc/<pid>/fd.
    return int(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

long residentKb(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString playerBinary()
{
    return QStringLiteral(SONVEL_BINARY_DIR "/src/sonvel");
}

QString mediaHostBinary()
{
    return QStringLiteral(SONVEL_BINARY_DIR "/src/sonvel-mediahost");
}

QString fixture(const QString& name)
{
    return QStringLiteral(SONVEL_FIXTURES_DIR "/") + name;
}

QString withoutFoundry(const QString& family)
{
    const qsizetype foundry = family.indexOf(QLatin1String(" ["));
    return foundry < 0 ? family : family.left(foundry);
}

QString foundryOf(const QString& family)
{
    const qsizetype open = family.indexOf(QLatin1String(" ["));
    if (open < 0 || !family.endsWith(QLatin1Char(']')))
        return {};
    // For "Z003 [urw]", open is 4 and the size 10, so three characters from index 6 give "urw".
    return family.mid(open + 2, family.size() - open - 3);
}

QString drawnFace(const QFont& font)
{
    // QFontInfo reports the matched font, so a substitute shows up here, unlike in
    // QFont::family().
    return withoutFoundry(QFontInfo(font).family());
}

} // namespace testing_support
