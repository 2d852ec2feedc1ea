#pragma once
// The game's one seeded random source. Same seed, same draws, on every machine.
#include <cstdint>
#include <deque>

namespace bh {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    // A whole number from a to b, both ends included (order of a and b does not matter).
    int Range(int a, int b);
    // A fraction from a to b; either end can come out.
    float Range(float a, float b);
    // An index drawn uniformly from 0..n-1 (0 when n <= 0).
    int Index(int n);
    // A fraction in [0, 1].
    float Value();

    // Tests: the next draws return these values in order (whole-number draws take the value
    // as it is, fraction draws too), then normal draws resume.
    void Script(std::initializer_list<double> values);
    void ClearScript() { script_.clear(); }

private:
    uint32_t Next32();
    uint64_t state_ = 0, inc_ = 0;
    std::deque<double> script_;
};

}  // namespace bh
