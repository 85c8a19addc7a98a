/*
 * Keeps one process-wide set of text settings, built by laying JSON files over one another. Load
 * starts from an empty set, overlays each existing file in order and then replaces the current set
 * as a whole, so values of an earlier Load do not linger.
 */
#include "services/service_settings.h"

#include <filesystem>

#include "platform/engine.h"
#include "platform/json_reader.h"

namespace td {

namespace {
// Built on first use, so it is ready even for a caller that runs during static initialisation.
ServiceSettings& Slot() {
    static ServiceSettings settings;
    return settings;
}
// A settings file is a handful of lines.
constexpr size_t kMaxFileBytes = 64 * 1024;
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
        // This form of exists does not throw; a path that cannot be checked counts as missing.
        if (file.empty() || !std::filesystem::exists(file, ec)) continue;
        settings.Overlay(file);
    }
    SetCurrent(std::move(settings));
    return Current();
}

const std::string& ServiceSettings::Get(const std::string& key) const {
    // A reference is returned, so the empty text must outlive the call.
    static const std::string empty;
    auto it = values_.find(key);
    return it == values_.end() ? empty : it->second;
}

bool ServiceSettings::Overlay(const std::string& path) {
    const json_reader::FileRead read = json_reader::ReadFile(path, kMaxFileBytes);
    if (read.status != json_reader::ReadStatus::Read || !read.value.is_object()) {
        Log::Warning(Str("Service settings '", path, "' not used: ",
                         read.status == json_reader::ReadStatus::Read ? "not a JSON object" : read.why));
        return false;
    }
    for (const auto& [key, value] : read.value.items()) {
        if (!value.is_string()) {
            Log::Warning(Str("Service setting \"", key, "\" in '", path, "' is not text; ignored"));
            continue;
        }
        // The later file wins: "a" set to "1" and then to "2" ends as "2", and an empty text
        // overrides too.
        values_[key] = value.get<std::string>();
    }
    return true;
}

}  // namespace td
