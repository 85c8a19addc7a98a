#pragma once
// The one shared random generator. Integer ranges exclude max; float ranges include both ends.
#include <cstdint>

#include "platform/engine/math.h"

namespace td {

// A small, fully specified generator (xoshiro128**), so a seed gives the same match on any machine.
class RandomSource {
  public:
    explicit RandomSource(uint32_t seed = 1) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t NextU32();
    // Uniform in [0, 1] inclusive.
    float Value();
    // Uniform in [0, 1).
    double NextDouble();
    // [min, max) for integers; min when max <= min.
    int Range(int min, int max);
    // [min, max] for floats.
    float Range(float min, float max);
    uint64_t StateHash() const;

  private:
    uint32_t s_[4];
};

class Random {
  public:
    static void InitState(uint32_t seed);
    static int Range(int min, int max);
    static float Range(float min, float max);
    static float value();
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotation();
    static RandomSource& Shared();
};

}  // namespace td
