#pragma once
// Remote configuration served from a local JSON file: a flat object of key -> value. Each fetch reads
// the file anew; a missing, unreadable or malformed file is a failed fetch.
#include <map>
#include <string>

#include "platform/remote_config.h"

namespace td {

class FileRemoteConfig : public StagedRemoteConfig {
  public:
    explicit FileRemoteConfig(std::string path) : path_(std::move(path)) {}

    void FetchAsync(std::chrono::seconds cacheExpiration, Completion completion) override;

    const std::string& path() const { return path_; }
    // The file's text as key -> value texts; false with the reason when it is not a flat JSON object.
    static bool Parse(const std::string& text, std::map<std::string, std::string>* out, std::string* why);
    // A config file is a few hundred bytes; anything far larger is not one.
    static constexpr size_t kMaxFileBytes = 1 << 20;

  private:
    std::string path_;
};

}  // namespace td
