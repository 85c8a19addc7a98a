#pragma once
// Where the time to the first frame goes: each Mark books the time since the previous mark (and the
// growth of the resident set) to a named phase; a name marked twice adds up. --bench-frames prints
// the book, so a run can say what start-up spent.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace td {

class StartupPhases {
  public:
    // Starts over: the clock runs from now, nothing booked.
    static void Begin();
    static bool running();
    // Phase names are snake_case: they become JSON keys.
    static void Mark(std::string_view phase);
    // Stops booking; later marks are ignored (the frames after the first are not start-up).
    static void End();
    // Phases in the order first marked, milliseconds each.
    static std::vector<std::pair<std::string, double>> Phases();
    // Milliseconds since the process started (to 10 ms): start-up including the loading of libraries.
    static double ProcessAgeMs();
    // `, "startup_NAME_ms": 1.5, "startup_NAME_rss_kb": 120, ...` for every phase, for a JSON object.
    static std::string JsonFields();
};

}  // namespace td
