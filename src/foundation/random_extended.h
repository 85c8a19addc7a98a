#pragma once
// RandomExtended: typed random ranges. Integer ranges exclude max, float ranges include both ends, and
// the double range draws from a fresh generator seeded from the shared one.
#include "platform/engine.h"

namespace td {

class RandomExtended {
  public:
    static int Range(int min, int max) { return Random::Range(min, max); }
    static float Range(float min, float max) { return Random::Range(min, max); }
    // min + (max - min) * u with u uniform in [0, 1), from a new generator seeded with the hash of the
    // shared generator's state; the shared generator advances by one draw.
    static double Range(double min, double max) {
        RandomSource& shared = Random::Shared();
        shared.NextU32();
        uint64_t hash = shared.StateHash();
        RandomSource fresh(static_cast<uint32_t>(hash ^ (hash >> 32)));
        return min + (max - min) * fresh.NextDouble();
    }
};

}  // namespace td
