#pragma once
// Remote configuration from a server: one JSON object of key -> value fetched by GET. The last good
// document is kept in the data folder, so a start without the server uses what the server said
// before; a damaged or refused answer is a failed fetch and leaves that copy alone.
#include <map>
#include <memory>
#include <string>

#include "platform/http.h"
#include "platform/remote_config.h"

namespace td {

class HttpRemoteConfig : public StagedRemoteConfig, public std::enable_shared_from_this<HttpRemoteConfig> {
  public:
    static constexpr const char* kCacheFileName = "remote_config.json";
    // A config document is a few hundred bytes.
    static constexpr size_t kMaxDocumentBytes = 256 * 1024;

    // `cacheFolder` holds the last good document; empty keeps none. Make it with std::make_shared:
    // an answer that comes after the service went is dropped.
    HttpRemoteConfig(std::string url, std::string cacheFolder, std::shared_ptr<HttpClient> client,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    // The completion runs when the client delivers the answer (on the main thread).
    void FetchAsync(std::chrono::seconds cacheExpiration, Completion completion) override;

    std::string cachePath() const;

  private:
    // Takes the document's values as fetched; false when it is not a flat JSON object.
    bool Accept(const std::string& document, const std::string& from);
    bool UseCache();

    std::string url_;
    std::string cacheFolder_;
    std::shared_ptr<HttpClient> client_;
    std::chrono::milliseconds timeout_;
};

}  // namespace td
