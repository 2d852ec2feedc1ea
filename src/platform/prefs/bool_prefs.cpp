/*
 * Packs flag lists into bytes, turns those bytes into Base64 text and keeps the text in the
 * process-wide preferences. A write passes the length check, then EncodeFlagList, EncodeBase64 and
 * Prefs::SetString. A read runs the same path backwards, and GetBoolArray turns a decoding error
 * into a log line and an empty list. The codec functions share only constant tables, so they work
 * without an open store.
 */
#include "platform/prefs/bool_prefs.h"

#include <array>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace bh {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kKindFlagList = 2;
constexpr size_t kHeaderBytes = 5;

// Letter value of each byte, or -1 for bytes outside the alphabet.
constexpr std::array<int8_t, 256> MakeLetterValues() {
    // All 256 byte values have an entry, so a character cast to uint8_t cannot index outside the
    // table.
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return values;
}
constexpr std::array<int8_t, 256> kLetterValues = MakeLetterValues();

}  // namespace

std::string EncodeBase64(std::span<const uint8_t> bytes) {
    std::string out;
    // Four letters for each started group of three bytes: 6 bytes give (6 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Adding to i, rather than subtracting 3 from the unsigned size, keeps inputs shorter than
    // three bytes from wrapping around.
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += kAlphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    // One left-over byte becomes two letters and "==", two become three letters and "=". The
    // missing low bits are zero.
    if (rest > 0) {
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // Counting stops at two, so a third "=" is looked up as a letter below and rejected.
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const size_t letters = last ? 4 - padding : 4;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            int8_t v = 0;
            if (k < letters) {
                v = kLetterValues[static_cast<uint8_t>(text[i + k])];
                if (v < 0) return std::nullopt;  // includes "=" anywhere but the end
            }
            group = group << 6 | static_cast<uint32_t>(v);
        }
        // Two letters carry 12 bits, enough for one byte, and three carry 18, enough for two. The
        // zeros shifted in for padding are never output.
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (letters > 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (letters > 3) out.push_back(static_cast<uint8_t>(group));
    }
    return out;
}

std::string EncodeFlagList(const std::vector<bool>& flags) {
    const size_t n = flags.size();
    // Starts zeroed, since the loop below only sets bits. Three flags take 5 + (3 + 7) / 8 = 6
    // bytes.
    std::vector<uint8_t> bytes(kHeaderBytes + (n + 7) / 8, 0);
    bytes[0] = kKindFlagList;
    // Byte by byte, so the order is little-endian on every machine.
    const uint32_t count = static_cast<uint32_t>(n);
    for (int b = 0; b < 4; ++b) bytes[1 + b] = static_cast<uint8_t>(count >> (8 * b));
    for (size_t i = 0; i < n; ++i)
        if (flags[i]) bytes[kHeaderBytes + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    return EncodeBase64(bytes);
}

DecodedFlagList DecodeFlagList(std::string_view text) {
    std::optional<std::vector<uint8_t>> bytes = DecodeBase64(text);
    // The size test must come before b[0] to b[4] are read.
    if (!bytes || bytes->size() < kHeaderBytes) return {{}, FlagListError::Corrupt};
    const std::vector<uint8_t>& b = *bytes;
    if (b[0] != kKindFlagList) return {{}, FlagListError::NotFlagList};
    const uint32_t raw = uint32_t{b[1]} | uint32_t{b[2]} << 8 | uint32_t{b[3]} << 16 | uint32_t{b[4]} << 24;
    // A count with its top bit set turns negative here and fails the range test, before any memory
    // is allocated for it.
    const int32_t n = static_cast<int32_t>(raw);
    if (n < 0 || n > kMaxFlagListLength) return {{}, FlagListError::Corrupt};

    DecodedFlagList out;
    out.flags.assign(static_cast<size_t>(n), false);
    // A count of 10 with one packed byte reads 8 flags and leaves the last two false.
    const size_t packedBits = (b.size() - kHeaderBytes) * 8;
    for (size_t i = 0; i < out.flags.size() && i < packedBits; ++i)
        out.flags[i] = (b[kHeaderBytes + i / 8] >> (i % 8) & 1) != 0;
    return out;
}

bool BoolPrefs::SetBool(std::string_view key, bool value) { return Prefs::SetInt(key, value ? 1 : 0); }

bool BoolPrefs::SetBoolArray(std::string_view key, const std::vector<bool>& flags) {
    // Must precede EncodeFlagList, which has no limit of its own.
    if (flags.size() > static_cast<size_t>(kMaxFlagListLength)) {
        Log::Error("Cannot store " + std::to_string(flags.size()) + " flags under " + std::string(key) + ": at most " +
                   std::to_string(kMaxFlagListLength) + " are kept");
        return false;
    }
    return Prefs::SetString(key, EncodeFlagList(flags));
}

std::vector<bool> BoolPrefs::GetBoolArray(std::string_view key) {
    // An absent key would also read as "" and be logged as corrupt, so it is ruled out first.
    if (!Prefs::HasKey(key)) return {};
    // A key holding a number reads as "" here, which is too short: corrupt.
    DecodedFlagList decoded = DecodeFlagList(Prefs::GetString(key));
    switch (decoded.error) {
        case FlagListError::None: break;
        case FlagListError::Corrupt: Log::Error("Corrupt preference file for " + std::string(key)); break;
        case FlagListError::NotFlagList: Log::Error(std::string(key) + " is not a boolean array"); break;
    }
    // The flags are empty after either error. The move is explicit because a member of a local is
    // not moved on return by itself.
    return std::move(decoded.flags);
}

}  // namespace bh
