#include "services/service_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace td {

namespace {
ServiceSettings& Slot() {
    static ServiceSettings settings;
    return settings;
}
// A settings file is a handful of lines.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
}  // namespace

const ServiceSettings& ServiceSettings::Current() {
    return Slot();
}

void ServiceSettings::SetCurrent(ServiceSettings settings) {
    Slot() = std::move(settings);
}

const ServiceSettings& ServiceSettings::Load(const std::vector<std::string>& files) {
    ServiceSettings settings;
    for (const std::string& file : files) {
        std::error_code ec;
        if (file.empty() || !std::filesystem::exists(file, ec)) continue;
        settings.Overlay(file);
    }
    SetCurrent(std::move(settings));
    return Current();
}

const std::string& ServiceSettings::Get(const std::string& key) const {
    static const std::string empty;
    auto it = values_.find(key);
    return it == values_.end() ? empty : it->second;
}

bool ServiceSettings::Overlay(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        Log::Warning(Str("Service settings '", path, "' not used: ", ec ? ec.message() : "too large"));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Warning(Str("Service settings '", path, "' not used: not a JSON object"));
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) {
            Log::Warning(Str("Service setting \"", key, "\" in '", path, "' is not text; ignored"));
            continue;
        }
        values_[key] = value.get<std::string>();
    }
    return true;
}

}  // namespace td
