// The data-file reader on arbitrary bytes: the bounded parser, the physics settings and records read by
// declaration never crash, and whatever they read stays within the declared bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "content/physics_settings.h"
#include "platform/engine/log.h"
#include "platform/json_reader.h"

namespace {

// An input that parses is read twice, as physics settings and as a Record, whose fields cover
// scalars, vectors, a colour, a nested struct and lists. A refused input is a normal result, while
// a broken promise calls abort, which the fuzzer reports as a crash.
struct Part {
    int count = 1;
    unsigned mask = 0;
    float weight = 0.5f;
    std::string name;
};
TD_JSON_FIELDS(Part, count, mask, weight, name)

struct Record {
    bool on = false;
    double scale = 1.0;
    td::Vector3 offset{0.f};
    td::Color tint;
    Part part;
    std::vector<Part> parts;
    std::vector<std::string> names;
    std::vector<int> numbers;
};
TD_JSON_FIELDS(Record, on, scale, offset, tint, part, parts, names, numbers)

bool Finite(const td::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser, so the log level is set on the first input only.
    static const bool quiet = (td::Log::SetStderrLevel(td::LogLevel::Error), true);
    (void)quiet;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto doc = td::json_reader::Parse(bytes, &why);
    if (!doc) {
        // A refusal must give its reason; an empty one counts as a failure.
        if (why.empty()) std::abort();
        return 0;
    }
    // Measures the accepted text separately, to check that Parse enforced its depth limit.
    if (td::json_reader::NestingDepth(bytes) > td::json_reader::kMaxDepth) std::abort();
    td::json_reader::FileScope scope("fuzz.json");
    td::PhysicsSettings physics;
    td::ReadPhysicsSettings(*doc, &physics);
    // Substeps of 1 and 16 pass; 0 and 17 abort.
    if (physics.substeps < 1 || physics.substeps > 16 || !Finite(physics.gravity)) std::abort();
    Record record;
    td::json_reader::ReadValue(*doc, record);
    if (!std::isfinite(record.scale) || !Finite(record.offset)) std::abort();
    for (const Part& p : record.parts)
        if (!std::isfinite(p.weight)) std::abort();
    (void)doc->dump();
    return 0;
}
