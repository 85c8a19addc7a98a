#pragma once
// E: a shuffle with its own random source, and the screen-shape test for tall notched phones.
#include <cstdint>
#include <utility>
#include <vector>

namespace td {

class E {
  public:
    // Fisher-Yates drawing from E's own generator, not the engine's shared one, so shuffles here do
    // not disturb a seeded match.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = Next(n);
            --n;
            std::swap(list[k], list[n]);
        }
    }
    // True when screen height / width lies strictly between 2.1 and 2.2.
    static bool IsShitPhoneX();

  private:
    // Uniform in [0, n).
    static int Next(int n);
};

}  // namespace td
