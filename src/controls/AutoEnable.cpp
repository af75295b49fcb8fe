/*
 * Works out button sets as plain values, with no state of its own. The device's capabilities are
 * first reduced to the few flags the rules need; opening builds a fresh set from them, and a press
 * or completion takes the current set and returns an altered copy, in which Next, Prev, Step, Back
 * and Eject stay as they were.
 */
#include "controls/AutoEnable.h"

using enum TMPBtnType;

TDeviceCaps deviceCaps(const mci::Capabilities& caps)
{
    using mci::DeviceType;
    const DeviceType t = caps.deviceType;
    return {
        .canPlay = caps.canPlay,
        .canRecord = caps.canRecord,
        .canEject = caps.canEject,
        .canStep = t == DeviceType::Animation || t == DeviceType::DigitalVideo
                   || t == DeviceType::Overlay || t == DeviceType::Vcr,
    };
}

TButtonSet autoEnableOnOpen(const TDeviceCaps& caps)
{
    // Pause and Stop start disabled. For a device that can only play, opening gives Next, Prev and
    // Play; pressing Play then gives Next, Prev, Pause and Stop.
    TButtonSet s{btNext, btPrev};
    s.set(btPlay, caps.canPlay);
    s.set(btStep, caps.canStep);
    s.set(btBack, caps.canStep);
    s.set(btRecord, caps.canRecord);
    s.set(btEject, caps.canEject);
    return s;
}

TButtonSet autoEnableAfterPress(TButtonSet s, TMPBtnType pressed, const TDeviceCaps& caps)
{
    switch (pressed) {
    case btPlay:
        s.exclude(btPlay);
        s.exclude(btRecord);
        s.include(btPause);
        s.include(btStop);
        break;
    case btPause:
        // Pause and Stop keep their state, so a paused device can still be stopped.
        if (caps.canPlay)
            s.include(btPlay);
        if (caps.canRecord)
            s.include(btRecord);
        break;
    case btStop:
        if (caps.canPlay)
            s.include(btPlay);
        if (caps.canRecord)
            s.include(btRecord);
        s.exclude(btPause);
        s.exclude(btStop);
        break;
    default:
        // The hidden buttons are never pressed here.
        break;
    }
    return s;
}

TButtonSet autoEnableOnCompletion(TButtonSet s, mci::Mode mode, const TDeviceCaps& caps)
{
    if (mode != mci::Mode::Stopped)
        return s;
    if (caps.canPlay)
        s.include(btPlay);
    if (caps.canRecord)
        s.include(btRecord);
    s.exclude(btPause);
    s.exclude(btStop);
    return s;
}
