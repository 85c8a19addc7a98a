/*
 * Reads the colour and vector forms of the catalogues, giving the caller's default whenever a
 * value has another shape.
 */
#include "economy/catalogue_json.h"

#include "platform/json_reader.h"

namespace td::catalogue {

std::optional<nlohmann::json> ReadJsonFile(const std::string& path) {
    return json_reader::ReadObjectFile(path);
}

Color ParseColor(const nlohmann::json& value, Color fallback) {
    if (json_reader::ReadValue(value, fallback)) return fallback;
    Log::Warning(Str("Catalogue colour not of the form #RRGGBB: ", value.dump()));
    return fallback;
}

Vector3 ParseVector3(const nlohmann::json& value, Vector3 fallback) {
    // Three numbers or nothing: [1, 2] and [1, "x", 3] both give the whole fallback, not a partly
    // filled vector.
    if (!value.is_array() || value.size() != 3) return fallback;
    Vector3 out;
    for (int i = 0; i < 3; ++i) {
        if (!value[static_cast<size_t>(i)].is_number()) return fallback;
        out[i] = value[static_cast<size_t>(i)].get<float>();
    }
    return out;
}

}  // namespace td::catalogue
