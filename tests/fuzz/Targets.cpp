/*
 * Turns arbitrary input bytes into calls on the program's own parsers and tests each result
 * against rules that must hold for any input, or against a second way of getting the same answer.
 * Each target cuts its input to a size limit, shapes it into arguments, runs the code and passes
 * every condition through check(), which hands a broken one to a single process-wide handler. That
 * handler may return, so code after a check has to cope with a result that has just failed it. The
 * targets that use widgets or fonts call ensureApplication() first. The media target differs in
 * keeping a conversation going: a scripted host and the real client share one thread, and the
 * input decides who acts next.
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
#include "platform/media/ErrorTexts.h"
#include "platform/media/HostProcess.h"
#include "platform/media/MciClient.h"
#include "protocol/MciErrors.h"
#include "protocol/Protocol.h"
#include "controls/Percentage.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/socket.h>
#include <unistd.h>
#include <jpeglib.h>   // jerror.h needs its types
#include <jerror.h>

namespace fuzz {
namespace {

void abortOnFailure(const std::string& message)
{
    std::fprintf(stderr, "broken invariant: %s\n", message.c_str());
    std::abort();
}

// Holding the handler in a function-local static means it exists from the first call on, whatever
// order other statics are built in. It is returned by reference because setFailureHandler()
// assigns through it.
std::function<void(const std::string&)>& failureHandler()
{
    static std::function<void(const std::string&)> handler = abortOnFailure;
    return handler;
}

// The bytes of an input in a form that fits a message line.
std::string shown(const QByteArray& bytes)
{
    std::string out;
    // Only the first 200 bytes are shown. Each can grow to four characters, so a message part
    // stays below about 800 characters.
    for (char c : bytes.left(200)) {
        // Without the cast a byte above 0x7F could be negative, fail the range test for the wrong
        // reason and print as a sign-extended number. The backslash is escaped as well, so an
        // escape in the message can't be confused with the same characters in the input. A newline
        // comes out as \x0a.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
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

// Returns normally after a failure if the installed handler does, as a recording one may. The
// message argument is built by the caller even when the condition holds.
void check(bool ok, const std::string& what)
{
    if (!ok)
        failureHandler()(what);
}

// Copies the front of the input and drops what lies past the limit. The copy ends in a NUL of its
// own, which the raw input does not, so constData() can go to functions that take C strings.
QByteArray bytesOf(const std::uint8_t* data, std::size_t size, std::size_t limit)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min(size, limit)));
}

bool isAscii(const QByteArray& b)
{
    return std::all_of(b.begin(), b.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// "*" is any run of characters, "?" exactly one, everything else itself,
// letter case ignored. For ASCII patterns and names only.
bool referenceMatch(const QByteArray& pattern, const QByteArray& name)
{
    // Works through the pattern one character at a time, keeping one row of answers for all
    // prefixes of the name. For "*.a" and "b.A" the row starts as 1000, becomes 1111 after the
    // star, 0010 after the dot and 0001 after the "a"; the last cell is the result. The cost is
    // pattern length times name length, with no backtracking.
    const qsizetype p = pattern.size(), n = name.size();
    // can[j]: the pattern read so far matches the first j characters of the name.
    std::vector<char> can(size_t(n + 1), 0), next(size_t(n + 1));
    // An empty pattern matches just the empty prefix.
    can[0] = 1;
    for (qsizetype i = 0; i < p; ++i) {
        const char pc = pattern[i];
        // After the swap this row still holds answers from two characters ago, and the loop below
        // leaves some cells unwritten, such as cell 0 for anything but a star.
        std::fill(next.begin(), next.end(), 0);
        for (qsizetype j = 0; j <= n; ++j) {
            // A star either matches nothing, which keeps can[j], or takes one more character,
            // which extends next[j - 1]. The second case reads a cell of the row being filled, so
            // j has to run upwards.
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

// Asks up to three matchers the same question. Neither argument may contain a NUL, because
// fnmatch() stops at the first one while matchesPattern() is given the length of the name.
void checkMatch(const QByteArray& pattern, const QByteArray& name)
{
    const bool matched = fs::matchesPattern(pattern, name.constData(), std::size_t(name.size()));
    const std::string pair = "pattern \"" + shown(pattern) + "\", name \"" + shown(name) + "\"";
    // An empty pattern has to match nothing, not even an empty name. The other two matchers would
    // accept that pair, so this case ends before they are asked.
    if (pattern.isEmpty()) {
        check(!matched, "an empty pattern matched: " + pair);
        return;
    }
    // FNM_NOESCAPE makes a backslash an ordinary character. Without FNM_PERIOD, wildcards also
    // match a leading dot. A nonzero result of any kind counts as no match.
    const bool byFnmatch = fnmatch(pattern.constData(), name.constData(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
    check(matched == byFnmatch, "search and fnmatch disagree on " + pair);
    // The reference works on single bytes and knows no bracket sets, so it has a say only on ASCII
    // input whose pattern has no "[". A bracket in the name is an ordinary character and does no
    // harm.
    if (isAscii(pattern) && isAscii(name) && !pattern.contains('['))
        check(matched == referenceMatch(pattern, name), "search and the reference matcher disagree on " + pair);
}

QFont labelFont()
{
    QFont font(installedFace(QStringLiteral("MS Sans Serif"), true));
    // A size in pixels, unlike one in points, does not vary with the screen's resolution.
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// What must hold of one shortening, whatever the widths of the texts.
void checkShortening(const QString& path, int maxWidth, const std::function<int(const QString&)>& widthOf,
                     const std::function<QString(const QString&, int)>& shorten, const char* metric)
{
    const QString result = shorten(path, maxWidth);
    // Without a slash lastIndexOf() gives -1, so the name is the whole path. A path that ends in a
    // slash has an empty name, and the endsWith() check below then holds trivially.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const std::string about = std::string(metric) + ", limit " + std::to_string(maxWidth) + ": \"" + shown(path)
                              + "\" -> \"" + shown(result) + "\"";
    check(result.endsWith(name), "the name is not kept whole; " + about);
    if (widthOf(path) <= maxWidth)
        check(result == path, "a path that fits was changed; " + about);
    const bool fits = widthOf(result) <= maxWidth;
    // Exceeding the limit is allowed in one case, when only the bare name is left and there is no
    // folder to drop.
    check(fits || result == name, "the result is too wide although folders are left; " + about);

    // Unchanged, the bare name, or a marker followed by a tail of the path
    // that starts at a folder boundary.
    bool shape = result == path || result == name;
    for (const QString& marker : {QStringLiteral("/.../"), QStringLiteral(".../")}) {
        if (shape || !result.startsWith(marker))
            continue;
        const QString tail = result.mid(marker.size());
        // The character before the tail must be a slash. For "/music/old/a.mp3" shortened to
        // "/.../old/a.mp3" the tail has 9 of 16 characters, and index 6 is the slash after
        // "music". The size comparison comes first because a tail as long as the path would give
        // index -1.
        shape = path.endsWith(tail)
                && (tail.size() == path.size() || path[path.size() - tail.size() - 1] == QLatin1Char('/'));
    }
    check(shape, "the result is no shortening of the path; " + about);

    // The shortening is the first step that fits: at the result's own width
    // the same steps stop at the same text.
    if (fits)
        check(shorten(path, widthOf(result)) == result, "the result depends on more than its width; " + about);
}

// One selector serves all inputs and is never deleted, so setFilter() has to replace whatever the
// previous input left behind; leftover rows would fail the row count check. ensureApplication()
// must have run before the first call.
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
    // These four characters would otherwise split a field, end the line or look like an escape. A
    // space becomes \040 and a backslash \134, so the buffer needs four characters and the closing
    // NUL.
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
    // Ids and options are fixed, since the comparison in fuzzMountInfo() does not look at them.
    // The lone "-" follows the options directly because no optional fields are written.
    return QByteArray::number(id) + " 1 " + QByteArray::number(e.major) + ':' + QByteArray::number(e.minor) + ' '
           + mangle(e.root) + ' ' + mangle(e.mountPoint) + " rw - " + mangle(e.fsType) + ' ' + mangle(e.source)
           + " rw\n";
}

bool isUnderPlace(const QByteArray& path, const char* top)
{
    // The added slash keeps a path such as "/devices" from counting as part of "/dev".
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

void checkJpegError(const EJPEG& e, const QByteArray& data)
{
    const QRegularExpressionMatch m = jpegErrorPattern().match(e.Message());
    check(m.hasMatch(), "a JPEG failure without its text: \"" + shown(e.Message()) + "\" for " + shown(data));
    if (m.hasMatch()) {
        // toInt() gives 0 when the digits do not fit an int, so an absurdly long number fails the
        // range check too. JMSG_LASTMSGCODE closes the library's list of codes and is not itself a
        // message.
        const int code = m.captured(1).toInt();
        check(code > 0 && code < JMSG_LASTMSGCODE,
              "a JPEG failure with no message code of the decoder: " + std::to_string(code));
    }
}

} // namespace

// The handler is shared by all targets and replaced without a lock, so set it before any target
// runs on another thread.
void setFailureHandler(std::function<void(const std::string&)> handler)
{
    failureHandler() = handler ? std::move(handler) : abortOnFailure;
}

void ensureApplication()
{
    // An application made by the caller, for example a test runner, is used as it is.
    if (QCoreApplication::instance())
        return;
    // Qt reads this variable while the application object is being constructed, so it must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv for as long as it lives, so they must not be
    // locals on the stack.
    static int argc = 1;
    static char name[] = "sonvel-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);   // lives as long as the process
    (void)app;
}

// Splits the input at its first NUL, so "a*", NUL, "b/c" gives the pattern "a*" and the name "bc".
// Without a NUL the whole input is the name, and just the fixed patterns are tried.
int fuzzMask(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = bytesOf(data, size, 1024);
    const qsizetype nul = input.indexOf('\0');
    // A file name holds neither "/" nor NUL, and has at most 255 bytes.
    QByteArray name = nul < 0 ? input : input.mid(nul + 1);
    // Forbidden bytes go first and the cut comes after, so the 255 bytes are counted on what
    // remains. Removing NULs also keeps fnmatch() from seeing a shorter name than the program's
    // matcher.
    name.replace('\0', QByteArray()).replace('/', QByteArray());
    name.truncate(255);
    // The pattern ends before the first NUL, so it holds none. Its limit of 64 bytes bounds the
    // work the matchers can be made to do.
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
    // The two bytes are read high byte first and reduced to 0..1199: 0x05 0x00 is 1280 and gives a
    // limit of 80.
    const int maxWidth = ((data[0] << 8) | data[1]) % 1200;
    // fromUtf8() puts replacement characters where the bytes are not valid UTF-8, so any input
    // yields a path.
    const QString path = QString::fromUtf8(bytesOf(data + 2, size - 2, 1024));

    // Built on the first call and then kept. It has to come after ensureApplication(), since font
    // metrics need the application object.
    static const QFontMetrics metrics(labelFont());
    checkShortening(
        path, maxWidth, [](const QString& s) { return metrics.horizontalAdvance(s); },
        [](const QString& p, int w) { return MinimizeName(p, metrics, w); }, "label font");

    // A second run counts every UTF-16 unit as one wide, which gives results that do not depend on
    // the installed fonts. The limit is reduced again, to 0..299, to suit widths in characters
    // instead of pixels.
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
    // "a|b|c|d" has three bars and gives two rows; "a|b|c" has two and gives one, because "c" has
    // no mask; a text without bars gives none.
    check(rows == (filter.count(QLatin1Char('|')) + 1) / 2, "one row for every pair of bars; " + about);
    check(selector.currentIndex() == (rows > 0 ? 0 : -1), "row 0 is selected; " + about);
    // value(0) yields an empty string if the list is empty, so this line holds up even after the
    // count check above has failed and returned.
    check(selector.Mask() == (rows > 0 ? selector.masks().value(0) : QString()), "the selected mask; " + about);

    // The rows and masks put back together give the filter, less a last
    // description that has no mask.
    QString joined;
    // Both bounds are tested because the two counts may differ when the handler returns.
    for (int i = 0; i < rows && i < selector.masks().size(); ++i) {
        const QString description = selector.itemText(i);
        const QString mask = selector.masks()[i];
        check(!description.contains(QLatin1Char('|')) && !mask.contains(QLatin1Char('|')),
              "a bar inside a row; " + about);
        joined += (i > 0 ? QStringLiteral("|") : QString()) + description + QLatin1Char('|') + mask;
    }
    const QString rest = filter.mid(joined.size());
    // For "a|b|c" the joined text is "a|b" and the rest is "|c". The rest may be empty, may start
    // with a bar after at least one row, or may be the whole filter if that has no bar.
    check(filter.startsWith(joined) && (rest.isEmpty() || (rest.startsWith(QLatin1Char('|')) && rows > 0) ||
                                        (rows == 0 && !rest.contains(QLatin1Char('|')))),
          "rows and masks do not make up the filter; " + about);
    // A second bar in the rest would mean a full description and mask that never became a row.
    if (rest.startsWith(QLatin1Char('|')))
        check(!rest.mid(1).contains(QLatin1Char('|')), "a pair was left out; " + about);
    return 0;
}

int fuzzMountInfo(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = bytesOf(data, size, 64 * 1024);
    const std::vector<fs::MountEntry> entries = fs::parseMountInfo(text);
    // The last line need not end in a newline, hence the one added.
    check(qsizetype(entries.size()) <= text.count('\n') + 1, "more entries than lines in " + shown(text));
    for (const fs::MountEntry& e : entries) {
        const std::string about = "entry \"" + shown(e.mountPoint) + "\" of " + shown(text);
        check(e.mountPoint.startsWith('/'), "a mount point that is not absolute; " + about);
        check(e.root.startsWith('/'), "a mounted root that is not absolute; " + about);
        check(!e.fsType.isEmpty(), "no file system type; " + about);
    }

    // The entries written out again read back the same.
    QByteArray again;
    for (std::size_t i = 0; i < entries.size(); ++i)
        again += mountInfoLine(int(i) + 20, entries[i]);
    // The text parsed here is built from entries the parser itself accepted, so a difference
    // points to the reading or escaping of a field and not to odd input.
    const std::vector<fs::MountEntry> reread = fs::parseMountInfo(again);
    check(reread.size() == entries.size(), "entries written out read back as another number: " + shown(again));
    // The shorter length is used because the count check above may have failed and returned.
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
    // insert() reports false for a value already present, which is how a repeated mount point
    // shows.
    std::set<QByteArray> points;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const fs::Drive& d = drives[i];
        const std::string about = "drive \"" + shown(d.mountPoint) + "\" of " + shown(text);
        check(points.insert(d.mountPoint).second, "a mount point listed twice; " + about);
        // A root other than "/" belongs to a mount that shows just a folder of a volume, and such
        // an entry alone does not justify a drive.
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
        // Neighbours are compared without regard to case, and equal texts may follow each other.
        if (i > 0)
            check(drives[i - 1].text.compare(d.text, Qt::CaseInsensitive) <= 0, "rows out of order; " + about);
    }
    return 0;
}

// Reads the same bytes twice, header alone and then the full decode, and requires the two to
// agree: on size when both succeed, on the message when the header fails.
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
    // The product is taken in 64 bits, because 65535 by 65535 does not fit an int. After a header
    // failure there is no size to judge, so the decoder still runs and has to fail as well.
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
        // A good header followed by a failing decode is allowed, since the damage may lie further
        // on. The texts must be equal just when the header failed too.
        if (!headerError.isEmpty())
            check(e.Message() == headerError, "the header and the decoder fail differently");
    }
    return 0;
}

// A refused clip must come with a reason. An accepted one must stay within the class's limits and
// have every frame in the same size and format, so that a caller can draw any frame without
// looking again.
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
    for (int i = 0; i < clip->frameCount(); ++i) {
        const QImage& frame = clip->frame(i);
        check(frame.size() == size2 && frame.format() == QImage::Format_RGB32,
              "frame " + std::to_string(i) + " differs from the clip's size or format");
    }
    // The bounds are 1 millisecond and 10 seconds.
    check(clip->microsecondsPerFrame() >= 1000 && clip->microsecondsPerFrame() <= 10000000,
          "a frame time out of bounds");
    return 0;
}

namespace {

namespace proto = mci::protocol;

// The bytes of a fuzz input, read from the front; zeros once it is used up.
class Reader {
public:
    // Keeps a pointer to the input without copying it, so the input must outlive the reader.
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    // Puts the first byte lowest: 0x34 0x12 read as two bytes is 0x1234. At most eight bytes fit
    // the result. The position stops at the end, so done() stays true while zeros are handed out.
    std::uint64_t take(int bytes)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t(m_at < m_size ? m_data[m_at++] : 0) << (8 * i);
        return v;
    }
    std::uint8_t byte() { return std::uint8_t(take(1)); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The host's end of the client's channel, written by the fuzz input from the
// same thread: what the host would send is queued before each command. It
// reads the client's requests so that an answer can name the next one's
// sequence number.
class ScriptedHost : public mci::HostProcess {
public:
    explicit ScriptedHost(mci::HostOptions options) : HostProcess(std::move(options)) {}
    ~ScriptedHost() override { end(0); }

    // Stands in for launching a process. It ends any earlier channel, makes a new socket pair,
    // keeps one end and returns the other, which this class never closes. A failed socketpair()
    // gives -1.
    int start() override
    {
        end(0);
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
            return -1;
        // Only the host's own end is made non-blocking. With one thread for both sides, waiting on
        // an empty or full channel here would wait for ever.
        m_fd = sv[1];
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        ++m_starts;
        // The greeting is already queued when start() returns, because nothing else could send it
        // while the client waits on this thread.
        proto::Message hello;
        hello.op = proto::Op::Hello;
        send(hello);
        return sv[0];
    }
    void end(int) override
    {
        if (m_fd < 0)
            return;
        // Requests still in the channel are read before it closes, so the last sequence and
        // generation numbers stay known. Setting the descriptor to -1 afterwards makes a second
        // end() do nothing.
        readRequests();
        ::close(m_fd);
        m_fd = -1;
    }
    qint64 pid() const override { return -1; }

    // Empties the channel and keeps just the latest nonzero numbers. It stops at the first result
    // that is not a whole message.
    void readRequests()
    {
        proto::Message m;
        while (m_fd >= 0 && proto::receiveMessage(m_fd, m) == proto::Received::Message)
        {
            if (m.seq != 0)
                m_lastSeq = m.seq;
            if (m.generation != 0)
                m_lastGeneration = m.generation;
        }
    }
    // False when the channel is full or gone.
    bool send(const proto::Message& m) { return m_fd >= 0 && proto::sendMessage(m_fd, m); }
    bool sendRaw(const std::string& bytes)
    {
        // Goes past sendMessage(), so the bytes need not form a message. MSG_NOSIGNAL turns a
        // write to a closed peer into an error instead of a SIGPIPE that would end the process.
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
    }
    void hangUp() { end(0); }
    std::uint32_t lastSeq() const { return m_lastSeq; }
    std::uint32_t lastGeneration() const { return m_lastGeneration; }
    int starts() const { return m_starts; }

private:
    int m_fd = -1;
    std::uint32_t m_lastSeq = 0;
    std::uint32_t m_lastGeneration = 0;
    int m_starts = 0;
};

// Small picks choose a listed value, mostly limits of number ranges and values next to or inside
// the protocol's own. Picks from there up to 199 spread over a few thousand either side of zero,
// so 100 gives 700. From 200 on, eight raw bytes are used.
std::int64_t valueFrom(Reader& in)
{
    static const std::int64_t kValues[] = {0, 1, -1, 2, 100, 60000, INT32_MAX, INT32_MIN, std::int64_t(INT32_MAX) + 1,
                                           INT64_MAX, INT64_MIN, proto::kModePlaying, proto::kModeStopped,
                                           proto::kModePaused, proto::kModeNotReady - 1, proto::kModeOpen + 1,
                                           proto::kSuccessful, proto::kSuperseded, proto::kAborted, proto::kFailure,
                                           3, 5, proto::kCanPlay | proto::kHasVideo, proto::kTypeDigitalVideo, 7};
    const std::uint8_t pick = in.byte();
    if (pick < std::size(kValues))
        return kValues[pick];
    if (pick < 200)
        return std::int64_t(pick) * 37 - 3000;
    return std::int64_t(in.take(8));
}

// One message as a host could send it: its parts picked by the input, most
// from values that mean something to the client, any of them raw.
proto::Message messageFrom(Reader& in, const ScriptedHost& host, mci::DeviceId lastDevice)
{
    // Bytes are consumed in the order of the statements below. Moving one of them, or changing the
    // tables, gives every saved input another meaning.
    const std::uint32_t lastGeneration = host.lastGeneration();
    static const proto::Op kOps[] = {proto::Op::Reply, proto::Op::Notice, proto::Op::Hello, proto::Op::Open,
                                     proto::Op::Status, proto::Op::TestHang, proto::Op::Key,
                                     proto::Op::Activation};
    static const std::uint32_t kErrors[] = {mci::err::kNone, mci::err::kMissingCodec, mci::err::kInvalidFile,
                                            mci::err::kHostTimeout, mci::err::kDeviceLost,
                                            mci::err::kMissingCodecBase, mci::err::kInternal, 0xFFFFFFFFu};
    proto::Message m;
    m.op = kOps[in.byte() % std::size(kOps)];
    const std::uint8_t seq = in.byte();
    // One past the last sequence number lets a reply wait in the channel before the command it
    // answers is given. The other cases are a repeat of the last number, zero, and any number: the
    // bytes 4, 5, 6 and 7 select them in that order.
    m.seq = seq % 4 == 0 ? host.lastSeq() + 1 : seq % 4 == 1 ? host.lastSeq() : seq % 4 == 2 ? 0 : std::uint32_t(in.take(4));
    const std::uint8_t device = in.byte();
    m.device = device % 3 == 0 ? lastDevice : device % 3 == 1 ? lastDevice + 1u : std::uint32_t(in.take(4));
    const std::uint8_t generation = in.byte();
    m.generation = generation % 3 == 0 ? lastGeneration : generation % 3 == 1 ? lastGeneration + 1 : std::uint32_t(in.take(4));
    const std::uint8_t error = in.byte();
    m.error = error < 200 ? kErrors[error % std::size(kErrors)] : std::uint32_t(in.take(4));
    m.flags = in.byte() < 240 ? 0 : std::uint32_t(in.take(4));
    for (std::int64_t& v : m.values)
        v = valueFrom(in);
    // The length is capped so that header and text together stay within the protocol's largest
    // message.
    const std::size_t textSize = std::min<std::size_t>(in.take(2), proto::kMaxMessage - proto::kHeaderSize);
    // One byte is repeated for the whole text, so a long text costs the input just three bytes.
    m.text.assign(textSize, char(in.byte()));
    return m;
}

void runEvents()
{
    // Several rounds, so that work queued during one of them can run in the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int fuzzMediaReplies(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    Reader in(data, std::min<std::size_t>(size, 64 * 1024));
    mci::HostOptions options;
    // Many scripts never send the answer a command waits for. Short timeouts keep such an input
    // from taking seconds.
    options.commandTimeoutMs = 5;
    options.openTimeoutMs = 5;
    options.startTimeoutMs = 5;
    // The client takes ownership of the host. The reference is taken before the move and is valid
    // for as long as the client lives.
    auto owned = std::make_unique<ScriptedHost>(options);
    ScriptedHost& host = *owned;
    mci::MciClient client(std::move(owned));

    // The test's own record of what the client has promised: which devices are open, and how many
    // notices each can still receive. Both change only after a command has succeeded.
    std::set<mci::DeviceId> open;
    std::map<mci::DeviceId, int> owed;   // notices a device may still get
    mci::DeviceId lastDevice = 1;
    QObject::connect(&client, &mci::MediaClient::noticed, [&](mci::DeviceId id, mci::Notify n) {
        check(open.count(id) == 1, "a notice for device " + std::to_string(id) + ", which is not open");
        check(n == mci::Notify::Successful || n == mci::Notify::Superseded || n == mci::Notify::Aborted
                  || n == mci::Notify::Failure,
              "a notice of kind " + std::to_string(int(n)));
        // The count is compared before it is lowered, so each accepted play or resume pays for one
        // notice. It is an upper limit: a notice that never arrives is not reported.
        check(owed[id]-- > 0, "more notices for device " + std::to_string(id) + " than plays that asked for one");
    });
    // Applied to successful results too, so code 0 also needs a text.
    const auto sayable = [](mci::ErrorCode e, const char* command) {
        const QString text = mci::errorText(e);
        check(text != QStringLiteral("Unknown error code"),
              std::string(command) + " failed with code " + std::to_string(e) + ", which has no text");
        check(text.size() <= 400, std::string(command) + "'s error text has " + std::to_string(text.size()) + " characters");
    };
    const auto sane = [](std::int32_t position, std::int32_t length) {
        check(position >= 0 && length >= 0, "position " + std::to_string(position) + ", length " + std::to_string(length));
        // A length of 0 sets no bound on the position. The callers below use this to test a
        // position or a length by itself, with 0 for the other.
        if (length > 0) {
            check(position <= length, "position " + std::to_string(position) + " past length " + std::to_string(length));
            const auto percent = percentage(position, length);
            check(percent && *percent >= 0 && *percent <= 100, "a percentage out of 0..100");
        }
    };

    // The cap on steps bounds the time for one input, and a script also ends once its bytes are
    // used up.
    for (int steps = 0; steps < 64 && !in.done(); ++steps) {
        // Done before each step, so that a message built in it can refer to the command just
        // given.
        host.readRequests();
        const std::uint8_t step = in.byte();
        switch (step % 8) {
        case 0:
        case 1: // what the host sends next
            host.send(messageFrom(in, host, lastDevice));
            break;
        case 2: { // a flood: one message again and again, read from the event loop meanwhile
            const proto::Message m = messageFrom(in, host, lastDevice);
            const int count = 1 + int(in.take(2) % 2000);
            // A send that fails usually means a full channel, so the event loop runs to let the
            // client empty it. The message that failed is not sent again, and the flood goes on
            // with the next.
            for (int i = 0; i < count; ++i)
                if (!host.send(m))
                    runEvents();
            break;
        }
        case 3: { // a datagram that is no message
            // Up to 63 copies of one byte. An empty datagram reads as zero bytes, just as a closed
            // channel does.
            std::string bytes(in.byte() % 64, char(in.byte()));
            host.sendRaw(bytes);
            break;
        }
        case 4:
            runEvents();
            break;
        case 5:
            // Asks for a second byte so that hang-ups stay rare and most scripts keep their
            // channel for longer.
            if (in.byte() % 8 == 0)
                host.hangUp();
            break;
        default: { // a command
            const std::uint8_t pick = in.byte();
            // The high bit swaps the last opened device for one named by the input, which need not
            // exist. A pick of 0x82 is 130, and 130 % 11 is 9, so it asks for the length of such a
            // device. The last device may itself be closed by now, or never opened, as the initial
            // 1 is.
            const mci::DeviceId id = pick & 0x80 ? mci::DeviceId(in.take(2)) : lastDevice;
            mci::ErrorCode e = 0;
            std::int32_t position = 0, length = 0, value = 0;
            mci::Capabilities caps;
            const char* name = "";
            switch (pick % 11) {
            case 0: {
                name = "open";
                mci::DeviceId opened = 0;
                e = client.open("/fuzz.wav", opened);
                // Checked both ways: success must name a nonzero device, and failure must leave
                // the 0 in place.
                check((e == 0) == (opened != 0), "an open's result and device disagree");
                if (e == 0) {
                    open.insert(opened);
                    // An id may be given out again after a close, and must not inherit notices
                    // owed to its earlier use.
                    owed[opened] = 0;
                    lastDevice = opened;
                }
                break;
            }
            case 1:
                name = "close";
                e = client.close(id);
                if (e == 0)
                    open.erase(id);
                break;
            case 2:
            case 3:
                name = pick % 11 == 2 ? "play" : "resume";
                // Passing true asks for a notice, which is why success raises the count of those
                // owed.
                e = pick % 11 == 2 ? client.play(id, true) : client.resume(id, true);
                if (e == 0)
                    ++owed[id];
                break;
            case 4: name = "pause"; e = client.pause(id); break;
            case 5: name = "stop"; e = client.stop(id); break;
            case 6: name = "seek"; e = client.seekToStart(id); break;
            case 7:
                name = "position and length";
                e = client.positionAndLength(id, position, length);
                if (e == 0)
                    sane(position, length);
                break;
            case 8:
                name = "position";
                e = client.status(id, mci::StatusItem::Position, value);
                if (e == 0)
                    sane(value, 0);
                break;
            case 9:
                name = "length";
                e = client.status(id, mci::StatusItem::Length, value);
                if (e == 0)
                    sane(0, value);
                break;
            default:
                name = "mode";
                e = client.status(id, mci::StatusItem::Mode, value);
                if (e == 0)
                    check(value >= int(mci::Mode::NotReady) && value <= int(mci::Mode::Open),
                          "mode " + std::to_string(value));
                // Just the error code is judged here; the capabilities themselves are not looked
                // at.
                sayable(client.capabilities(id, caps), "capabilities");
                break;
            }
            sayable(e, name);
            break;
        }
        }
    }
    // Lets notices still queued after the last step reach the checks while the client is alive.
    runEvents();
    return 0;
}

} // namespace fuzz
