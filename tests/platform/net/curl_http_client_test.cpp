// The HTTP client against a loopback server: answers reach the thread that delivers them, failures of
// every kind come back as an answer with a reason, and nothing waits on the network.
#include <gtest/gtest.h>

#include <thread>

#include "platform/net/curl_http_client.h"
#include "support/loopback_server.h"
#include "support/mapped_library.h"

namespace td {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::LoopbackServer;
using test::WaitFor;

// What a completion leaves behind for the test. Into keeps a reference to it, so an Exchange must
// stay alive through every DeliverFinished call that may still run its completion.
struct Exchange {
    bool done = false;
    HttpResponse response;
    std::thread::id thread;
};

HttpClient::Completion Into(Exchange& e) {
    return [&e](const HttpResponse& r) {
        e.done = true;
        e.response = r;
        e.thread = std::this_thread::get_id();
    };
}

// Calls DeliverFinished over and over until this exchange is done. The same calls may also
// complete other requests, so a test can wait for its exchanges in whatever order it likes.
bool Deliver(CurlHttpClient& client, Exchange& e) {
    return WaitFor([&] { return e.done; }, [&] { client.DeliverFinished(); });
}

TEST(CurlHttpClient, AnswersArriveOnTheDeliveringThreadWithStatusAndBody) {
    LoopbackServer server;
    server.Set("/config", Answer{200, R"({"RoundTime": "90"})"});
    server.Set("/events", Answer{204, ""});
    CurlHttpClient client;

    Exchange get, post;
    client.Send(HttpRequest::Get(server.Url("/config")), Into(get));
    client.Send(HttpRequest::PostJson(server.Url("/events"), R"({"events":[]})"), Into(post));
    // A request counts as in flight until its completion has been delivered. The number is
    // therefore 2 here even if the server has already answered.
    EXPECT_EQ(client.inFlight(), 2u);
    ASSERT_TRUE(Deliver(client, get));
    ASSERT_TRUE(Deliver(client, post));

    EXPECT_EQ(get.response.status, 200);
    EXPECT_EQ(get.response.body, R"({"RoundTime": "90"})");
    // The completion ran on the thread that called DeliverFinished, so it can touch the test's
    // variables without a lock.
    EXPECT_EQ(get.thread, std::this_thread::get_id());
    EXPECT_EQ(post.response.status, 204);
    EXPECT_TRUE(post.response.ok());
    EXPECT_EQ(client.inFlight(), 0u);
    auto received = server.ReceivedOn("/events");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, R"({"events":[]})");
    EXPECT_EQ(received[0].contentType, "application/json");
}

// Every outside address is empty by default: a client that sends nothing, or only to an unset address,
// never loads libcurl (and its TLS and directory libraries); the first real request does.
TEST(CurlHttpClient, LibcurlIsLoadedOnlyByTheFirstRequest) {
    // The library may already be in the process because of an earlier test, and then its absence
    // can no longer be shown.
    if (test::LibraryMapped("libcurl.so")) GTEST_SKIP() << "an earlier test in this process sent a request";
    LoopbackServer server;
    server.Set("/config", Answer{200, "{}"});
    { CurlHttpClient idle; }
    CurlHttpClient client;
    // By now one client has been created and destroyed and a second one stands idle, and neither
    // has loaded the library.
    EXPECT_FALSE(test::LibraryMapped("libcurl.so"));
    Exchange get;
    client.Send(HttpRequest::Get(server.Url("/config")), Into(get));
    EXPECT_TRUE(test::LibraryMapped("libcurl.so"));
    ASSERT_TRUE(Deliver(client, get));
    EXPECT_EQ(get.response.status, 200);
}

TEST(CurlHttpClient, FailuresComeBackAsAnswersWithAReason) {
    LoopbackServer server;
    server.Set("/broken", Answer{500, "oops"});
    server.Set("/slow", Answer{200, "late", "text/plain", 120ms});
    server.Set("/huge", Answer{200, std::string(64 * 1024, 'x'), "text/plain"});
    // The server lives only inside the lambda, so by the time its address is used nothing listens
    // on that port and the connection fails.
    const std::string closedPort = [] {
        LoopbackServer gone;
        return gone.Url("/nobody");
    }();
    CurlHttpClient client;

    Exchange broken, slow, huge, refused, scheme;
    client.Send(HttpRequest::Get(server.Url("/broken")), Into(broken));
    HttpRequest slowRequest = HttpRequest::Get(server.Url("/slow"));
    // The answer takes 120 ms, so a limit of 40 ms runs out well before it comes.
    slowRequest.timeout = 40ms;
    client.Send(slowRequest, Into(slow));
    HttpRequest hugeRequest = HttpRequest::Get(server.Url("/huge"));
    // The body is 65536 bytes, 64 times what this request accepts.
    hugeRequest.maxResponseBytes = 1024;
    client.Send(hugeRequest, Into(huge));
    client.Send(HttpRequest::Get(closedPort), Into(refused));
    // Refused for its scheme, yet the refusal waits for DeliverFinished like the other failures.
    // Callers never see a completion run inside Send.
    client.Send(HttpRequest::Get("file:///etc/passwd"), Into(scheme));
    // Nothing runs until the main thread asks for it.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(broken.done || slow.done || huge.done || refused.done || scheme.done);
    for (Exchange* e : {&broken, &slow, &huge, &refused, &scheme})
        ASSERT_TRUE(Deliver(client, *e));

    // A 500 is still an answer from the server, so the status is kept and only ok() turns false.
    EXPECT_EQ(broken.response.status, 500);
    EXPECT_FALSE(broken.response.ok());
    for (Exchange* e : {&slow, &huge, &refused, &scheme}) {
        // Status 0 marks a request that got no usable answer. The body is empty even for the
        // oversized one, so no part of a cut-off answer reaches the caller.
        EXPECT_EQ(e->response.status, 0);
        EXPECT_TRUE(e->response.body.empty());
        EXPECT_FALSE(e->response.error.empty());
    }
    EXPECT_EQ(huge.response.error, "the answer is too large");
    EXPECT_EQ(scheme.response.error, "not an http or https address");
}

TEST(CurlHttpClient, DestroyingItWithARequestRunningNeitherWaitsForItNorRunsItsCompletion) {
    LoopbackServer server;
    server.Set("/slow", Answer{200, "late", "text/plain", 100ms});
    bool ran = false;
    {
        CurlHttpClient client;
        HttpRequest r = HttpRequest::Get(server.Url("/slow"));
        // Far longer than the server's 100 ms, so the request is not ended by its own time limit
        // while the client is being destroyed.
        r.timeout = 2000ms;
        client.Send(r, [&](const HttpResponse&) { ran = true; });
        // Gives the request a moment to get under way, so that the client goes while it is running
        // and not before it has begun.
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(ran);
}

TEST(HttpUrl, OnlyHttpAndHttpsAddressesWithAHostAreAccepted) {
    EXPECT_TRUE(IsHttpUrl("http://127.0.0.1:8080/x"));
    EXPECT_TRUE(IsHttpUrl("https://example.invalid/"));
    for (const char* bad : {"", "ftp://host/", "file:///etc/passwd", "http://", "https:///path", "HTTP//x",
                            "gopher://x", "javascript:alert(1)"})
        EXPECT_FALSE(IsHttpUrl(bad)) << bad;
}

TEST(OfflineHttpClient, EveryRequestFailsAtTheNextDelivery) {
    OfflineHttpClient client;
    HttpResponse got;
    bool done = false;
    client.Send(HttpRequest::Get("http://127.0.0.1/"), [&](const HttpResponse& r) {
        got = r;
        done = true;
    });
    // Send only queues the failure. Code written for the real client sees the same order here:
    // first Send returns, then a later delivery runs the completion.
    EXPECT_FALSE(done);
    EXPECT_EQ(client.inFlight(), 1u);
    client.DeliverFinished();
    EXPECT_TRUE(done);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.error, "offline");
}

}  // namespace
}  // namespace td
