/*
 * Looks up one key of a JSON object, checks its type and only then converts it, so a mistyped
 * entry ends in the caller's fallback instead of a type exception. Child and Array answer a miss
 * with a shared empty value, which lets calls be chained through absent sections until a scalar
 * reader returns its fallback. The scalar readers write no log line, so a misspelt key goes
 * unnoticed.
 */
#pragma once
// Reading tuning values from JSON documents: a missing or mistyped value gives the default.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "economy/catalogue_json.h"
#include "platform/engine.h"

namespace td::json_values {

using Json = nlohmann::json;

// The document in `path`, or nothing (with a log line) when it is missing, damaged or not an object.
inline std::optional<Json> ReadFile(const std::string& path) {
    return catalogue::ReadJsonFile(path);
}

// The result refers into `j` or to a static empty object, so it is never null, but `j` must
// outlive it.
inline const Json& Child(const Json& j, const char* key) {
    static const Json empty = Json::object();
    if (j.is_object()) {
        auto it = j.find(key);
        if (it != j.end() && it->is_object()) return *it;
    }
    return empty;
}

// The array under `key`, or an empty one.
inline const Json& Array(const Json& j, const char* key) {
    static const Json empty = Json::array();
    if (j.is_object()) {
        auto it = j.find(key);
        if (it != j.end() && it->is_array()) return *it;
    }
    return empty;
}

inline float Float(const Json& j, const char* key, float fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    const float v = it->get<float>();
    // 1e300 is a valid JSON number yet becomes infinity as a float, so it too gives the fallback.
    return std::isfinite(v) ? v : fallback;
}

inline int Int(const Json& j, const char* key, int fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    // 2.0 is stored as a floating-point number and gives the fallback; only 2 is read.
    return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

inline bool Bool(const Json& j, const char* key, bool fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline std::string String(const Json& j, const char* key, const std::string& fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// All or nothing: one bad component rejects the whole vector, so file and fallback values never
// mix.
inline Vector3 Vec3(const Json& j, const char* key, const Vector3& fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 3) return fallback;
    Vector3 v;
    for (int i = 0; i < 3; ++i) {
        const Json& e = (*it)[static_cast<size_t>(i)];
        if (!e.is_number()) return fallback;
        v[i] = e.get<float>();
        if (!std::isfinite(v[i])) return fallback;
    }
    return v;
}

// "rrggbb" text as a colour.
inline Color Colour(const Json& j, const char* key, Color fallback) {
    const std::string hex = String(j, key, "");
    // Exactly six hex digits keep std::stoul from throwing: "ff8000" becomes 0xff8000, and
    // "#ff8000" is rejected for its length.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fallback;
    return Color::FromHex(static_cast<unsigned>(std::stoul(hex, nullptr, 16)));
}

}  // namespace td::json_values
