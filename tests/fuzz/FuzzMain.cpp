// The libFuzzer entry of one target; SONVEL_FUZZ_TARGET names its function.
#include "fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::SONVEL_FUZZ_TARGET(data, size);
}
