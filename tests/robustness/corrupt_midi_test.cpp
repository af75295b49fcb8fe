// Damaged and illegal MIDI files played through the real player control and a
// confined media host (FluidSynth): absurd header and track sizes, illegal
// status bytes, messages with missing bytes, endless variable-length numbers,
// plus truncations and seeded bit flips of the committed tune. Each one plays
// or shows its error, none crashes or hangs the player, nothing reaches the
// network, and the undamaged tune plays right after it.
#include "robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

// Standard MIDI Files store numbers high byte first. The masks keep only the low 16 bits: 480 is
// 0x01E0 and gives the bytes 01 E0.
QByteArray be16(unsigned v)
{
    return QByteArray(1, char((v >> 8) & 0xFF)) + QByteArray(1, char(v & 0xFF));
}

// The four bytes must exist before put32be writes at offset 0, so the buffer is made at full size
// first.
QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    put32be(b, 0, v);
    return b;
}

// The length is only what the chunk claims: the same three 16-bit fields, six bytes, follow
// whatever is passed. A case can so lie about the size without moving the track behind it.
QByteArray header(unsigned format, unsigned tracks, unsigned division, std::uint32_t length = 6)
{
    return QByteArray("MThd", 4) + be32(length) + be16(format) + be16(tracks) + be16(division);
}

// A negative length means the true size of the events, while 0 and above is written as the claim.
// The parameter is 64 bits wide so that 0xFFFFFFFF arrives as a large positive number and is not
// taken for the default -1.
QByteArray track(const QByteArray& events, std::int64_t length = -1)
{
    return QByteArray("MTrk", 4) + be32(std::uint32_t(length < 0 ? events.size() : length)) + events;
}

// Takes ints so that status bytes of 0x80 and above, and computed ones such as 0x90 | channel, can
// stand in the braces without a cast each.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A short valid body: program change, two notes of a quarter each at 480
// ticks a quarter.
const QByteArray kNotes = bytes({0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                                 0x00, 0x90, 64, 100, 0x83, 0x60, 0x80, 64, 0});
// Delta time 0, then the end-of-track meta event FF 2F 00.
const QByteArray kEnd = bytes({0x00, 0xFF, 0x2F, 0x00});

// Builds whole files in memory instead of damaging the fixture. kNotes and kEnd make 25 valid
// bytes, so in most cases the one illegal part is what the label names; track-length-past-end, for
// instance, claims 5021 bytes and has 25.
std::vector<Input> midiCases()
{
    const QByteArray ok = header(0, 1, 480);
    // The RIFF pieces are built with explicit lengths because a size such as 04 00 00 00 holds
    // zero bytes, at which a plain C string would end.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"header-length-max", header(0, 1, 480, 0xFFFFFFFF) + track(kNotes + kEnd)},
        {"header-length-zero", header(0, 1, 480, 0) + track(kNotes + kEnd)},
        {"header-length-large", header(0, 1, 480, 4096) + track(kNotes + kEnd)},
        {"tracks-max", header(1, 0xFFFF, 480) + track(kNotes + kEnd)},
        {"tracks-zero", header(0, 0, 480) + track(kNotes + kEnd)},
        {"division-zero", header(0, 1, 0) + track(kNotes + kEnd)},
        {"division-smpte-odd", header(0, 1, 0x8001) + track(kNotes + kEnd)},
        {"format-unknown", header(0xFFFF, 1, 480) + track(kNotes + kEnd)},
        {"header-only", ok},
        {"magic-then-noise", QByteArray("MThd", 4) + QByteArray(200, char(0xA5))},
        {"track-length-max", ok + track(kNotes + kEnd, 0xFFFFFFFF)},
        {"track-length-zero", ok + track(kNotes + kEnd, 0)},
        {"track-length-past-end", ok + track(kNotes + kEnd, kNotes.size() + 5000)},
        {"track-without-end", ok + track(kNotes)},
        {"unknown-chunk-size-max", ok + QByteArray("XXXX", 4) + be32(0xFFFFFFF0) + track(kNotes + kEnd)},
        {"running-status-first", ok + track(bytes({0x00, 0x40, 0x7F}) + kNotes + kEnd)},
        {"undefined-status-f4", ok + track(bytes({0x00, 0xF4, 0x00, 0xF5}) + kNotes + kEnd)},
        {"undefined-status-fd", ok + track(bytes({0x00, 0xFD, 0x00, 0xF9, 0x12}) + kNotes + kEnd)},
        {"note-on-missing-bytes", ok + track(kNotes + bytes({0x00, 0x90, 60}))},
        {"note-on-data-out-of-range", ok + track(bytes({0x00, 0x90, 0x80, 0xFF}) + kNotes + kEnd)},
        {"pitch-bend-missing-byte", ok + track(kNotes + bytes({0x00, 0xE0, 0x40}))},
        {"sysex-unterminated", ok + track(kNotes + bytes({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x41, 0x10}))},
        {"sysex-length-past-end", ok + track(bytes({0x00, 0xF0, 0x7F, 0x41}) + kNotes + kEnd)},
        {"meta-length-max", ok + track(bytes({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'x'}) + kNotes + kEnd)},
        {"meta-tempo-zero", ok + track(bytes({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}) + kNotes + kEnd)},
        {"meta-tempo-short", ok + track(bytes({0x00, 0xFF, 0x51, 0x01, 0x07}) + kNotes + kEnd)},
        {"endless-delta", ok + track(QByteArray(64, char(0xFF)))},
        {"huge-delta", ok + track(bytes({0x8F, 0xFF, 0xFF, 0x7F, 0x90, 60, 100}) + kNotes + kEnd)},
        {"hundreds-of-notes-never-released", ok + track([] {
             // Notes 0, 3, up to 126 are 43 a channel, so 16 channels start 688 notes at tick 0
             // with no note-off for any of them.
             QByteArray e;
             for (int channel = 0; channel < 16; ++channel)
                 for (int note = 0; note < 128; note += 3)
                     e += bytes({0x00, 0x90 | channel, note, 127});
             // 83 60 is a delta of 3 * 128 + 96 = 480 ticks, which holds the notes for a quarter.
             // mid(1) drops kEnd's own delta of 0; left in, that byte would follow a finished
             // delta and be read as event data.
             return e + bytes({0x83, 0x60}) + kEnd.mid(1);
         }())},
        {"riff-midi-size-max", QByteArray("RIFF", 4) + QByteArray("\xFF\xFF\xFF\xFF", 4) + QByteArray("RMIDdata", 8)
                                   + QByteArray("\xFF\xFF\xFF\x7F", 4) + ok + track(kNotes + kEnd)},
        {"riff-midi-empty", QByteArray("RIFF", 4) + QByteArray("\x04\x00\x00\x00", 4) + QByteArray("RMID", 4)},
    };
    std::vector<Input> out;
    for (const auto& [label, body] : cases) {
        const std::string name = std::string("mid-") + label;
        out.push_back({name, named(name, "mid"), body});
    }
    return out;
}

class MidiCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(MidiCorpus, EachPlaysOrShowsItsError)
{
    playCorpus(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Inputs, MidiCorpus, ::testing::Values(
    Corpus{"MidiIllegalMessagesAndAbsurdSizes", "midi.illegal", "tune.mid",
           [](const Listener&) { return Batches{midiCases()}; }},
    Corpus{"MidiTruncationsAndBitFlips", "midi.damaged", "tune.mid", [](const Listener&) {
               // The seeds are constants, so a failing input can be made again by running the same
               // test.
               return Batches{truncations("mid", fixtureBytes("tune.mid"), "mid"),
                              bitFlips("mid", fixtureBytes("tune.mid"), "mid", 0x31D10001)};
           }},
    Corpus{"ForeignContentUnderTheMidiExtension", "midi.foreign", "tune.mid", [](const Listener& listener) {
               return Batches{foreignContent("mid", listener, 0x31D10002)};
           }}),
    corpusName);

} // namespace
