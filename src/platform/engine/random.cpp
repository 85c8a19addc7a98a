/*
 * Produces seeded pseudo-random numbers and shapes them into ranges, directions and rotations. All
 * the distributions are built on NextU32, which advances four words of state. The Random functions
 * share one generator, so adding or dropping a draw changes every value drawn after it until it is
 * seeded again.
 */
#include "platform/engine/random.h"

#include <cmath>

namespace td {

namespace {
uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// Spreads one seed over the four state words, so that nearby seeds still start from very different
// states.
uint32_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}
}  // namespace

void RandomSource::Seed(uint32_t seed) {
    uint64_t st = seed;
    for (auto& v : s_)
        v = SplitMix(st);
    // An all-zero state would only ever produce zeros, so one bit is forced on.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t RandomSource::NextU32() {
    uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

float RandomSource::Value() {
    // Keeps 24 bits, which a float holds exactly, and divides by the largest such value so that 1
    // can be reached.
    return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
}

double RandomSource::NextDouble() {
    return static_cast<double>(NextU32()) / 4294967296.0;
}

int RandomSource::Range(int min, int max) {
    if (max <= min) return min;
    // The subtraction is done in 64 bits because max - min can overflow an int. The draw is then
    // scaled instead of reduced by a remainder: for 0 to 10, a draw of 0x80000000 gives 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

float RandomSource::Range(float min, float max) {
    return min + (max - min) * Value();
}

uint64_t RandomSource::StateHash() const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : s_)
        h = (h ^ v) * 1099511628211ull;
    return h;
}

RandomSource& Random::Shared() {
    static RandomSource shared(12345);
    return shared;
}

void Random::InitState(uint32_t seed) {
    Shared().Seed(seed);
}
int Random::Range(int min, int max) {
    return Shared().Range(min, max);
}
float Random::Range(float min, float max) {
    return Shared().Range(min, max);
}
float Random::value() {
    return Shared().Value();
}

Vector2 Random::insideUnitCircle() {
    float angle = Range(0.f, 2.f * 3.14159265f);
    // Area grows with the square of the radius, so without the root the points would crowd the
    // centre.
    float r = std::sqrt(value());
    return {std::cos(angle) * r, std::sin(angle) * r};
}

Vector3 Random::onUnitSphere() {
    // Equal steps of z cut equal areas from a sphere, so an even z gives an even spread.
    float z = Range(-1.f, 1.f);
    float angle = Range(0.f, 2.f * 3.14159265f);
    float r = std::sqrt(std::max(0.f, 1.f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

Vector3 Random::insideUnitSphere() {
    // Volume grows with the cube of the radius, hence the cube root.
    return onUnitSphere() * std::cbrt(value());
}

Quaternion Random::rotation() {
    return Euler(Range(0.f, 360.f), Range(0.f, 360.f), Range(0.f, 360.f));
}

}  // namespace td
