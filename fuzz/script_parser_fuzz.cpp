// The --script reader on arbitrary bytes: it never crashes, and every event it accepts has a time that
// does not go back and a finite position.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<td::ScriptEvent> events;
    std::string error;
    const bool ok = td::ParseScript(text, events, error);
    if (!ok && error.empty()) std::abort();
    double last = 0.0;
    for (const td::ScriptEvent& e : events) {
        if (!(e.time >= last) || !std::isfinite(e.position.x) || !std::isfinite(e.position.y)) std::abort();
        last = e.time;
    }
    return 0;
}
