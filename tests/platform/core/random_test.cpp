// The seeded random source: whole-number draws include both ends, fraction draws stay between
// them, a seed fixes the sequence and tests can script the draws.
#include <algorithm>
#include <map>

#include "core_test_util.h"
#include "platform/core/random.h"

namespace bh {
namespace {

// The two ends of a whole-number draw, in either order. The test hands a and b to Range as they
// stand and sorts them only for its own checks, so {7, 2} must draw from 2 to 7.
struct IntRange {
    int a, b;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IntRange.
void PrintTo(const IntRange& r, std::ostream* os) { *os << r.a << ".." << r.b; }
class CoreRandomInt : public ::testing::TestWithParam<IntRange> {};

TEST_P(CoreRandomInt, EveryWholeNumberFromAToBComesOut) {
    const auto [a, b] = GetParam();
    const int lo = std::min(a, b), hi = std::max(a, b);
    Random random(3);
    std::map<int, int> seen;
    // The widest range here has 100 values, so each comes up about 200 times on average, and the
    // fixed seed makes every run the same.
    for (int i = 0; i < 20000; ++i) {
        int v = random.Range(a, b);
        ASSERT_GE(v, lo);
        ASSERT_LE(v, hi);
        ++seen[v];
    }
    // The bounds were asserted on each draw, so the count of distinct values is enough: -10..9
    // needs 20.
    EXPECT_EQ(seen.size(), static_cast<size_t>(hi - lo + 1)) << "both ends and everything between";
}

INSTANTIATE_TEST_SUITE_P(Core, CoreRandomInt,
                         ::testing::Values(IntRange{1, 99}, IntRange{0, 1}, IntRange{3, 5}, IntRange{-10, 9},
                                           IntRange{0, 99}, IntRange{5, 5}, IntRange{7, 2}));

TEST(CoreRandom, IndexDrawsCoverZeroToNMinusOne) {
    Random random(9);
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[random.Index(6)];
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, 5);
    EXPECT_EQ(random.Index(1), 0);
    // An empty range has no valid index; the draw is expected to give 0.
    EXPECT_EQ(random.Index(0), 0);
}

struct FloatRange {
    float a, b;
};
void PrintTo(const FloatRange& r, std::ostream* os) { *os << r.a << ".." << r.b; }
class CoreRandomFloat : public ::testing::TestWithParam<FloatRange> {};

// Seed 1630 draws a fraction that rounds to 1 at draw 5769: for a range across zero,
// a + (b - a) * 1 rounds past b unless the draw is held to the range.
TEST_P(CoreRandomFloat, FractionDrawsStayBetweenTheEnds) {
    const auto [a, b] = GetParam();
    const float lo = std::min(a, b), hi = std::max(a, b);
    Random random(1630);
    // Each starts at the opposite end, so the draws have to pull it across the range.
    float least = hi, most = lo;
    for (int i = 0; i < 20000; ++i) {
        float v = random.Range(a, b);
        ASSERT_GE(v, lo) << "draw " << i;
        ASSERT_LE(v, hi) << "draw " << i;
        least = std::min(least, v);
        most = std::max(most, v);
    }
    // For -10..9 the lowest draw must come within 0.019 of -10. Equal ends would fail this strict
    // comparison, so they are checked separately below.
    EXPECT_LT(least - lo, (hi - lo) * 1e-3f);
    EXPECT_LT(hi - most, (hi - lo) * 1e-3f);
    EXPECT_EQ(random.Range(a, a), a);
}

INSTANTIATE_TEST_SUITE_P(Core, CoreRandomFloat,
                         ::testing::Values(FloatRange{-1.1f, 2.3f}, FloatRange{0.9f, 1.1f},
                                           FloatRange{-82.99116f, 65.92067f}, FloatRange{0, 1}, FloatRange{5, 1},
                                           FloatRange{-10, 9}));

TEST(CoreRandom, TheSeedFixesTheSequence) {
    auto draws = [](Random& r) {
        std::vector<double> out;
        // Alternates the float and the int overload on one generator, taken by reference so that
        // its state moves on.
        for (int i = 0; i < 50; ++i) out.push_back(i % 2 ? r.Range(0, 1000) : r.Range(0.0f, 1.0f));
        return out;
    };
    Random a(42), b(42), c(43);
    std::vector<double> first = draws(a);
    EXPECT_EQ(first, draws(b));
    EXPECT_NE(first, draws(c));
    a.Seed(42);
    EXPECT_EQ(draws(a), first) << "seeding again starts over";
    {
        Engine engine(42);
        EXPECT_EQ(draws(engine.random()), first) << "the engine's source is seeded with the engine's seed";
    }
}

TEST(CoreRandom, ScriptedDrawsComeOutInOrderThenNormalDrawsResume) {
    Random random(5);
    random.Script({3, 0.25, 7, 99});
    EXPECT_EQ(random.Range(0, 10), 3);
    EXPECT_EQ(random.Range(0.0f, 1.0f), 0.25f);
    EXPECT_EQ(random.Index(10), 7);
    EXPECT_EQ(random.Range(1, 99), 99);
    // No scripted value lies in 10..12, so one handed out again would fail here.
    for (int i = 0; i < 100; ++i) {
        int v = random.Range(10, 12);
        ASSERT_TRUE(v >= 10 && v <= 12);
    }
    random.Script({1, 2});
    random.ClearScript();
    // A normal draw from 100..200 cannot be 1, the first value of the cleared script.
    EXPECT_NE(random.Range(100, 200), 1);
}

}  // namespace
}  // namespace bh
