/*
 * Fetches a configuration document over HTTP and falls back to the last accepted one on disk.
 * FetchAsync sends the request, and both the server's body and the saved copy pass through Accept,
 * so they meet the same parsing rules. Only a body that was accepted is written to the cache.
 */
#include "platform/net/http_remote_config.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/document.h"
#include "platform/engine/log.h"
#include "platform/local/file_remote_config.h"

namespace td {

// A null client is replaced by an offline one, so client_ can be used without a check.
HttpRemoteConfig::HttpRemoteConfig(std::string url, std::string cacheFolder,
                                   std::shared_ptr<HttpClient> client, std::chrono::milliseconds timeout)
    : url_(std::move(url)),
      cacheFolder_(std::move(cacheFolder)),
      client_(client ? std::move(client) : std::make_shared<OfflineHttpClient>()),
      timeout_(timeout) {}

// An empty result turns off both reading and saving the copy.
std::string HttpRemoteConfig::cachePath() const {
    return cacheFolder_.empty() ? std::string() : cacheFolder_ + "/" + kCacheFileName;
}

// Values are handed on only after the whole document parsed, so a bad one changes nothing.
bool HttpRemoteConfig::Accept(const std::string& document, const std::string& from) {
    std::map<std::string, std::string> values;
    std::string why;
    if (!FileRemoteConfig::Parse(document, &values, &why)) {
        Log::Warning(Str("Remote configuration from ", from, " was not used: ", why));
        return false;
    }
    SetFetched(std::move(values));
    return true;
}

bool HttpRemoteConfig::UseCache() {
    const std::string path = cachePath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    // The saved copy has the same size limit as a server answer; a failed size query also rejects
    // it.
    if (std::filesystem::file_size(path, ec) > kMaxDocumentBytes || ec) return false;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!Accept(text.str(), "the saved copy '" + path + "'")) return false;
    Log::Info("Remote configuration: the server could not be used; the saved copy serves");
    return true;
}

// The expiration is not used: each call with a usable address sends a request. Without one, the
// completion runs before this returns.
void HttpRemoteConfig::FetchAsync(std::chrono::seconds, Completion completion) {
    SetStatus(LastFetchStatus::Pending);
    // The status is set first so the completion can read the outcome. Success also covers a fetch
    // served by the saved copy.
    auto finish = [this, completion](bool ok) {
        SetStatus(ok ? LastFetchStatus::Success : LastFetchStatus::Failure);
        if (completion) completion();
    };
    // Inside the answer's handler `this` is known to live (it holds `me`).
    if (!IsHttpUrl(url_)) {
        if (!url_.empty())
            Log::Warning(Str("Remote configuration address '", url_, "' is not http or https"));
        finish(UseCache());
        return;
    }
    HttpRequest request = HttpRequest::Get(url_);
    request.timeout = timeout_;
    request.maxResponseBytes = kMaxDocumentBytes;
    // A weak pointer, so a pending request does not keep this object alive.
    std::weak_ptr<HttpRemoteConfig> self = weak_from_this();
    client_->Send(std::move(request), [self, finish](const HttpResponse& response) {
        std::shared_ptr<HttpRemoteConfig> me = self.lock();
        if (!me) return;
        if (!response.ok()) {
            Log::Info(Str("Remote configuration: the server did not answer (",
                          response.answered() ? Str("status ", response.status) : response.error, ")"));
            finish(me->UseCache());
            return;
        }
        if (!me->Accept(response.body, "the server")) {
            finish(me->UseCache());
            return;
        }
        const std::string path = me->cachePath();
        std::string error;
        // A failed save only logs a warning, since the new values have already been taken.
        if (!path.empty() && !WriteFileAtomically(path, response.body, &error))
            Log::Warning(Str("Remote configuration: the copy for offline starts was not saved: ", error));
        finish(true);
    });
}

}  // namespace td
