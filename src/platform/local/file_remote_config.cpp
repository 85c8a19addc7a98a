/*
 * Reads a JSON file on the calling thread and hands its values over as one finished map. The size
 * is checked first, then the bytes are read, parsed and flattened, and SetFetched runs ahead of
 * the status and the completion. Any failure on the way skips SetFetched and logs the reason
 * instead.
 */
#include "platform/local/file_remote_config.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/json_reader.h"

namespace td {

namespace {
bool ReadConfig(const std::string& path, std::map<std::string, std::string>* out, std::string* why) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        *why = "cannot read it: " + ec.message();
        return false;
    }
    // Checked before the file is opened, so an oversized one is not pulled into memory; exactly
    // 1048576 bytes still passes.
    if (size > FileRemoteConfig::kMaxFileBytes) {
        *why = "it is too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot open it";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FileRemoteConfig::Parse(text.str(), out, why);
}
}  // namespace

bool FileRemoteConfig::Parse(const std::string& text, std::map<std::string, std::string>* out,
                             std::string* why) {
    std::string refused;
    std::optional<nlohmann::json> parsed = json_reader::Parse(text, &refused, kMaxFileBytes);
    if (!parsed) {
        *why = "it is " + refused;
        return false;
    }
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object()) {
        *why = "it is not a JSON object of key and value";
        return false;
    }
    // Emptied after the checks, so a refused text leaves the caller's map alone. {"a": "x", "b":
    // 2.5, "c": true} gives the texts x, 2.5 and true.
    out->clear();
    // Texts as they are, numbers and truth values in their JSON form; anything nested keeps its JSON
    // text and will not convert to a plain value.
    for (auto& [key, value] : doc.items())
        (*out)[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return true;
}

void FileRemoteConfig::FetchAsync(std::chrono::seconds, Completion completion) {
    std::map<std::string, std::string> values;
    std::string why;
    const bool ok = ReadConfig(path_, &values, &why);
    if (!ok) Log::Warning(Str("Remote configuration file '", path_, "' was not used: ", why));
    if (ok) SetFetched(std::move(values));
    SetStatus(ok ? LastFetchStatus::Success : LastFetchStatus::Failure);
    if (completion) completion();
}

}  // namespace td
