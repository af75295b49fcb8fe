#pragma once
// Which buttons of the media player are enabled by the player itself: the set
// computed at open, after a button press and when a play completes. Kept free
// of widgets so that the rules can be checked case by case.
#include "platform/media/MciClient.h"

#include <cstdint>
#include <initializer_list>

enum class TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };

inline constexpr int MPButtonCount = 9;

// A set of button kinds.
class TButtonSet {
public:
    constexpr TButtonSet() = default;
    constexpr TButtonSet(std::initializer_list<TMPBtnType> kinds)
    {
        for (TMPBtnType k : kinds)
            m_bits |= bit(k);
    }
    static constexpr TButtonSet all()
    {
        TButtonSet s;
        s.m_bits = (1u << MPButtonCount) - 1;
        return s;
    }

    constexpr bool has(TMPBtnType k) const { return m_bits & bit(k); }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr void include(TMPBtnType k) { m_bits |= bit(k); }
    constexpr void exclude(TMPBtnType k) { m_bits &= ~bit(k); }
    constexpr void set(TMPBtnType k, bool on) { on ? include(k) : exclude(k); }
    constexpr bool operator==(const TButtonSet&) const = default;
    constexpr std::uint16_t bits() const { return m_bits; }

private:
    static constexpr std::uint16_t bit(TMPBtnType k) { return std::uint16_t(1u << int(k)); }
    std::uint16_t m_bits = 0;
};

// What the enabling rules need to know of a device.
struct TDeviceCaps {
    bool canPlay = false;
    bool canRecord = false;
    bool canEject = false;
    bool canStep = false;
};

TDeviceCaps deviceCaps(const mci::Capabilities& caps);

// The set right after a successful open, before the mode is looked at.
TButtonSet autoEnableOnOpen(const TDeviceCaps& caps);

// The set after `pressed` was pressed (mouse or keyboard).
TButtonSet autoEnableAfterPress(TButtonSet current, TMPBtnType pressed, const TDeviceCaps& caps);

// The set after a completion notice, given the mode read then.
TButtonSet autoEnableOnCompletion(TButtonSet current, mci::Mode mode, const TDeviceCaps& caps);
