/*
 * Seeded draws, all built on Next32, which steps the state that Seed sets up. A queue of scripted
 * values goes first: a draw that finds one returns it unchecked against its range and leaves the
 * generator state untouched. Seeding again empties the queue.
 */
#include "platform/core/random.h"

#include <algorithm>
#include <utility>

namespace bh {

// PCG32 (XSH RR): small, fast and identical everywhere, unlike the standard distributions.
void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the state to pass through all 2^64 values. The shift drops the
    // seed's top bit, but the xor below still brings it into the state.
    inc_ = (seed << 1u) | 1u;
    Next32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    Next32();
    script_.clear();
}

uint32_t Random::Next32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // When rot is 0 the mask turns an undefined shift by 32 into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

void Random::Script(std::initializer_list<double> values) {
    for (double v : values) script_.push_back(v);
}

int Random::Range(int a, int b) {
    if (!script_.empty()) {
        double v = script_.front();
        script_.pop_front();
        return static_cast<int>(v);
    }
    if (a > b) std::swap(a, b);
    // Held in 64 bits because the full int range gives a span of 2^32.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    // Lemire's unbiased bounded draw.
    uint64_t m = static_cast<uint64_t>(Next32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span. For a span of 6 it is 4, so products whose low half is 0..3 are
        // redrawn, which leaves the six results equally likely.
        uint32_t threshold = static_cast<uint32_t>((0x100000000ULL - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(Next32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(a + static_cast<int64_t>(m >> 32));
}

float Random::Value() {
    if (!script_.empty()) {
        double v = script_.front();
        script_.pop_front();
        return static_cast<float>(v);
    }
    return static_cast<float>(static_cast<double>(Next32()) / 4294967295.0);
}

float Random::Range(float a, float b) {
    if (!script_.empty()) {
        double v = script_.front();
        script_.pop_front();
        return static_cast<float>(v);
    }
    // Held to the range: for a range across zero a + (b - a) * 1 can round past b.
    float r = a + (b - a) * Value();
    return a < b ? std::clamp(r, a, b) : std::clamp(r, b, a);
}

int Random::Index(int n) { return n <= 0 ? 0 : Range(0, n - 1); }

}  // namespace bh
