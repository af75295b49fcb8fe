#pragma once
// Helpers shared by the tests.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace testing_support {

// A message box that an error report or the start-up error showed.
struct ShownBox {
    QString caption;
    QString text;
    int icon = 0;           // QMessageBox::Icon
    QStringList buttons;
    int textFormat = 0;     // Qt::TextFormat
    int width = 0;          // of the box's client area
};

// Runs `action`; every application-modal message box that opens meanwhile is
// recorded and closed with its first button.
std::vector<ShownBox> collectBoxes(const std::function<void()>& action);

// A family name without the foundry that names one foundry's copy of it
// ("Z003 [urw]" is "Z003").
QString withoutFoundry(const QString& family);

// The foundry in such a name ("urw"), or an empty string.
QString foundryOf(const QString& family);

// The family of the face a font is drawn in, without the foundry the font
// database adds when several files share the family.
QString drawnFace(const QFont& font);

// How many of the widget's pixels, as it draws itself now, are `colour`.
int pixelsOf(QWidget& widget, const QColor& colour);

// Processes events until `done` holds or the time runs out; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Processes events until those posted so far, and those they post in turn
// (`rounds` deep), have been handled: what a key or a click set going has
// happened by then. For checks that something does not happen.
void handlePosted(int rounds = 3);

// A fresh temporary directory, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const QString& path() const { return m_path; }
    // Creates a file (and the folders above it) with the given contents.
    QString file(const QString& relative, const QByteArray& contents = {}) const;
    QString dir(const QString& relative) const;

private:
    QString m_path;
};

// Process figures from /proc: the entries of a folder such as /proc/<pid>/fd or
// /proc/<pid>/task, and the resident size in kB of a process ("self" or a pid).
int countEntries(const QString& path);
long residentKb(const QString& pid);

// Where the built programs and the committed fixtures are.
QString playerBinary();
QString mediaHostBinary();
QString fixture(const QString& name);

} // namespace testing_support
