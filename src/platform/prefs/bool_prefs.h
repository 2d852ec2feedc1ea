#pragma once
// BoolPrefs: how the game stores single flags and flag lists in the preferences store.
//
// A flag is the integer 1 or 0; read it back with Prefs::GetInt(key) == 1.
// A flag list is stored as text: the standard Base64 (RFC 4648, "+" and "/", "=" padding, no
// line breaks) of the bytes
//     2, n as a 32-bit signed little-endian integer, then the flags packed 8 to a byte,
//     flag i in byte 5 + i / 8 at bit i % 8 (bit 0 least significant), unused bits 0.
// So an empty list is "AgAAAAA=" and true, false, true is "AgMAAAAF".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

// Standard Base64 of the bytes, with "=" padding.
std::string EncodeBase64(std::span<const uint8_t> bytes);
// The bytes of strict standard Base64: only the 64 letters, a length that is a multiple of 4,
// and at most two "=" at the very end. Anything else (line breaks, spaces, the URL-safe letters,
// stray "=") gives nullopt. Unused low bits of the last letter are ignored.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

// The most flags a stored list may hold. A stored count above it (or below zero) comes from a
// damaged or edited value, and is rejected rather than allocated.
inline constexpr int32_t kMaxFlagListLength = 4096;

enum class FlagListError {
    None,
    Corrupt,      // not Base64, fewer than 5 bytes, or a count below 0 or above the limit
    NotFlagList,  // the kind byte is not 2
};

struct DecodedFlagList {
    std::vector<bool> flags;  // empty unless error is None
    FlagListError error = FlagListError::None;
};

// The stored text of a list. Lists longer than kMaxFlagListLength are the caller's mistake:
// SetBoolArray refuses them before encoding.
std::string EncodeFlagList(const std::vector<bool>& flags);
// Decodes stored text. The result has exactly the stored count of entries: entries beyond the
// packed bits are false, packed bits beyond the count are dropped.
DecodedFlagList DecodeFlagList(std::string_view text);

class BoolPrefs {
public:
    // Stores 1 for true, 0 for false. False when the store refused the write.
    static bool SetBool(std::string_view key, bool value);
    // Stores the list's text under key. False when the store refused the write, or (with an
    // error line) when the list has more than kMaxFlagListLength entries.
    static bool SetBoolArray(std::string_view key, const std::vector<bool>& flags);
    // The list under key; empty when the key is absent or its value is unusable. An unusable
    // value logs "Corrupt preference file for KEY" (not Base64, too short, bad count, or a key
    // holding a number) or "KEY is not a boolean array" (wrong kind byte).
    static std::vector<bool> GetBoolArray(std::string_view key);
};

}  // namespace bh
