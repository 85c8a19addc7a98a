#include "economy/catalogue_json.h"

#include <fstream>
#include <sstream>

namespace td::catalogue {

std::optional<nlohmann::json> ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning(Str("Catalogue file missing: ", path));
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    // Every catalogue is an object of named parts; anything else is as unusable as broken text.
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Warning(Str("Catalogue file damaged: ", path));
        return std::nullopt;
    }
    return parsed;
}

Color ParseColor(const nlohmann::json& value, Color fallback) {
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        if (s.size() == 7 && s[0] == '#') {
            unsigned rgb = 0;
            bool ok = true;
            for (size_t i = 1; i < 7; ++i) {
                const char c = s[i];
                unsigned d = 0;
                if (c >= '0' && c <= '9')
                    d = static_cast<unsigned>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    d = static_cast<unsigned>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    d = static_cast<unsigned>(c - 'A' + 10);
                else
                    ok = false;
                rgb = rgb * 16 + d;
            }
            if (ok) return Color::FromHex(rgb);
        }
    }
    Log::Warning(Str("Catalogue colour not of the form #RRGGBB: ", value.dump()));
    return fallback;
}

Vector3 ParseVector3(const nlohmann::json& value, Vector3 fallback) {
    if (!value.is_array() || value.size() != 3) return fallback;
    Vector3 out;
    for (int i = 0; i < 3; ++i) {
        if (!value[static_cast<size_t>(i)].is_number()) return fallback;
        out[i] = value[static_cast<size_t>(i)].get<float>();
    }
    return out;
}

}  // namespace td::catalogue
