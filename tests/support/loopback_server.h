#pragma once
// An HTTP server on 127.0.0.1 at a free port for tests: answers by path with what the test sets, and
// records every request it received. Runs on its own thread until destroyed.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace td::test {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string body;
    std::string contentType;
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};  // answer late (a timeout test)
};

class LoopbackServer {
  public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;
    // What GET or POST on path answers; unknown paths answer 404.
    void Set(const std::string& path, Answer answer);
    std::vector<ReceivedRequest> Received() const;
    std::vector<ReceivedRequest> ReceivedOn(const std::string& path) const;
    void ClearReceived();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// Waits (real time) until `done` answers true, running `step` between looks; false on timeout.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step,
             std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace td::test
