/*
 * Turns a physics JSON document into filled PhysicsSettings, whatever the input held. The path
 * loader puts defaults into the result, reads the file and hands the parsed object to
 * ReadPhysicsSettings, which fills a copy of the defaults, puts out-of-range numbers back, then
 * reads the layer names and last the ignored pairs. That order matters, since pairs may refer to
 * layers by the names just read. Bad values are reported rather than ending the read, so a false
 * result still comes with filled settings.
 */
#include "content/physics_settings.h"

#include <cstdlib>

#include "platform/engine/log.h"

namespace td {

// The plain values of the file; layer names and ignored pairs have forms of their own, read below.
TD_JSON_FIELDS(PhysicsSettings, gravity, substeps, solverIterations, sleepLinearVelocity,
               sleepAngularVelocity, jointErrorReduction, gyroscopicForces)

namespace {

using json_reader::Json;

// The test asks whether the value is inside the range, so a NaN, which fails both comparisons,
// also ends up as the fallback.
template <typename T>
void KeepWithin(T& value, T lo, T hi, T fallback, const char* key, const char* kind) {
    if (value >= lo && value <= hi) return;
    json_reader::ReportBadValue(key, Str("must be ", kind, " from ", lo, " to ", hi));
    value = fallback;
}

// Answers -1 for anything that names no layer. A number must be stored as an integer, so 4 is a
// layer and 4.0 is not; a text is compared with the names and never read as an index.
int LayerIndex(const PhysicsSettings& s, const Json& v) {
    if (v.is_number_integer()) {
        long long i = v.get<long long>();
        return i >= 0 && i < kLayerCount ? static_cast<int>(i) : -1;
    }
    if (v.is_string()) {
        std::string name = v.get<std::string>();
        // An empty text would match the first unnamed layer, so it is refused before the loop
        // starts. Of two layers sharing a name, the lower index wins.
        for (int i = 0; i < kLayerCount && !name.empty(); ++i)
            if (s.layerNames[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

// Layer names: a list by index, or an object from index ("13") to name.
bool ReadLayerNames(const Json& layers, std::array<std::string, kLayerCount>* out) {
    // Starts blank, so an accepted table replaces the old one whole: a default name such as
    // "Water" is gone unless the file gives it again. `out` is written only at the end and stays
    // as it was on a false return.
    std::array<std::string, kLayerCount> names{};
    if (layers.is_array() && layers.size() <= static_cast<size_t>(kLayerCount)) {
        for (size_t i = 0; i < layers.size(); ++i) {
            if (!layers[i].is_string()) return false;
            names[i] = layers[i].get<std::string>();
        }
    } else if (layers.is_object()) {
        for (const auto& [key, value] : layers.items()) {
            char* end = nullptr;
            long index = std::strtol(key.c_str(), &end, 10);
            // strtol answers 0 for an empty key, hence the separate test; `*end` refuses trailing
            // characters, so "13" gives 13 while "13a" fails the whole table.
            if (key.empty() || *end || index < 0 || index >= kLayerCount || !value.is_string()) return false;
            names[static_cast<size_t>(index)] = value.get<std::string>();
        }
    } else {
        return false;
    }
    *out = names;
    return true;
}

}  // namespace

PhysicsSettings DefaultPhysicsSettings() {
    PhysicsSettings s;
    s.layerNames[0] = "Default";
    s.layerNames[1] = "TransparentFX";
    s.layerNames[kIgnoreRaycastLayer] = "Ignore Raycast";
    s.layerNames[4] = "Water";
    s.layerNames[5] = "UI";
    s.layerNames[kObstacleLayer] = "Obstacle";
    s.layerNames[kGroundLayer] = "Ground";
    return s;
}

bool ReadPhysicsSettings(const Json& doc, PhysicsSettings* out) {
    const PhysicsSettings defaults = DefaultPhysicsSettings();
    PhysicsSettings s = defaults;
    json_reader::FileScope problems("");
    json_reader::ReadValue(doc, s);
    KeepWithin(s.substeps, 1, 16, defaults.substeps, "substeps", "a whole number");
    KeepWithin(s.solverIterations, 1, 200, defaults.solverIterations, "solverIterations", "a whole number");
    KeepWithin(s.sleepLinearVelocity, 0.f, 100.f, defaults.sleepLinearVelocity, "sleepLinearVelocity",
               "a number");
    KeepWithin(s.sleepAngularVelocity, 0.f, 100.f, defaults.sleepAngularVelocity, "sleepAngularVelocity",
               "a number");
    KeepWithin(s.jointErrorReduction, 0.01f, 1.f, defaults.jointErrorReduction, "jointErrorReduction",
               "a number");

    if (auto it = doc.find("layers"); it != doc.end() && !ReadLayerNames(*it, &s.layerNames))
        json_reader::ReportBadValue("layers", Str("must name layers 0 to ", kLayerCount - 1, " with texts"));

    // Layer pairs that do not collide, by name or index.
    const char* pairsKey = doc.contains("ignore") ? "ignore" : "ignoredPairs";
    if (auto it = doc.find(pairsKey); it != doc.end()) {
        if (!it->is_array()) json_reader::ReportBadValue(pairsKey, "must be a list of layer pairs");
        // Anything but a list is walked as an empty one, so no pair is applied.
        for (const Json& p : it->is_array() ? *it : Json::array()) {
            int a = -1, b = -1;
            if (p.is_array() && p.size() == 2) {
                a = LayerIndex(s, p[0]);
                b = LayerIndex(s, p[1]);
            }
            if (a < 0 || b < 0) {
                json_reader::ReportBadValue(pairsKey,
                                            "has a layer pair that names no known layers; it is skipped");
                continue;
            }
            // Both rows are cleared to keep the matrix symmetric: with the default names,
            // ["Water", "UI"] gives 4 and 5, so row 4 loses bit 5 and row 5 loses bit 4.
            s.collisionMatrix[static_cast<size_t>(a)] &= ~(1u << b);
            s.collisionMatrix[static_cast<size_t>(b)] &= ~(1u << a);
        }
    }
    *out = s;
    return problems.problems() == 0;
}

bool LoadPhysicsSettings(const std::string& path, PhysicsSettings* out) {
    *out = DefaultPhysicsSettings();
    json_reader::FileRead read = json_reader::ReadFile(path);
    if (read.status == json_reader::ReadStatus::Missing) {
        Log::Warning(Str("Physics settings \"", path, "\" could not be opened; using defaults"));
        return false;
    }
    // A file that parsed to a list or a bare number is refused here too, since the settings are
    // looked up by key.
    if (read.status != json_reader::ReadStatus::Read || !read.value.is_object()) {
        Log::Error(Str("Physics settings \"", path, "\" is not a JSON object",
                       read.why.empty() ? std::string() : Str(" (", read.why, ")"), "; using defaults"));
        return false;
    }
    json_reader::FileScope file(path);
    return ReadPhysicsSettings(read.value, out);
}

// The success flag is not passed on; a caller that must tell a valid file from defaults needs the
// two-argument form.
PhysicsSettings LoadPhysicsSettings(const std::string& dataDir) {
    PhysicsSettings s;
    LoadPhysicsSettings(dataDir + "/physics.json", &s);
    return s;
}

int LayerIn(const PhysicsSettings& settings, const std::string& name, int fallback) {
    for (int i = 0; i < kLayerCount; ++i)
        if (settings.layerNames[static_cast<size_t>(i)] == name) return i;
    return fallback;
}

}  // namespace td
