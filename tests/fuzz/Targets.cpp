/*
 * Feeds arbitrary bytes to the program's mask matching, path shortening, filter list, mount table,
 * JPEG and AVI code, and tests what must hold of every answer. Each target copies a bounded part
 * of its input, calls the code under test and passes each condition to check(), which hands a
 * failure message to one handler shared by the whole process. That handler aborts unless
 * setFailureHandler() has replaced it. Where possible an answer is compared with a second source:
 * fnmatch, a small reference matcher, or the same data written out and read again. Targets that
 * use fonts or widgets call ensureApplication() first.
 */
#include "fuzz/Targets.h"

#include "controls/LayoutData.h"
#include "controls/MinimizeName.h"
#include "controls/TFilterComboBox.h"
#include "platform/AviClip.h"
#include "platform/Exceptions.h"
#include "platform/Jpeg.h"
#include "platform/filesystem/DirectorySearch.h"
#include "platform/filesystem/Drives.h"
#include "platform/filesystem/MountTable.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include <fnmatch.h>
#include <jpeglib.h>   // jerror.h needs its types
#include <jerror.h>

namespace fuzz {
namespace {

void abortOnFailure(const std::string& message)
{
    std::fprintf(stderr, "broken invariant: %s\n", message.c_str());
    std::abort();
}

// Returns a reference to the one stored handler, so setFailureHandler() assigns through it and
// check() calls through it. The local static is built on first use and starts out as
// abortOnFailure.
std::function<void(const std::string&)>& failureHandler()
{
    static std::function<void(const std::string&)> handler = abortOnFailure;
    return handler;
}

// The bytes of an input in a form that fits a message line.
std::string shown(const QByteArray& bytes)
{
    std::string out;
    for (char c : bytes.left(200)) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped too, so literal text such as \x41 in an input cannot be
        // mistaken for an escaped byte.
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
            // Room for a backslash, the x, two digits and the final NUL. The value was made
            // unsigned above, because a negative char would be widened and print more than two
            // digits.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    if (bytes.size() > 200)
        out += "...";
    return out;
}

std::string shown(const QString& text)
{
    return shown(text.toUtf8());
}

// With the default handler a failed condition ends the process. A replaced handler may return, and
// then the target carries on after the failure, so code behind a check must not rely on its
// condition being true.
void check(bool ok, const std::string& what)
{
    if (!ok)
        failureHandler()(what);
}

// Copies at most limit bytes and drops the rest, which bounds the work one input can cause.
QByteArray bytesOf(const std::uint8_t* data, std::size_t size, std::size_t limit)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min(size, limit)));
}

bool isAscii(const QByteArray& b)
{
    return std::all_of(b.begin(), b.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// Changes the letters A to Z only, whatever the locale; other bytes come back as they are.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// "*" is any run of characters, "?" exactly one, everything else itself,
// letter case ignored. For ASCII patterns and names only.
bool referenceMatch(const QByteArray& pattern, const QByteArray& name)
{
    // Works through the pattern one character at a time, keeping the set of name prefixes matched
    // so far, so the cost is pattern length times name length with no backtracking. Pattern "a*"
    // on "abc": the flags go from 1000 to 0100 after "a" and to 0111 after "*"; the last flag is
    // set, so it matches.
    const qsizetype p = pattern.size(), n = name.size();
    // can[j]: the pattern read so far matches the first j characters of the name.
    std::vector<char> can(size_t(n + 1), 0), next(size_t(n + 1));
    // An empty pattern matches the empty prefix and nothing longer.
    can[0] = 1;
    for (qsizetype i = 0; i < p; ++i) {
        const char pc = pattern[i];
        std::fill(next.begin(), next.end(), 0);
        for (qsizetype j = 0; j <= n; ++j) {
            // A star either matches nothing, keeping can[j], or takes one more character after
            // next[j - 1]. The latter reads the row being filled, so j has to run upwards.
            if (pc == '*')
                next[size_t(j)] = can[size_t(j)] || (j > 0 && next[size_t(j - 1)]);
            else if (j > 0 && can[size_t(j - 1)])
                next[size_t(j)] = pc == '?' || asciiLower(pc) == asciiLower(name[j - 1]);
        }
        can.swap(next);
    }
    return can[size_t(n)];
}

// The masks the program's file list searches with.
const QByteArray kProgramPieces[] = {"*.mp3", "*.mid", "*.wav", "*.avi", "*.mpg", "*.wma"};

// Compares the search's matcher with fnmatch on any bytes, and with the reference matcher where
// that applies. Neither argument may contain a NUL, since fnmatch reads them as C strings.
void checkMatch(const QByteArray& pattern, const QByteArray& name)
{
    const bool matched = fs::matchesPattern(pattern, name.constData(), std::size_t(name.size()));
    const std::string pair = "pattern \"" + shown(pattern) + "\", name \"" + shown(name) + "\"";
    if (pattern.isEmpty()) {
        // The empty pattern is settled here because the search must refuse it even for an empty
        // name, where fnmatch would report a match.
        check(!matched, "an empty pattern matched: " + pair);
        return;
    }
    // FNM_NOESCAPE makes a backslash an ordinary character. Without FNM_PERIOD and FNM_PATHNAME,
    // wildcards also match a leading dot and a slash.
    const bool byFnmatch = fnmatch(pattern.constData(), name.constData(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
    check(matched == byFnmatch, "search and fnmatch disagree on " + pair);
    // The reference matcher takes "[" literally and folds ASCII letters only, so bracket patterns
    // and non-ASCII text are left to fnmatch.
    if (isAscii(pattern) && isAscii(name) && !pattern.contains('['))
        check(matched == referenceMatch(pattern, name), "search and the reference matcher disagree on " + pair);
}

QFont labelFont()
{
    QFont font(installedFace(QStringLiteral("MS Sans Serif"), true));
    // A size in pixels keeps the measured widths independent of the screen's resolution.
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// What must hold of one shortening, whatever the widths of the texts.
void checkShortening(const QString& path, int maxWidth, const std::function<int(const QString&)>& widthOf,
                     const std::function<QString(const QString&, int)>& shorten, const char* metric)
{
    const QString result = shorten(path, maxWidth);
    // With no slash lastIndexOf gives -1, so mid(0) makes the whole path the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const std::string about = std::string(metric) + ", limit " + std::to_string(maxWidth) + ": \"" + shown(path)
                              + "\" -> \"" + shown(result) + "\"";
    check(result.endsWith(name), "the name is not kept whole; " + about);
    if (widthOf(path) <= maxWidth)
        check(result == path, "a path that fits was changed; " + about);
    const bool fits = widthOf(result) <= maxWidth;
    // Only the bare name may exceed the limit, as there is nothing left to drop from it.
    check(fits || result == name, "the result is too wide although folders are left; " + about);

    // Unchanged, the bare name, or a marker followed by a tail of the path
    // that starts at a folder boundary.
    bool shape = result == path || result == name;
    for (const QString& marker : {QStringLiteral("/.../"), QStringLiteral(".../")}) {
        if (shape || !result.startsWith(marker))
            continue;
        const QString tail = result.mid(marker.size());
        // The character before the tail must be a slash. For "/a/bb/c.mp3" shortened to
        // "/.../c.mp3" the tail has 5 of 11 characters, and path[5] is the slash. The size
        // comparison comes first to keep the index from becoming -1 when the tail is the whole
        // path.
        shape = path.endsWith(tail)
                && (tail.size() == path.size() || path[path.size() - tail.size() - 1] == QLatin1Char('/'));
    }
    check(shape, "the result is no shortening of the path; " + about);

    // The shortening is the first step that fits: at the result's own width
    // the same steps stop at the same text.
    if (fits)
        check(shorten(path, widthOf(result)) == result, "the result depends on more than its width; " + about);
}

// One selector serves all inputs, so setFilter() has to replace the rows of the previous input
// completely. It is a widget, so ensureApplication() must have run before the first call; it is
// never deleted.
TFilterComboBox& filterSelector()
{
    static TFilterComboBox* selector = [] {
        auto* s = new TFilterComboBox;
        s->createWindow();
        return s;
    }();
    return *selector;
}

// A mount table line for `e`, its fields escaped the way the kernel does.
QByteArray mountInfoLine(int id, const fs::MountEntry& e)
{
    // Spaces separate the fields and a newline ends the line, so these bytes are written as a
    // backslash and three octal digits: a space becomes \040 and a backslash \134.
    auto mangle = [](const QByteArray& field) {
        QByteArray out;
        for (char c : field) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                out += octal;
            } else {
                out += c;
            }
        }
        return out;
    };
    return QByteArray::number(id) + " 1 " + QByteArray::number(e.major) + ':' + QByteArray::number(e.minor) + ' '
           + mangle(e.root) + ' ' + mangle(e.mountPoint) + " rw - " + mangle(e.fsType) + ' ' + mangle(e.source)
           + " rw\n";
}

bool isUnderPlace(const QByteArray& path, const char* top)
{
    // The added slash keeps the comparison to whole folder names: "/dev/shm" lies under "/dev",
    // "/device" does not.
    return path == top || path.startsWith(QByteArray(top) + '/');
}

// Only inputs up to this size are decoded; larger pictures spend the
// fuzzer's time filling grey rows, and only their headers are read.
constexpr qint64 kMaxDecodedPixels = 2 * 1024 * 1024;

const QRegularExpression& jpegErrorPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^JPEG error #(\\d+)$"));
    return pattern;
}

// Requires the message to have the exact form and its number to be a message code of the JPEG
// library.
void checkJpegError(const EJPEG& e, const QByteArray& data)
{
    const QRegularExpressionMatch m = jpegErrorPattern().match(e.Message());
    check(m.hasMatch(), "a JPEG failure without its text: \"" + shown(e.Message()) + "\" for " + shown(data));
    if (m.hasMatch()) {
        const int code = m.captured(1).toInt();
        // Zero is no error code and JMSG_LASTMSGCODE only marks the end of the list. A number too
        // large for int converts to 0 and so fails here as well.
        check(code > 0 && code < JMSG_LASTMSGCODE,
              "a JPEG failure with no message code of the decoder: " + std::to_string(code));
    }
}

} // namespace

// Replaces the handler for the whole process; an empty function brings back aborting.
void setFailureHandler(std::function<void(const std::string&)> handler)
{
    failureHandler() = handler ? std::move(handler) : abortOnFailure;
}

// Keeps an application that already exists, so the targets can also run inside a program that made
// its own.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // The platform plugin is chosen while QApplication is constructed, so the variable must be set
    // before that. A value set from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    static int argc = 1;
    static char name[] = "sonvel-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);   // lives as long as the process
    (void)app;
}

// Input is a pattern, a NUL and a name: "*.mp3", NUL, "a/b.mp3" tests "*.mp3" against "ab.mp3".
// Without a NUL it is all name, tried against the program's masks only.
int fuzzMask(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size, 1024);
    const qsizetype nul = input.indexOf('\0');
    // A file name holds neither "/" nor NUL, and has at most 255 bytes.
    QByteArray name = nul < 0 ? input : input.mid(nul + 1);
    // Bytes are removed before the cut to 255, so the limit counts only those that stay in the
    // name.
    name.replace('\0', QByteArray()).replace('/', QByteArray());
    name.truncate(255);
    if (nul >= 0)
        checkMatch(input.left(std::min<qsizetype>(nul, 64)), name);
    for (const QByteArray& piece : kProgramPieces)
        checkMatch(piece, name);
    checkMatch(QByteArray(), name);
    return 0;
}

int fuzzMinimizeName(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    ensureApplication();
    // The first two bytes, high byte first, give a limit from 0 to 1199: 0x04 0xB5 is 1205 and
    // becomes 5.
    const int maxWidth = ((data[0] << 8) | data[1]) % 1200;
    const QString path = QString::fromUtf8(bytesOf(data + 2, size - 2, 1024));

    // Built when first reached, after ensureApplication(), because font metrics need a running GUI
    // application.
    static const QFontMetrics metrics(labelFont());
    checkShortening(
        path, maxWidth, [](const QString& s) { return metrics.horizontalAdvance(s); },
        [](const QString& p, int w) { return MinimizeName(p, metrics, w); }, "label font");

    // A second metric counts characters, so the same rules are tested without depending on any
    // installed font.
    const auto characters = [](const QString& s) { return int(s.size()); };
    checkShortening(
        path, maxWidth % 300, characters, [&](const QString& p, int w) { return MinimizeName(p, characters, w); },
        "character count");
    return 0;
}

int fuzzFilter(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    const QString filter = QString::fromUtf8(bytesOf(data, size, 16 * 1024));
    TFilterComboBox& selector = filterSelector();
    selector.setFilter(filter);

    const int rows = selector.count();
    const std::string about = "filter \"" + shown(filter) + "\"";
    check(selector.masks().size() == rows, "as many masks as descriptions; " + about);
    // A description counts only once a bar follows it. "A|*.a|B" has 2 bars and gives (2 + 1) / 2
    // = 1 row; "A|*.a|B|*.b" has 3 and gives 2; a text without bars gives none.
    check(rows == (filter.count(QLatin1Char('|')) + 1) / 2, "one row for every pair of bars; " + about);
    check(selector.currentIndex() == (rows > 0 ? 0 : -1), "row 0 is selected; " + about);
    check(selector.Mask() == (rows > 0 ? selector.masks().value(0) : QString()), "the selected mask; " + about);

    // The rows and masks put back together give the filter, less a last
    // description that has no mask.
    QString joined;
    // The second bound keeps the index valid when the mask count check failed and the handler
    // returned.
    for (int i = 0; i < rows && i < selector.masks().size(); ++i) {
        const QString description = selector.itemText(i);
        const QString mask = selector.masks()[i];
        check(!description.contains(QLatin1Char('|')) && !mask.contains(QLatin1Char('|')),
              "a bar inside a row; " + about);
        joined += (i > 0 ? QStringLiteral("|") : QString()) + description + QLatin1Char('|') + mask;
    }
    const QString rest = filter.mid(joined.size());
    // Three remainders are allowed: nothing, a bar with a last description as in "|B", or, with no
    // rows, the whole filter if it has no bar.
    check(filter.startsWith(joined) && (rest.isEmpty() || (rest.startsWith(QLatin1Char('|')) && rows > 0) ||
                                        (rows == 0 && !rest.contains(QLatin1Char('|')))),
          "rows and masks do not make up the filter; " + about);
    if (rest.startsWith(QLatin1Char('|')))
        check(!rest.mid(1).contains(QLatin1Char('|')), "a pair was left out; " + about);
    return 0;
}

int fuzzMountInfo(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = bytesOf(data, size, 64 * 1024);
    const std::vector<fs::MountEntry> entries = fs::parseMountInfo(text);
    // The extra one is for a last line without a newline.
    check(qsizetype(entries.size()) <= text.count('\n') + 1, "more entries than lines in " + shown(text));
    for (const fs::MountEntry& e : entries) {
        const std::string about = "entry \"" + shown(e.mountPoint) + "\" of " + shown(text);
        check(e.mountPoint.startsWith('/'), "a mount point that is not absolute; " + about);
        check(e.root.startsWith('/'), "a mounted root that is not absolute; " + about);
        check(!e.fsType.isEmpty(), "no file system type; " + about);
    }

    // The entries written out again read back the same.
    QByteArray again;
    // The ids are arbitrary, since they are not compared below. The pseudo and network flags are
    // not written either, so the parser has to reach them again from the other fields.
    for (std::size_t i = 0; i < entries.size(); ++i)
        again += mountInfoLine(int(i) + 20, entries[i]);
    const std::vector<fs::MountEntry> reread = fs::parseMountInfo(again);
    check(reread.size() == entries.size(), "entries written out read back as another number: " + shown(again));
    for (std::size_t i = 0; i < std::min(reread.size(), entries.size()); ++i) {
        const fs::MountEntry &a = entries[i], &b = reread[i];
        check(a.mountPoint == b.mountPoint && a.root == b.root && a.fsType == b.fsType && a.source == b.source
                  && a.major == b.major && a.minor == b.minor && a.pseudo == b.pseudo && a.network == b.network,
              "an entry reads back otherwise: " + shown(mountInfoLine(int(i), a)) + " gave "
                  + shown(mountInfoLine(int(i), b)));
    }

    // Drives from the entries, with a probe that finds no devices.
    fs::VolumeProbe probe("/nonexistent/sys", "/nonexistent/dev");
    const std::vector<fs::Drive> drives = fs::drivesFromMounts(entries, probe);
    std::set<QByteArray> points;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const fs::Drive& d = drives[i];
        const std::string about = "drive \"" + shown(d.mountPoint) + "\" of " + shown(text);
        check(points.insert(d.mountPoint).second, "a mount point listed twice; " + about);
        // A mount whose root is not "/" shows just a folder of a volume, so it alone does not
        // justify a drive.
        check(std::any_of(entries.begin(), entries.end(),
                          [&](const fs::MountEntry& e) { return e.mountPoint == d.mountPoint && e.root == "/"; }),
              "a drive that is no whole mounted volume; " + about);
        for (const char* place : {"/proc", "/sys", "/dev"})
            check(!isUnderPlace(d.mountPoint, place), "a system place listed; " + about);
        // The mount point as it is, the rest in lower case.
        const QString point = QString::fromUtf8(d.mountPoint);
        check(d.text.startsWith(point), "a row that does not start with its mount point; " + about);
        const QString rest = d.text.mid(point.size());
        check(rest == rest.toLower(), "capitals after the mount point; " + about);
        // Comparing neighbours is enough to prove the whole list sorted; case is ignored, and
        // equal texts may follow each other.
        if (i > 0)
            check(drives[i - 1].text.compare(d.text, Qt::CaseInsensitive) <= 0, "rows out of order; " + about);
    }
    return 0;
}

// Reads the header first, then decodes even if that failed, because both ways must agree on size
// and on the error.
int fuzzJpeg(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size, 1024 * 1024);
    JpegInfo info;
    QString headerError;
    try {
        info = readJpegHeader(bytes);
        check(info.width > 0 && info.height > 0, "a header read with no size: " + shown(bytes));
        check(info.components > 0 && info.components <= 4, "a header with " + std::to_string(info.components)
                                                                + " components");
    } catch (const EJPEG& e) {
        checkJpegError(e, bytes);
        headerError = e.Message();
    }
    // The product is taken in 64 bits, since 65535 x 65535 does not fit an int. A 1448 x 1448
    // picture is still decoded, 1449 x 1449 is not.
    if (headerError.isEmpty() && qint64(info.width) * info.height > kMaxDecodedPixels)
        return 0;
    try {
        JpegWarnings warnings;
        const QImage image = decodeJpeg(bytes, &warnings);
        check(headerError.isEmpty(), "decoded although the header failed: " + shown(bytes));
        check(!image.isNull() && image.format() == QImage::Format_RGB32, "not a true-colour picture");
        check(image.width() == info.width && image.height() == info.height,
              "the picture's size differs from its header's");
        check(warnings.count == 0 || warnings.firstCode > 0, "a warning without its code");
    } catch (const EJPEG& e) {
        checkJpegError(e, bytes);
        // A good header followed by a decoding error is allowed, as the picture data may be
        // damaged; a failed header must give the same message both times.
        if (!headerError.isEmpty())
            check(e.Message() == headerError, "the header and the decoder fail differently");
    }
    return 0;
}

// A refused clip must come with a reason; an accepted one must keep its size, frame count and
// frame time within bounds.
int fuzzAviClip(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size, 1024 * 1024);
    QString error;
    const std::optional<AviClip> clip = AviClip::parse(bytes, &error);
    if (!clip) {
        check(!error.isEmpty(), "a clip refused without a reason: " + shown(bytes));
        return 0;
    }
    const QSize size2 = clip->frameSize();
    check(size2.width() >= 1 && size2.height() >= 1 && size2.width() <= AviClip::MaxSide
              && size2.height() <= AviClip::MaxSide,
          "a frame size out of bounds");
    check(clip->frameCount() >= 1 && clip->frameCount() <= AviClip::MaxFrames, "a frame count out of bounds");
    // Every frame is fetched, so a fault in a late frame shows up as well as one in the first.
    for (int i = 0; i < clip->frameCount(); ++i) {
        const QImage& frame = clip->frame(i);
        check(frame.size() == size2 && frame.format() == QImage::Format_RGB32,
              "frame " + std::to_string(i) + " differs from the clip's size or format");
    }
    check(clip->microsecondsPerFrame() >= 1000 && clip->microsecondsPerFrame() <= 10000000,
          "a frame time out of bounds");
    return 0;
}

} // namespace fuzz
