/*
 * Requests cross between two threads through a pair of mutex-guarded queues. Send puts a transfer
 * in queued_ and wakes the worker; Run gives it to one curl multi handle, fills in its response
 * and moves it to finished_; DeliverFinished then runs the completions on whichever thread calls
 * it. Ownership travels with the unique_ptr, so a transfer is in one place at a time. Apart from
 * the wakeup calls, the multi handle belongs to the worker from the thread's start until it is
 * joined.
 */
#include "platform/net/curl_http_client.h"

#include <vector>

#include "platform/engine/log.h"
#include "platform/net/curl_library.h"

namespace td {

using namespace curl;

// Holds what curl keeps raw pointers to while a request runs, such as the POST body and the error
// buffer. It lives on the heap so these addresses stay put while its owner moves between queues.
struct CurlHttpClient::Transfer {
    HttpRequest request;
    Completion completion;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

namespace {
// The user pointer carries the destination string and its size limit. With a limit of 1000 and 900
// bytes held, a chunk of 100 fits exactly, while one of 101 is refused whole.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::pair<std::string*, size_t>*>(user);
    const size_t bytes = size * count;
    if (body->first->size() + bytes > body->second) return 0;  // curl then fails the transfer
    body->first->append(data, bytes);
    return bytes;
}
}  // namespace

CurlHttpClient::CurlHttpClient() = default;

// A null multi_ means no worker was ever started. Otherwise the order matters: the flag is set
// before the wakeup so the worker sees it on leaving its poll, and the join comes before the
// cleanup because Run uses the handle until it returns.
CurlHttpClient::~CurlHttpClient() {
    if (!multi_) return;
    stop_ = true;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    if (worker_.joinable()) worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The first outcome is final: after a failure, later calls return the same stored reason without
// trying again. Threads that arrive during the set-up wait for it in call_once.
bool CurlHttpClient::Start(std::string& error) {
    // The library and the worker come with the first request: a run that reaches no service has
    // neither.
    std::call_once(started_, [this] {
        if (!curl::Open(startError_)) return;
        multi_ = curl_multi_init();
        if (!multi_) {
            startError_ = "could not set up libcurl";
            return;
        }
        // Started last, since Run reads multi_ as soon as it begins.
        worker_ = std::thread([this] { Run(); });
    });
    error = startError_;
    return multi_ != nullptr;
}

// The completion never runs inside this call. A request that cannot start goes straight to
// finished_ with its error, so the caller hears of it from DeliverFinished like any other answer.
void CurlHttpClient::Send(HttpRequest request, Completion completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    // An empty or other address is answered here: it needs neither libcurl nor the worker.
    std::string error = "not an http or https address";
    const bool started = IsHttpUrl(transfer->request.url) && Start(error);
    if (!started) transfer->response.error = error;
    {
        std::lock_guard lock(mutex_);
        (started ? queued_ : finished_).push_back(std::move(transfer));
        ++inFlight_;
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so a
    // request queued just before the poll is not left waiting.
    if (started) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlHttpClient::DeliverFinished() {
    std::deque<std::unique_ptr<Transfer>> done;
    {
        std::lock_guard lock(mutex_);
        // Swapping the batch out lets completions run without the lock, which is not recursive: a
        // completion may call Send or inFlight. Its own transfer is no longer counted by then, and
        // anything it causes to finish waits for the next call.
        done.swap(finished_);
        inFlight_ -= done.size();
    }
    for (auto& transfer : done)
        if (transfer->completion) transfer->completion(transfer->response);
}

size_t CurlHttpClient::inFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

void CurlHttpClient::Run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    // Transfers the worker runs; the body buffer pairs live beside them.
    struct Running {
        std::unique_ptr<Transfer> transfer;
        // On the heap because curl holds its address, which must survive the vector growing or
        // erasing entries.
        std::unique_ptr<std::pair<std::string*, size_t>> sink;
    };
    std::vector<Running> running;
    auto finish = [&](std::unique_ptr<Transfer> transfer) {
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(transfer));
    };

    while (!stop_) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        {
            std::lock_guard lock(mutex_);
            fresh.swap(queued_);
        }
        for (auto& transfer : fresh) {
            const HttpRequest& r = transfer->request;
            CURL* easy = curl_easy_init();
            transfer->easy = easy;
            auto sink = std::make_unique<std::pair<std::string*, size_t>>(&transfer->response.body,
                                                                          r.maxResponseBytes);
            curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            // Keeps curl from using signals for timeouts, which is unsafe in a program with
            // several threads.
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            // This limit covers the whole transfer, body included, not just the wait for a first
            // byte.
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.timeout.count()));
            // Refuses an answer whose announced size is over the limit before its body is read;
            // Collect catches those that announce none.
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
            curl_easy_setopt(easy, CURLOPT_USERAGENT, "tether-derby");
            if (r.method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                // curl does not copy this body, so it must stay unchanged in the transfer until
                // the end. The explicit size lets it contain zero bytes.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            }
            for (const auto& [name, value] : r.headers)
                transfer->headers = curl_slist_append(transfer->headers, (name + ": " + value).c_str());
            // No "Expect: 100-continue" round trip before a batch.
            transfer->headers = curl_slist_append(transfer->headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
            curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
            curl_multi_add_handle(multi, easy);
            running.push_back({std::move(transfer), std::move(sink)});
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Both values are copied out first because removing the handle invalidates the
            // message.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, easy);
            for (size_t i = 0; i < running.size(); ++i) {
                if (running[i].transfer->easy != easy) continue;
                std::unique_ptr<Transfer> transfer = std::move(running[i].transfer);
                running.erase(running.begin() + static_cast<long>(i));
                HttpResponse& response = transfer->response;
                // This means only that the HTTP exchange completed: a 404 also lands here, with
                // its status and body kept.
                if (result == CURLE_OK) {
                    long status = 0;
                    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                    response.status = static_cast<int>(status);
                } else {
                    // A partly received body is dropped, so status 0 comes with an error text and
                    // no data.
                    response.status = 0;
                    response.body.clear();
                    response.error = result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED
                                         ? "the answer is too large"
                                     : transfer->errorText[0] ? transfer->errorText
                                                              : curl_easy_strerror(result);
                }
                finish(std::move(transfer));
                break;
            }
        }
        if (stop_) break;
        // Sleeps until there is socket activity, a wakeup or 200 ms have passed.
        curl_multi_poll(multi, nullptr, 0, 200, nullptr);
    }
    // Handles must leave the multi handle before they are cleaned up, which happens when `running`
    // is destroyed on return.
    for (auto& r : running)
        curl_multi_remove_handle(multi, r.transfer->easy);
}

}  // namespace td
