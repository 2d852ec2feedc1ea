/*
 * Checks boolean preferences from the inside out: the Base64 text, then the flag-list bytes it
 * carries, then the BoolPrefs calls that put both into the store. The first two groups call the
 * encoders and decoders directly and need no store. The last group runs on the PrefsTest fixture,
 * because Prefs and Log are shared by the whole process and must start empty for each test. Those
 * tests write through BoolPrefs and look at the raw value through Prefs, or plant a raw value and
 * read it through BoolPrefs, so the stored format is pinned as well as the round trip.
 */
#include "platform/prefs/bool_prefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "prefs_test_util.h"

namespace bh {
namespace {

// Built from the view's length and not from a terminator, so zero bytes inside the text would be
// kept.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// ---- Base64 --------------------------------------------------------------------------------

TEST(BoolPrefsBase64, MatchesTheStandardVectors) {
    // Lengths 0 to 6 cover each remainder modulo 3 twice or more: one byte left over gives two
    // padding signs, two give one, none gives no padding.
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : rows) {
        EXPECT_EQ(EncodeBase64(Bytes(plain)), encoded);
        EXPECT_EQ(DecodeBase64(encoded), Bytes(plain)) << encoded;
    }
}

// 256 is 3 * 85 + 1, so this input also ends in a padded group. Byte 249 starts a group and its
// top six bits are 62, written '+'; the last byte, 255, starts one with 63, written '/'. The two
// searches prove that both symbols outside the letters and digits took part in the round trip.
TEST(BoolPrefsBase64, EveryByteValueRoundTrips) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    const std::string text = EncodeBase64(all);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(DecodeBase64(text), all);
}

TEST(BoolPrefsBase64, RejectsAnythingButStrictStandardText) {
    // The rows cover missing, surplus and misplaced padding, text going on after padding, a length
    // that is not a multiple of four, white space, the URL-safe symbols '-' and '_', and bytes
    // outside ASCII. Strictness matters because a lenient decoder would turn damaged text into
    // plausible bytes.
    for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "=Zm9", "Zm=v", "Zg==Zg==", "Zm9vY", "Zm9v\n",
                            " Zm9v", "Zm 9v", "Zm-_", "Zm9v\xc3\xa9", "*m9v"}) {
        EXPECT_EQ(DecodeBase64(bad), std::nullopt) << '"' << bad << '"';
    }
    // The explicit length of 4 keeps the zero byte in the input; built from the bare literal, the
    // view would end after "Zm" and test only a short text.
    EXPECT_EQ(DecodeBase64(std::string_view("Zm\0v", 4)), std::nullopt);
}

// ---- The flag-list text --------------------------------------------------------------------

TEST(BoolPrefsFlagList, TheStoredExamplesEncodeAndDecodeExactly) {
    // The bytes are a kind byte of 2, a four-byte count with the low byte first, then the flags
    // packed eight to a byte from the lowest bit up. The nine-flag row is 02, 09 00 00 00, 0D 01:
    // 0x0D sets flags 0, 2 and 3, and the second byte holds flag 8. These texts are what saved
    // preferences contain, so a change that alters them makes existing data unreadable.
    const std::pair<std::vector<bool>, const char*> rows[] = {
        {{}, "AgAAAAA="},
        {{true, false, true}, "AgMAAAAF"},
        {{true, false, true, true, false, false, false, false, true}, "AgkAAAANAQ=="},
    };
    for (const auto& [flags, text] : rows) {
        EXPECT_EQ(EncodeFlagList(flags), text);
        DecodedFlagList d = DecodeFlagList(text);
        EXPECT_EQ(d.error, FlagListError::None) << text;
        EXPECT_EQ(d.flags, flags) << text;
    }
}

TEST(BoolPrefsFlagList, RandomListsRoundTripUpToTheLimit) {
    // The fixed seed gives the same lists on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Sizes sit on and beside multiples of eight, where the last packed byte is full, one short or
    // newly begun; 4096 is the longest list the decoder accepts.
    for (size_t n : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 1000u, 4096u}) {
        std::vector<bool> flags(n);
        for (size_t i = 0; i < n; ++i) flags[i] = rng() & 1;
        EXPECT_EQ(DecodeFlagList(EncodeFlagList(flags)).flags, flags) << n;
    }
}

// Stored bytes as they might be found on a device, after an edit or damage.
struct StoredBytes {
    // Becomes the test's name suffix, so GoogleTest needs it unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<uint8_t> bytes;
    FlagListError error;
    // Expected flags; empty in each row that expects an error.
    std::vector<bool> flags;
};

class FlagListDecoding : public ::testing::TestWithParam<StoredBytes> {};

TEST_P(FlagListDecoding, FollowsTheReadingRules) {
    // The bytes are encoded first, so the Base64 step succeeds and the error seen comes from
    // reading the flag list itself.
    DecodedFlagList d = DecodeFlagList(EncodeBase64(GetParam().bytes));
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_EQ(d.flags, GetParam().flags);
}

// The stored byte 0x05 supplies the first eight of these flags, with bits 0 and 2 set; the last
// two have no stored bits and read as false.
const std::vector<bool> kTenWithTwoSet = {true, false, true, false, false, false, false, false, false, false};

// The count decides the length, not the number of packed bytes: missing bits read as false and
// surplus bits are dropped. Counts are signed with the low byte first, so 00 10 00 00 is 4096 and
// passes, 01 10 00 00 is 4097 and fails, and four FF bytes are -1. Fewer than five bytes cannot
// hold the kind and count and are corrupt.
INSTANTIATE_TEST_SUITE_P(
    Prefs, FlagListDecoding,
    ::testing::Values(
        StoredBytes{"CountAbovePackedBitsPadsFalse", {2, 10, 0, 0, 0, 0x05}, FlagListError::None, kTenWithTwoSet},
        StoredBytes{"NoPackedBytesAtAll", {2, 3, 0, 0, 0}, FlagListError::None, {false, false, false}},
        StoredBytes{"SmallerCountTruncates", {2, 2, 0, 0, 0, 0xFF, 0xFF}, FlagListError::None, {true, true}},
        StoredBytes{"ZeroCountDropsAllBits", {2, 0, 0, 0, 0, 0xFF}, FlagListError::None, {}},
        StoredBytes{"CountAtTheLimit", {2, 0x00, 0x10, 0, 0}, FlagListError::None, std::vector<bool>(4096, false)},
        StoredBytes{"CountOneAboveTheLimit", {2, 0x01, 0x10, 0, 0}, FlagListError::Corrupt, {}},
        StoredBytes{"LargestCount", {2, 0xFF, 0xFF, 0xFF, 0x7F}, FlagListError::Corrupt, {}},
        StoredBytes{"NegativeCount", {2, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, FlagListError::Corrupt, {}},
        StoredBytes{"FourBytes", {2, 0, 0, 0}, FlagListError::Corrupt, {}},
        StoredBytes{"NoBytes", {}, FlagListError::Corrupt, {}},
        StoredBytes{"WrongKindByte", {1, 3, 0, 0, 0, 0x05}, FlagListError::NotFlagList, {}},
        // The kind byte is checked before the count.
        StoredBytes{"WrongKindAndBadCount", {0, 0xFF, 0xFF, 0xFF, 0xFF}, FlagListError::NotFlagList, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- BoolPrefs over the store --------------------------------------------------------------

class BoolPrefsTest : public test::PrefsTest {};

// Storing false writes a 0 and does not remove the key, so a flag turned off stays distinct from
// one that was never set.
TEST_F(BoolPrefsTest, FlagsAreStoredAsOneAndZero) {
    ASSERT_TRUE(BoolPrefs::SetBool("Muted", true));
    EXPECT_EQ(Prefs::GetInt("Muted"), 1);
    ASSERT_TRUE(BoolPrefs::SetBool("Muted", false));
    EXPECT_EQ(Prefs::GetInt("Muted"), 0);
    EXPECT_TRUE(Prefs::HasKey("Muted"));
}

TEST_F(BoolPrefsTest, ListsAreStoredAsTheirTextAndReadBack) {
    const std::vector<bool> guns = {true, false, true};
    ASSERT_TRUE(BoolPrefs::SetBoolArray("GunsToUse", guns));
    EXPECT_EQ(Prefs::GetString("GunsToUse"), "AgMAAAAF");
    EXPECT_EQ(BoolPrefs::GetBoolArray("GunsToUse"), guns);

    // An empty list is still a stored value: five bytes with a count of zero, replacing the
    // earlier list.
    ASSERT_TRUE(BoolPrefs::SetBoolArray("GunsToUse", {}));
    EXPECT_EQ(Prefs::GetString("GunsToUse"), "AgAAAAA=");
    EXPECT_TRUE(BoolPrefs::GetBoolArray("GunsToUse").empty());

    // An absent key is a normal case and must stay silent, unlike the stored but unusable values
    // in the next test.
    EXPECT_TRUE(BoolPrefs::GetBoolArray("Absent").empty());
    EXPECT_TRUE(Log::Lines().empty()) << test::LogDump();
}

// Two error lines exist: one for text that cannot be read as a list, one for a list of another
// kind. The number row matters because GetString gives "" for an int, so the reader has to notice
// that the key is present to report it instead of treating it as absent.
TEST_F(BoolPrefsTest, UnusableValuesLogTheirLineAndReadEmpty) {
    struct Row {
        const char* what;
        std::function<void()> store;
        const char* line;
    } rows[] = {
        {"too short", [] { Prefs::SetString("GunsToUse", "AgAA"); }, "Corrupt preference file for GunsToUse"},
        {"empty text", [] { Prefs::SetString("GunsToUse", ""); }, "Corrupt preference file for GunsToUse"},
        {"a number", [] { Prefs::SetInt("GunsToUse", 5); }, "Corrupt preference file for GunsToUse"},
        {"not Base64", [] { Prefs::SetString("GunsToUse", "AgMAAAAF!"); }, "Corrupt preference file for GunsToUse"},
        {"negative count",
         [] {
             // FE FF FF FF is -2 with the low byte first.
             Prefs::SetString("GunsToUse", EncodeBase64(std::vector<uint8_t>{2, 0xFE, 0xFF, 0xFF, 0xFF}));
         },
         "Corrupt preference file for GunsToUse"},
        {"huge count",
         [] {
             // A count of 2147483647 with a single packed byte must be refused by its size, before
             // a list of that length is built.
             Prefs::SetString("GunsToUse", EncodeBase64(std::vector<uint8_t>{2, 0xFF, 0xFF, 0xFF, 0x7F, 1}));
         },
         "Corrupt preference file for GunsToUse"},
        {"wrong kind", [] { Prefs::SetString("GunsToUse", "AQMAAAAF"); }, "GunsToUse is not a boolean array"},
    };
    for (const Row& r : rows) {
        // Clearing per row makes the count of one below belong to this row alone.
        Log::Clear();
        r.store();
        EXPECT_TRUE(BoolPrefs::GetBoolArray("GunsToUse").empty()) << r.what;
        const std::vector<LogLine> lines = Log::Lines();
        ASSERT_EQ(lines.size(), 1u) << r.what << "\n" << test::LogDump();
        EXPECT_EQ(lines[0].level, LogLevel::Error) << r.what;
        EXPECT_EQ(lines[0].text, r.line) << r.what;
    }
}

// A store that refuses every write, as a full or locked disk would.
class RefusingStore : public MemoryPrefsStore {
public:
    // Only the setters are overridden; reads come from the inherited memory store, which therefore
    // stays empty.
    bool SetInt(std::string_view, int32_t) override { return false; }
    bool SetFloat(std::string_view, float) override { return false; }
    bool SetString(std::string_view, std::string_view) override { return false; }
};

TEST_F(BoolPrefsTest, RefusedWritesReportFalse) {
    // Ownership passes to Prefs, and the fixture's TearDown closes it so that later tests do not
    // inherit a store that refuses writes.
    Prefs::Use(std::make_unique<RefusingStore>());
    EXPECT_FALSE(BoolPrefs::SetBool("Muted", true));
    EXPECT_FALSE(BoolPrefs::SetBoolArray("GunsToUse", {true}));
    EXPECT_FALSE(Prefs::HasKey("GunsToUse"));
}

// An over-long list is refused whole, not cut to the limit: the one-flag list stored before it
// must still be there, and the refusal logs exactly one line.
TEST_F(BoolPrefsTest, ListsAboveTheLimitAreRefusedNotStored) {
    ASSERT_TRUE(BoolPrefs::SetBoolArray("GunsToUse", {true}));
    EXPECT_FALSE(BoolPrefs::SetBoolArray("GunsToUse", std::vector<bool>(kMaxFlagListLength + 1, true)));
    EXPECT_EQ(BoolPrefs::GetBoolArray("GunsToUse"), std::vector<bool>{true});
    EXPECT_EQ(Log::Lines().size(), 1u) << test::LogDump();
}

}  // namespace
}  // namespace bh
