#pragma once
// Small readers shared by the catalogue loaders: a JSON file read with a clear log line on failure, and
// the colour and vector forms the catalogues use.
#include <optional>
#include <string>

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
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        Log::Warning(Str("Catalogue value '", key, "' has the wrong type; using the default"));
        return fallback;
    }
}

}  // namespace td::catalogue
