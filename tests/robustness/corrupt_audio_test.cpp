// Damaged WAV, MP3 and WMA files, derived at test time from the committed
// fixtures with fixed seeds, played through the real player control and a
// confined media host: each one plays or shows its error, none crashes or
// hangs the player, nothing reaches the network, and the undamaged file of
// its kind plays right after it.
#include "robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

// tone.wav: RIFF(4) size(4) WAVE(4) "fmt "(4) size(4) at 16, format tag at
// 20, channels 22, rate 24, byte rate 28, block align 32, bits 34, "data" at
// 36 and its size at 40.
std::vector<Input> wavHeaderCases()
{
    const QByteArray good = fixtureBytes("tone.wav");
    struct Case {
        const char* label;
        std::function<void(QByteArray&)> change;
    };
    const Case cases[] = {
        {"riff-size-max", [](QByteArray& b) { put32le(b, 4, 0xFFFFFFFF); }},
        {"riff-size-zero", [](QByteArray& b) { put32le(b, 4, 0); }},
        {"fmt-size-max", [](QByteArray& b) { put32le(b, 16, 0xFFFFFFFF); }},
        {"fmt-size-two", [](QByteArray& b) { put32le(b, 16, 2); }},
        {"fmt-size-odd-large", [](QByteArray& b) { put32le(b, 16, 0x7FFFFFF1); }},
        {"channels-zero", [](QByteArray& b) { put16le(b, 22, 0); }},
        {"channels-max", [](QByteArray& b) { put16le(b, 22, 0xFFFF); }},
        {"rate-zero", [](QByteArray& b) { put32le(b, 24, 0); }},
        {"rate-max", [](QByteArray& b) { put32le(b, 24, 0xFFFFFFFF); }},
        {"byterate-zero", [](QByteArray& b) { put32le(b, 28, 0); }},
        {"blockalign-zero", [](QByteArray& b) { put16le(b, 32, 0); }},
        {"blockalign-max", [](QByteArray& b) { put16le(b, 32, 0xFFFF); }},
        {"bits-zero", [](QByteArray& b) { put16le(b, 34, 0); }},
        {"bits-seven", [](QByteArray& b) { put16le(b, 34, 7); }},
        {"bits-max", [](QByteArray& b) { put16le(b, 34, 0xFFFF); }},
        {"format-extensible-short", [](QByteArray& b) { put16le(b, 20, 0xFFFE); }},
        {"format-mp3-over-pcm", [](QByteArray& b) { put16le(b, 20, 0x0055); }},
        {"format-adpcm-over-pcm", [](QByteArray& b) { put16le(b, 20, 0x0011); }},
        {"format-unknown", [](QByteArray& b) { put16le(b, 20, 0x7777); }},
        {"data-size-max", [](QByteArray& b) { put32le(b, 40, 0xFFFFFFFF); }},
        {"data-size-zero", [](QByteArray& b) { put32le(b, 40, 0); }},
        {"data-chunk-renamed", [](QByteArray& b) { b.replace(36, 4, "dat_"); }},
        {"huge-chunk-before-data", [](QByteArray& b) {
             QByteArray list("LIST", 4);
             list.append(QByteArray("\xF0\xFF\xFF\x7F", 4));
             b.insert(36, list);
         }},
        {"all-sizes-max", [](QByteArray& b) {
             put32le(b, 4, 0xFFFFFFFF);
             put32le(b, 16, 0xFFFFFFFF);
             put32le(b, 40, 0xFFFFFFFF);
         }},
    };
    std::vector<Input> out;
    for (const Case& c : cases) {
        QByteArray b = good;
        c.change(b);
        const std::string label = std::string("wav-") + c.label;
        out.push_back({label, named(label, "wav"), b});
    }
    return out;
}

// ID3v2 and Xing fields of tone.mp3, and the ASF header of tone.wma.
std::vector<Input> compressedHeaderCases()
{
    std::vector<Input> out;
    const QByteArray mp3 = fixtureBytes("tone.mp3");
    {
        QByteArray b = mp3;
        // The largest syncsafe tag size: a tag that claims 256 MB.
        b[6] = b[7] = b[8] = b[9] = char(0x7F);
        out.push_back({"mp3-id3-size-max", named("mp3-id3-size-max", "mp3"), b});
    }
    {
        QByteArray b = mp3;
        b[3] = char(0xFF);   // an ID3 version nobody knows
        out.push_back({"mp3-id3-version-max", named("mp3-id3-version-max", "mp3"), b});
    }
    {
        QByteArray b = mp3;
        const qsizetype xing = b.indexOf("Xing");
        if (xing >= 0) {
            put32be(b, xing + 8, 0xFFFFFFFF);    // frames
            put32be(b, xing + 12, 0xFFFFFFFF);   // bytes
        }
        out.push_back({"mp3-xing-counts-max", named("mp3-xing-counts-max", "mp3"), b});
    }
    {
        QByteArray b = mp3;
        const qsizetype xing = b.indexOf("Xing");
        if (xing >= 0)
            put32be(b, xing + 8, 0);
        out.push_back({"mp3-xing-frames-zero", named("mp3-xing-frames-zero", "mp3"), b});
    }
    const QByteArray wma = fixtureBytes("tone.wma");
    {
        QByteArray b = wma;
        put32le(b, 16, 0xFFFFFFFF);   // header object size, low half
        put32le(b, 20, 0xFFFFFFFF);
        out.push_back({"wma-header-size-max", named("wma-header-size-max", "wma"), b});
    }
    {
        QByteArray b = wma;
        put32le(b, 24, 0xFFFFFFFF);   // number of header objects
        out.push_back({"wma-header-objects-max", named("wma-header-objects-max", "wma"), b});
    }
    {
        QByteArray b = wma;
        put32le(b, 16, 24);   // a header object that holds nothing
        put32le(b, 20, 0);
        out.push_back({"wma-header-size-tiny", named("wma-header-size-tiny", "wma"), b});
    }
    return out;
}

class AudioCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(AudioCorpus, EachPlaysOrShowsItsError)
{
    playCorpus(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Inputs, AudioCorpus, ::testing::Values(
    Corpus{"WavTruncations", "wav.truncations", "tone.wav", [](const Listener&) {
               return Batches{truncations("wav", fixtureBytes("tone.wav"), "wav")};
           }},
    Corpus{"WavBitFlips", "wav.bitflips", "tone.wav", [](const Listener&) {
               return Batches{bitFlips("wav", fixtureBytes("tone.wav"), "wav", 0x5157A701)};
           }},
    Corpus{"WavAbsurdHeaders", "wav.headers", "tone.wav", [](const Listener&) { return Batches{wavHeaderCases()}; }},
    Corpus{"Mp3TruncationsAndBitFlips", "mp3.damaged", "tone.mp3", [](const Listener&) {
               return Batches{truncations("mp3", fixtureBytes("tone.mp3"), "mp3"),
                              bitFlips("mp3", fixtureBytes("tone.mp3"), "mp3", 0x5157A702),
                              bitFlips("mp3vbr", fixtureBytes("tone-vbr.mp3"), "mp3", 0x5157A703, 8)};
           }},
    Corpus{"WmaTruncationsAndBitFlips", "wma.damaged", "tone.wma", [](const Listener&) {
               return Batches{truncations("wma", fixtureBytes("tone.wma"), "wma"),
                              bitFlips("wma", fixtureBytes("tone.wma"), "wma", 0x5157A704)};
           }},
    Corpus{"CompressedAudioAbsurdHeaders", "mp3-wma.headers", "tone.mp3",
           [](const Listener&) { return Batches{compressedHeaderCases()}; }},
    Corpus{"ForeignContentUnderEveryAudioExtension", "audio.foreign", "tone.wav", [](const Listener& listener) {
               Batches batches;
               for (const char* ext : {"wav", "mp3", "wma"})
                   batches.push_back(foreignContent(ext, listener, 0x5157A705));
               return batches;
           }}),
    corpusName);

} // namespace
