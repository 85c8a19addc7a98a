/*
 * Reads the physics settings file key by key, checking each value before it is stored. The loader
 * works on a local copy that starts from the defaults; the number helpers either write a valid
 * value or log a complaint and leave the default in place. A failure also clears a running flag,
 * which becomes the result, while later keys are still read and checked. Layer names are settled
 * before the ignored pairs, because the pairs are looked up in the new names.
 */
#include "content/physics_settings_loader.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/json_reader.h"

namespace td {

namespace {

using nlohmann::json;

// `what` holds just the reason; the path and the closing words about the default are added here,
// so this suits only values that do fall back.
void Complain(const std::string& path, const std::string& what) {
    Log::Warning(Str("Physics settings \"", path, "\": ", what, "; using the default"));
}

// An absent key counts as success and leaves `*out` alone, so false means a complaint was logged.
bool ReadInt(const json& doc, const char* key, int lo, int hi, int* out, const std::string& path) {
    if (!doc.contains(key)) return true;
    const json& v = doc[key];
    // The type test comes first, so 2.0 is refused before any conversion. The range is compared in
    // long long before narrowing, so 5000000000 is rejected instead of being cut to fit an int.
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi) {
        Complain(path, Str("\"", key, "\" must be a whole number from ", lo, " to ", hi));
        return false;
    }
    *out = v.get<int>();
    return true;
}

// Keeps the same contract as ReadInt, but takes whole numbers and fractions alike.
bool ReadFloat(const json& doc, const char* key, float lo, float hi, float* out, const std::string& path) {
    if (!doc.contains(key)) return true;
    const json& v = doc[key];
    // NaN would slip past both range comparisons, so finiteness is tested separately. The limits
    // are floats widened to double: 0.01f is just under 0.01, so a file value of 0.01 passes that
    // lower limit.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
        Complain(path, Str("\"", key, "\" must be a number from ", lo, " to ", hi));
        return false;
    }
    *out = v.get<float>();
    return true;
}

// Resolves one side of an ignored pair against the names in `s`, so it must run after those are
// final.
int LayerIndex(const PhysicsSettings& s, const json& v) {
    if (v.is_number_integer()) {
        long long i = v.get<long long>();
        return i >= 0 && i < kLayerCount ? static_cast<int>(i) : -1;
    }
    if (v.is_string()) {
        std::string name = v.get<std::string>();
        // Unnamed layers hold empty texts; refusing an empty name keeps it from matching one of
        // them.
        for (int i = 0; i < kLayerCount && !name.empty(); ++i)
            if (s.layerNames[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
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

bool LoadPhysicsSettings(const std::string& path, PhysicsSettings* out) {
    *out = DefaultPhysicsSettings();
    json_reader::FileRead read = json_reader::ReadFile(path);
    if (read.status == json_reader::ReadStatus::Missing) {
        Log::Warning(Str("Physics settings \"", path, "\" could not be opened; using defaults"));
        return false;
    }
    if (read.status != json_reader::ReadStatus::Read || !read.value.is_object()) {
        Log::Error(Str("Physics settings \"", path, "\" is not a JSON object",
                       read.why.empty() ? std::string() : Str(" (", read.why, ")"), "; using defaults"));
        return false;
    }
    const json& doc = read.value;
    // Filled apart from `*out` and copied there at the end; the early returns above rely on the
    // defaults already stored.
    PhysicsSettings s = DefaultPhysicsSettings();
    bool ok = true;

    if (doc.contains("gravity")) {
        const json& g = doc["gravity"];
        bool good = g.is_array() && g.size() == 3;
        // `good` guards the loop, so elements are indexed only once the size is known to be 3, and
        // the first bad one ends it.
        for (size_t i = 0; good && i < 3; ++i)
            good = g[i].is_number() && std::isfinite(g[i].get<double>());
        if (good) {
            // Gravity is taken whole or not at all: [0, -5, "x"] keeps all three default
            // components.
            s.gravity = Vector3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
        } else {
            Complain(path, "\"gravity\" must be three numbers");
            ok = false;
        }
    }
    // `&=` does not short-circuit, so each reader runs and logs even after an earlier one has
    // failed.
    ok &= ReadInt(doc, "substeps", 1, 16, &s.substeps, path);
    ok &= ReadInt(doc, "solverIterations", 1, 200, &s.solverIterations, path);
    ok &= ReadFloat(doc, "sleepLinearVelocity", 0.f, 100.f, &s.sleepLinearVelocity, path);
    ok &= ReadFloat(doc, "sleepAngularVelocity", 0.f, 100.f, &s.sleepAngularVelocity, path);
    ok &= ReadFloat(doc, "jointErrorReduction", 0.01f, 1.f, &s.jointErrorReduction, path);

    // Layer names: a list by index, or an object from index ("13") to name.
    if (doc.contains("layers")) {
        const json& layers = doc["layers"];
        // Blank rather than copied from the defaults: layers the file leaves out end up unnamed.
        std::array<std::string, kLayerCount> names{};
        bool good = false;
        if (layers.is_array() && layers.size() <= static_cast<size_t>(kLayerCount)) {
            good = true;
            for (size_t i = 0; i < layers.size() && good; ++i) {
                good = layers[i].is_string();
                if (good) names[i] = layers[i].get<std::string>();
            }
        } else if (layers.is_object()) {
            good = true;
            for (const auto& [key, value] : layers.items()) {
                char* end = nullptr;
                long index = std::strtol(key.c_str(), &end, 10);
                if (key.empty() || *end || index < 0 || index >= kLayerCount || !value.is_string()) {
                    good = false;
                    break;
                }
                names[static_cast<size_t>(index)] = value.get<std::string>();
            }
        }
        // One bad entry discards the whole table, leaving the default names for the pair lookup
        // below.
        if (good) {
            s.layerNames = names;
        } else {
            Complain(path, Str("\"layers\" must name layers 0 to ", kLayerCount - 1, " with texts"));
            ok = false;
        }
    }

    // Layer pairs that do not collide, by name or index.
    const char* pairsKey = doc.contains("ignore") ? "ignore" : "ignoredPairs";
    if (doc.contains(pairsKey)) {
        const json& pairs = doc[pairsKey];
        if (!pairs.is_array()) {
            Complain(path, Str("\"", pairsKey, "\" must be a list of layer pairs"));
            ok = false;
        } else {
            for (const json& p : pairs) {
                int a = -1, b = -1;
                if (p.is_array() && p.size() == 2) {
                    a = LayerIndex(s, p[0]);
                    b = LayerIndex(s, p[1]);
                }
                // -1 marks a malformed entry as well as an unknown layer. Only this pair is
                // dropped; the others still apply, but the result becomes false.
                if (a < 0 || b < 0) {
                    Log::Warning(Str("Physics settings \"", path, "\": the layer pair ", p.dump(),
                                     " names no known layers; it is skipped"));
                    ok = false;
                    continue;
                }
                // Each row holds one bit per layer. For layers 4 and 5 this clears bit 5 of row 4
                // and the next line bit 4 of row 5; a layer paired with itself loses its own bit.
                s.collisionMatrix[static_cast<size_t>(a)] &= ~(1u << b);
                s.collisionMatrix[static_cast<size_t>(b)] &= ~(1u << a);
            }
        }
    }
    *out = s;
    return ok;
}

}  // namespace td
