#pragma once
// Small readers shared by the catalogue loaders: a JSON file read with a clear log line on failure, and
// the colour and vector forms the catalogues use.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace td::catalogue {

// The parsed file, or nothing (and a log line) when it is missing or damaged.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path);
// "#RRGGBB"; `fallback` (and a log line) for anything else.
Color ParseColor(const nlohmann::json& value, Color fallback = Color{});
Vector3 ParseVector3(const nlohmann::json& value, Vector3 fallback);

template <typename T>
T Get(const nlohmann::json& object, const char* key, T fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    // A number that does not fit the wanted one (a fraction or 1e30 for a whole number, a float out of
    // range) would be converted with undefined results: it counts as the wrong type.
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (it->is_number()) {
            const double d = it->get<double>();
            const bool fits = std::isfinite(d) &&
                              d >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                              d <= static_cast<double>(std::numeric_limits<T>::max());
            if (!fits) {
                Log::Warning(Str("Catalogue value '", key, "' is out of range; using the default"));
                return fallback;
            }
        }
    }
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        Log::Warning(Str("Catalogue value '", key, "' has the wrong type; using the default"));
        return fallback;
    }
}

}  // namespace td::catalogue
