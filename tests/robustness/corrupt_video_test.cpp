// Damaged AVI and MPG files, derived at test time from the committed
// fixtures with fixed seeds, played through the real player control and a
// confined media host: each one plays or shows its error, none crashes or
// hangs the player, nothing reaches the network, and the undamaged file of
// its kind plays right after it.
#include "robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

// Where the fields of clip.avi are: found by their chunk names, so the
// cases follow the file if the fixture is made again.
struct AviLayout {
    // hdrl and movi hold the start of the enclosing LIST chunk, the others the start of the
    // chunk's name. For all of them the size field is therefore at offset + 4.
    qsizetype hdrl = -1, avih = -1, strh = -1, strf = -1, strhAudio = -1, strfAudio = -1, movi = -1, frame = -1,
              idx1 = -1;
};

// The order of the searches matters: the audio offsets start from the video ones, and frame and
// idx1 start from movi.
AviLayout aviLayout(const QByteArray& b)
{
    AviLayout l;
    // "hdrl" is a list type, which stands after "LIST" and a four-byte size. Going back 8 reaches
    // the "LIST" itself: a type found at 20 gives 12, with the size at 16.
    l.hdrl = b.indexOf("hdrl") - 8;
    l.avih = b.indexOf("avih");
    l.strh = b.indexOf("strh");
    l.strf = b.indexOf("strf");
    // Streams are told apart by order alone: the first strh and strf are taken as video, the
    // second as audio. Starting 4 bytes on steps over the name already found.
    l.strhAudio = b.indexOf("strh", l.strh + 4);
    l.strfAudio = b.indexOf("strf", l.strf + 4);
    l.movi = b.indexOf("movi") - 8;
    // Searching from movi keeps a chance match in the headers from being taken for the first
    // frame.
    l.frame = b.indexOf("00db", l.movi);
    l.idx1 = b.indexOf("idx1", l.movi);
    return l;
}

std::vector<Input> aviHeaderCases()
{
    const QByteArray good = fixtureBytes("clip.avi");
    // Offsets are measured once on the undamaged file. They hold for each case because the changes
    // overwrite bytes in place and none alters the length of the file.
    const AviLayout l = aviLayout(good);
    // Offsets of fields: a chunk's payload starts 8 bytes after its name.
    const qsizetype avih = l.avih + 8, strh = l.strh + 8, strf = l.strf + 8, strfAudio = l.strfAudio + 8;
    struct Case {
        const char* label;
        std::function<void(QByteArray&)> change;
    };
    // The lambdas capture the local offsets by reference, so they may only run inside this
    // function, as the loop below does.
    const Case cases[] = {
        {"riff-size-max", [](QByteArray& b) { put32le(b, 4, 0xFFFFFFFF); }},
        {"riff-size-zero", [](QByteArray& b) { put32le(b, 4, 0); }},
        {"hdrl-size-max", [&](QByteArray& b) { put32le(b, l.hdrl + 4, 0xFFFFFFFF); }},
        {"hdrl-size-small", [&](QByteArray& b) { put32le(b, l.hdrl + 4, 4); }},
        {"avih-size-max", [&](QByteArray& b) { put32le(b, l.avih + 4, 0xFFFFFFFF); }},
        {"avih-size-zero", [&](QByteArray& b) { put32le(b, l.avih + 4, 0); }},
        {"usec-per-frame-zero", [&](QByteArray& b) { put32le(b, avih + 0, 0); }},
        {"usec-per-frame-max", [&](QByteArray& b) { put32le(b, avih + 0, 0xFFFFFFFF); }},
        {"total-frames-max", [&](QByteArray& b) { put32le(b, avih + 16, 0xFFFFFFFF); }},
        {"streams-zero", [&](QByteArray& b) { put32le(b, avih + 24, 0); }},
        {"streams-max", [&](QByteArray& b) { put32le(b, avih + 24, 0xFFFFFFFF); }},
        {"buffer-size-max", [&](QByteArray& b) { put32le(b, avih + 28, 0xFFFFFFFF); }},
        {"frame-size-max", [&](QByteArray& b) {
             // Width and height of the main header, both at once.
             put32le(b, avih + 32, 0xFFFFFFFF);
             put32le(b, avih + 36, 0xFFFFFFFF);
         }},
        {"strh-type-unknown", [&](QByteArray& b) { b.replace(strh, 4, "zzzz"); }},
        {"strh-scale-zero", [&](QByteArray& b) { put32le(b, strh + 20, 0); }},
        {"strh-rate-zero", [&](QByteArray& b) { put32le(b, strh + 24, 0); }},
        {"strh-length-max", [&](QByteArray& b) { put32le(b, strh + 32, 0xFFFFFFFF); }},
        {"strh-size-max", [&](QByteArray& b) { put32le(b, l.strh + 4, 0xFFFFFFFF); }},
        {"strf-size-max", [&](QByteArray& b) { put32le(b, l.strf + 4, 0xFFFFFFFF); }},
        {"bitmap-header-size-max", [&](QByteArray& b) { put32le(b, strf + 0, 0xFFFFFFFF); }},
        {"bitmap-size-huge", [&](QByteArray& b) {
             // Width is the largest signed 32-bit value. The height, read as signed, is the
             // smallest one, -2147483648, whose absolute value does not fit in 32 bits.
             put32le(b, strf + 4, 0x7FFFFFFF);
             put32le(b, strf + 8, 0x80000000);
         }},
        {"bitmap-depth-zero", [&](QByteArray& b) { put16le(b, strf + 14, 0); }},
        {"audio-channels-zero", [&](QByteArray& b) { put16le(b, strfAudio + 2, 0); }},
        {"audio-rate-zero", [&](QByteArray& b) { put32le(b, strfAudio + 4, 0); }},
        {"audio-blockalign-zero", [&](QByteArray& b) { put16le(b, strfAudio + 12, 0); }},
        {"audio-strh-sample-size-max", [&](QByteArray& b) { put32le(b, l.strhAudio + 8 + 44, 0xFFFFFFFF); }},
        {"movi-size-max", [&](QByteArray& b) { put32le(b, l.movi + 4, 0xFFFFFFFF); }},
        {"movi-size-zero", [&](QByteArray& b) { put32le(b, l.movi + 4, 0); }},
        {"frame-chunk-size-max", [&](QByteArray& b) { put32le(b, l.frame + 4, 0xFFFFFFFF); }},
        {"idx1-size-max", [&](QByteArray& b) { put32le(b, l.idx1 + 4, 0xFFFFFFFF); }},
        {"idx1-offsets-max", [&](QByteArray& b) {
             // Index entries are 16 bytes: name, flags, offset at 8, size at 12. The bound admits
             // only whole entries, so the writes stay inside the buffer; the walk goes on to the
             // end of the file and does not use the size idx1 claims.
             for (qsizetype at = l.idx1 + 8; at + 16 <= b.size(); at += 16) {
                 put32le(b, at + 8, 0xFFFFFFF0);
                 put32le(b, at + 12, 0xFFFFFFF0);
             }
         }},
        {"idx1-sizes-zero", [&](QByteArray& b) {
             // The same walk, but the offsets stay correct and only the sizes become 0.
             for (qsizetype at = l.idx1 + 8; at + 16 <= b.size(); at += 16)
                 put32le(b, at + 12, 0);
         }},
    };
    std::vector<Input> out;
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up from one to the next.
        QByteArray b = good;
        c.change(b);
        const std::string label = std::string("avi-") + c.label;
        out.push_back({label, named(label, "avi"), b});
    }
    return out;
}

// MPEG program stream: pack and system headers, then PES packets.
std::vector<Input> mpgHeaderCases()
{
    const QByteArray good = fixtureBytes("clip.mpg");
    std::vector<Input> out;
    // Runs one change on its own copy of the clip and appends the result, so the cases do not
    // depend on their order.
    auto add = [&](const char* label, const std::function<void(QByteArray&)>& change) {
        QByteArray b = good;
        change(b);
        const std::string name = std::string("mpg-") + label;
        out.push_back({name, named(name, "mpg"), b});
    };
    add("pes-lengths-max", [](QByteArray& b) {
        // Every PES packet of the video and audio streams claims 64 kB.
        for (qsizetype at = b.indexOf(QByteArray("\x00\x00\x01", 3)); at >= 0 && at + 6 <= b.size();
             at = b.indexOf(QByteArray("\x00\x00\x01", 3), at + 3)) {
            // char may be signed, and then 0xE0 would compare as -32 and match neither id below.
            const unsigned char id = static_cast<unsigned char>(b[at + 3]);
            // 0xE0 is the first video stream and 0xC0 the first audio stream. The two bytes after
            // the id are the packet length, set to 0xFFFF = 65535; the loop's bound of at + 6
            // keeps both inside the buffer.
            if (id == 0xE0 || id == 0xC0) {
                b[at + 4] = char(0xFF);
                b[at + 5] = char(0xFF);
            }
        }
    });
    // The three bytes after the sequence start code hold a 12-bit width and a 12-bit height, so
    // clearing them gives a picture of 0 by 0. Only the first sequence header is changed.
    add("sequence-size-zero", [](QByteArray& b) {
        // The explicit length is needed: the pattern begins with zero bytes and would be empty as
        // a plain C string.
        const qsizetype seq = b.indexOf(QByteArray("\x00\x00\x01\xB3", 4));
        if (seq >= 0)
            for (int k = 4; k < 7; ++k)
                b[seq + k] = 0;
    });
    // The two bytes written are the length field of the system header, which then claims 65535
    // bytes; the stream entries behind it stay as they were.
    add("system-header-streams-max", [](QByteArray& b) {
        const qsizetype sys = b.indexOf(QByteArray("\x00\x00\x01\xBB", 4));
        if (sys >= 0) {
            b[sys + 4] = char(0xFF);
            b[sys + 5] = char(0xFF);
        }
    });
    return out;
}

// Adds nothing to the fixture; it gives this file's tests a suite name of their own and Corpus as
// their parameter.
class VideoCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(VideoCorpus, EachPlaysOrShowsItsError)
{
    playCorpus(GetParam());
}

// Each Corpus becomes one test. Its inputs come from a lambda, so fixtures are read when that is
// called and not while the tests are being registered.
INSTANTIATE_TEST_SUITE_P(Inputs, VideoCorpus, ::testing::Values(
    Corpus{"AviTruncations", "avi.truncations", "clip.avi", [](const Listener&) {
               return Batches{truncations("avi", fixtureBytes("clip.avi"), "avi")};
           }},
    Corpus{"AviBitFlips", "avi.bitflips", "clip.avi", [](const Listener&) {
               return Batches{bitFlips("avi", fixtureBytes("clip.avi"), "avi", 0xA71C0001)};
           }},
    Corpus{"AviAbsurdHeaders", "avi.headers", "clip.avi", [](const Listener&) { return Batches{aviHeaderCases()}; }},
    Corpus{"MpgTruncationsBitFlipsAndHeaders", "mpg.damaged", "clip.mpg", [](const Listener&) {
               // Three batches in one test, each built from the same undamaged clip.
               return Batches{truncations("mpg", fixtureBytes("clip.mpg"), "mpg"),
                              bitFlips("mpg", fixtureBytes("clip.mpg"), "mpg", 0xA71C0002), mpgHeaderCases()};
           }},
    Corpus{"ForeignContentUnderEveryVideoExtension", "video.foreign", "clip.avi", [](const Listener& listener) {
               Batches batches;
               // Both extensions use the same seed, and each gets a batch of its own.
               for (const char* ext : {"avi", "mpg"})
                   batches.push_back(foreignContent(ext, listener, 0xA71C0003));
               return batches;
           }}),
    corpusName);

} // namespace
