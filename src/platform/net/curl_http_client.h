#pragma once
// HTTP over libcurl: one worker thread runs every transfer at once (a multi handle), so a slow
// server holds up neither the game nor the other requests. TLS peers and host names are verified;
// only http and https are spoken, redirects are not followed. libcurl and the worker start with the
// first request.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http.h"

namespace td {

class CurlHttpClient : public HttpClient {
  public:
    CurlHttpClient();
    // Stops the worker; transfers still running are abandoned and their completions never run.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Send(HttpRequest request, Completion completion) override;
    void DeliverFinished() override;
    size_t inFlight() const override;

  private:
    struct Transfer;
    bool Start(std::string& error);
    void Run();

    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> queued_;    // sent, not yet picked up by the worker
    std::deque<std::unique_ptr<Transfer>> finished_;  // done, completion not yet run
    size_t inFlight_ = 0;
    std::atomic<bool> stop_{false};
    std::once_flag started_;
    std::string startError_;
    void* multi_ = nullptr;  // CURLM*, used by the worker only (and wakeup from anywhere)
    std::thread worker_;
};

}  // namespace td
