#pragma once
// Letter keys by their place on the keyboard. A shortcut such as Ctrl+Z names
// a key, not a character: on a keyboard layout without Latin letters (Cyrillic,
// Greek, ...) the key that carries Z on the basic layout still counts as the
// Z key, as the virtual-key codes of such layouts have it on other systems.

#include <cstdint>

// The Latin capital letter of the key at an XKB keycode (the evdev code plus
// 8, as X11 and Wayland report it) on the basic QWERTY layout, or 0 for a key
// that carries no letter there.
char latinLetterOfKey(std::uint32_t keycode);
