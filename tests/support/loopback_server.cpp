/*
 * Serves HTTP on a background thread while the test thread sets answers and reads the record. Both
 * sides meet in Impl, whose one mutex guards the answers and the received requests. The
 * constructor returns only once the server is running, and the destructor stops it and joins the
 * thread before Impl is freed. WaitFor needs no server: it polls on the caller's thread, so its
 * step can drive frames while replies are being made.
 */
#include "support/loopback_server.h"

#include <httplib.h>

#include <thread>

namespace td::test {

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<ReceivedRequest> received;

    void Handle(const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        // A default Answer has status 200, so the 404 for unknown paths must be set before the
        // lookup.
        answer.status = 404;
        {
            std::lock_guard lock(mutex);
            // Recording comes before the lookup and the delay, so unknown paths and requests the
            // client has given up on count too.
            received.push_back(
                {request.method, request.path, request.body, request.get_header_value("Content-Type")});
            auto it = answers.find(request.path);
            if (it != answers.end()) answer = it->second;
        }
        // The lock is already released, so a late answer holds up neither Set and Received nor
        // other requests.
        if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
        response.status = answer.status;
        if (!answer.body.empty()) response.set_content(answer.body, answer.contentType.c_str());
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    auto handler = [this](const httplib::Request& rq, httplib::Response& rs) { impl_->Handle(rq, rs); };
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    // One request per connection: an idle kept-alive connection would hold up stop() for seconds.
    impl_->server.set_keep_alive_max_count(1);
    impl_->server.set_read_timeout(1, 0);
    // Binding happens before the thread starts, so the port is known and Url is valid when the
    // constructor returns.
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() before the loop runs would be lost and the loop would never end.
    while (!impl_->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::Set(const std::string& path, Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->answers[path] = std::move(answer);
}

std::vector<ReceivedRequest> LoopbackServer::Received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<ReceivedRequest> LoopbackServer::ReceivedOn(const std::string& path) const {
    std::vector<ReceivedRequest> out;
    // Received takes the lock and returns a copy, so the filter runs on a snapshot in order of
    // arrival.
    for (auto& r : Received())
        if (r.path == path) out.push_back(r);
    return out;
}

void LoopbackServer::ClearReceived() {
    std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
}

bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step,
             std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is looked at before the clock, so one that already holds succeeds without
    // running `step`. A slow `step` can overrun the limit, as it is not interrupted.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace td::test
