// The stored form of flag lists: any text decodes without harm, and what decodes encodes back
// to text that decodes to the same flags.
#include <cstdlib>

#include "platform/prefs/bool_prefs.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bh::DecodedFlagList decoded = bh::DecodeFlagList(bh::fuzz::Text(data, size));
    if (decoded.error != bh::FlagListError::None) return 0;
    bh::DecodedFlagList again = bh::DecodeFlagList(bh::EncodeFlagList(decoded.flags));
    if (again.error != bh::FlagListError::None || again.flags != decoded.flags) std::abort();
    return 0;
}
