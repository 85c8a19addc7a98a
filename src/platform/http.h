#pragma once
// HTTP for the outside services (remote configuration, analytics collectors, the connectivity probe,
// cloud files). Requests run on a worker thread; their results wait until the main thread collects
// them with DeliverFinished, which the engine calls once a frame (Http::AttachTo), so completion
// handlers run on the main thread and may touch game state. Backends: platform/net/ (libcurl); the
// offline client below answers every request with a failure and needs no network.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/scene.h"

namespace td {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;             // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The whole exchange, connection included.
    std::chrono::milliseconds timeout{5000};
    // A longer answer is cut off and the request fails: nothing outside may make us hold megabytes.
    size_t maxResponseBytes = 1 << 20;

    static HttpRequest Get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }
    static HttpRequest PostJson(std::string url, std::string body) {
        HttpRequest r;
        r.method = "POST";
        r.url = std::move(url);
        r.headers = {{"Content-Type", "application/json"}};
        r.body = std::move(body);
        return r;
    }
};

struct HttpResponse {
    int status = 0;     // the HTTP status; 0 when no answer came (offline, refused, timed out, too large)
    std::string body;   // empty when the request failed
    std::string error;  // why no answer came; empty when one did
    bool answered() const { return status != 0; }
    bool ok() const { return status >= 200 && status < 300; }
};

// Whether `url` is one we may ask at all: http or https, with a host.
inline bool IsHttpUrl(const std::string& url) {
    auto starts = [&](const char* scheme) { return url.rfind(scheme, 0) == 0; };
    const size_t prefix = starts("http://") ? 7 : starts("https://") ? 8 : 0;
    return prefix != 0 && url.size() > prefix && url[prefix] != '/';
}

class HttpClient {
  public:
    // Runs on the main thread, inside DeliverFinished. Capture Ref<> handles, not raw component
    // pointers: the component may be gone when the answer comes.
    using Completion = std::function<void(const HttpResponse&)>;
    virtual ~HttpClient() = default;
    // Queues the request and returns at once; it never waits on the network.
    virtual void Send(HttpRequest request, Completion completion) = 0;
    // Runs the completions of the requests finished since the last call, on the calling thread.
    virtual void DeliverFinished() = 0;
    // Requests sent whose completion has not run yet.
    virtual size_t inFlight() const = 0;
};

// No network: every request fails ("offline") at the next delivery.
class OfflineHttpClient : public HttpClient {
  public:
    void Send(HttpRequest, Completion completion) override {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(completion));
    }
    void DeliverFinished() override {
        std::vector<Completion> due;
        {
            std::lock_guard lock(mutex_);
            due.swap(waiting_);
        }
        HttpResponse offline;
        offline.error = "offline";
        for (auto& completion : due)
            if (completion) completion(offline);
    }
    size_t inFlight() const override {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Completion> waiting_;
};

// The program's client: offline until the program binds one.
struct Http {
    static void Bind(std::shared_ptr<HttpClient> client) {
        Slot() = client ? std::move(client) : std::make_shared<OfflineHttpClient>();
    }
    static HttpClient& client() { return *Slot(); }
    static std::shared_ptr<HttpClient> shared() { return Slot(); }
    // Delivers finished requests at the start of every frame of `scene`.
    static int AttachTo(Scene& scene) {
        return scene.AddPhaseHook(FramePhase::Input, [] { client().DeliverFinished(); });
    }

  private:
    static std::shared_ptr<HttpClient>& Slot() {
        static std::shared_ptr<HttpClient> slot = std::make_shared<OfflineHttpClient>();
        return slot;
    }
};

}  // namespace td
