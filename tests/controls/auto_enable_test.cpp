// The media player's enabling rules, case by case.
#include "controls/AutoEnable.h"

#include <gtest/gtest.h>

#include <string>

using enum TMPBtnType;

namespace {

// Joins the names of the buttons in the set with single spaces, in the numeric order of
// TMPBtnType. The tests compare these strings instead of the sets, so the order in which a set was
// written doesn't matter and a failure prints readable names: {btStop, btPause} gives "Pause
// Stop", and an empty set gives "".
std::string names(TButtonSet s)
{
    // Indexed by the value of TMPBtnType, so the order here has to follow the enumerators; if
    // MPButtonCount exceeded these nine names, the loop would read past the end.
    static const char* const n[] = {"Play", "Pause", "Stop", "Next", "Prev", "Step", "Back", "Record", "Eject"};
    std::string out;
    for (int i = 0; i < MPButtonCount; ++i)
        if (s.has(TMPBtnType(i)))
            out += std::string(out.empty() ? "" : " ") + n[i];
    return out;
}

// The tests count on capabilities not named in these initialisers being false.
const TDeviceCaps audio{.canPlay = true};
const TDeviceCaps recorder{.canPlay = true, .canRecord = true};
const TDeviceCaps mute{};

} // namespace

TEST(AutoEnable, CapabilitiesFromDevice)
{
    // Only canStep depends on the device type; canPlay and canEject are set for each row and must
    // come through unchanged.
    struct Case {
        mci::DeviceType type;
        bool canStep;
    } cases[] = {
        {mci::DeviceType::Other, false},      {mci::DeviceType::WaveAudio, false},
        {mci::DeviceType::Sequencer, false},  {mci::DeviceType::DigitalVideo, true},
        {mci::DeviceType::Animation, true},   {mci::DeviceType::Overlay, true},
        {mci::DeviceType::Vcr, true},
    };
    for (const Case& c : cases) {
        mci::Capabilities caps;
        caps.canPlay = true;
        caps.canEject = true;
        caps.deviceType = c.type;
        const TDeviceCaps d = deviceCaps(caps);
        EXPECT_EQ(d.canStep, c.canStep) << int(c.type);
        EXPECT_TRUE(d.canPlay);
        EXPECT_TRUE(d.canEject);
        EXPECT_FALSE(d.canRecord);
    }
}

TEST(AutoEnable, OnOpen)
{
    // Next and Prev are expected even for a device that can do nothing. Play, Record and Eject
    // each need their own capability, while canStep brings both Step and Back.
    struct Case {
        TDeviceCaps caps;
        TButtonSet expected;
    } cases[] = {
        {audio, {btPlay, btNext, btPrev}},
        {mute, {btNext, btPrev}},
        {{.canPlay = true, .canStep = true}, {btPlay, btNext, btPrev, btStep, btBack}},
        {recorder, {btPlay, btNext, btPrev, btRecord}},
        {{.canPlay = true, .canEject = true}, {btPlay, btNext, btPrev, btEject}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(autoEnableOnOpen(c.caps)), names(c.expected));
}

TEST(AutoEnable, AfterPress)
{
    // For a device that only plays, Play leads from opened to playing and Stop leads back.
    const TButtonSet opened{btPlay, btNext, btPrev};
    const TButtonSet playing{btPause, btStop, btNext, btPrev};
    struct Case {
        const char* what;
        TButtonSet before;
        TMPBtnType pressed;
        TDeviceCaps caps;
        // The result is an edit of the set before the press, not a fresh one: {Play, Record}
        // becomes {Pause, Stop} after Play, without gaining Next or Prev.
        TButtonSet expected;
    } cases[] = {
        {"Play after open", opened, btPlay, audio, playing},
        {"Play removes Record", {btPlay, btRecord}, btPlay, recorder, {btPause, btStop}},
        {"Play twice", playing, btPlay, audio, playing},
        {"Pause while playing", playing, btPause, audio, {btPlay, btPause, btStop, btNext, btPrev}},
        {"Pause adds Record", {btPause, btStop}, btPause, recorder, {btPlay, btPause, btStop, btRecord}},
        {"Pause, device cannot play", {btPause, btStop}, btPause, mute, {btPause, btStop}},
        {"Pause leaves Stop out", {btPlay}, btPause, audio, {btPlay}},
        {"Stop while playing", playing, btStop, audio, opened},
        {"Stop adds Record", {btPause, btStop}, btStop, recorder, {btPlay, btRecord}},
        {"Stop, device cannot play", {btPause, btStop}, btStop, mute, {}},
        {"Stop on disabled Stop", opened, btStop, audio, opened},
        {"hidden kind changes nothing", playing, btEject, audio, playing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(autoEnableAfterPress(c.before, c.pressed, c.caps)), names(c.expected)) << c.what;
}

TEST(AutoEnable, OnCompletion)
{
    // The starting set for every row. Only Stopped changes it, trading Pause and Stop for
    // whichever of Play and Record the device supports; the other modes must return it as it was.
    const TButtonSet playing{btPause, btStop, btNext, btPrev};
    struct Case {
        mci::Mode mode;
        TDeviceCaps caps;
        TButtonSet expected;
    } cases[] = {
        {mci::Mode::Stopped, audio, {btPlay, btNext, btPrev}},
        {mci::Mode::Stopped, recorder, {btPlay, btNext, btPrev, btRecord}},
        {mci::Mode::Stopped, mute, {btNext, btPrev}},
        {mci::Mode::Playing, audio, playing},
        {mci::Mode::Paused, audio, playing},
        {mci::Mode::Seeking, audio, playing},
        {mci::Mode::NotReady, audio, playing},
        {mci::Mode::Open, audio, playing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(autoEnableOnCompletion(playing, c.mode, c.caps)), names(c.expected)) << int(c.mode);
}
