#include "platform/KeyPlaces.h"

char latinLetterOfKey(std::uint32_t keycode)
{
    // The three letter rows, each a run of consecutive keycodes.
    struct Row {
        std::uint32_t first;
        const char* letters;
    };
    static constexpr Row rows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    for (const Row& row : rows) {
        std::uint32_t code = row.first;
        for (const char* letter = row.letters; *letter; ++letter, ++code) {
            if (code == keycode)
                return *letter;
        }
    }
    return 0;
}
