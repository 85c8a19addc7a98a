// The connectivity verdict from a loopback probe: 204 is online, anything else or no answer in time is
// offline; without an address nothing is asked; a second checker does nothing.
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine.h"
#include "platform/net/curl_http_client.h"
#include "services/internet_connection_checker.h"
#include "services/service_settings.h"
#include "support/loopback_server.h"

namespace td {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::LoopbackServer;

struct ProbeWorld {
    LoopbackServer server;
    Scene scene;
    std::unique_ptr<Engine> engine;
    InternetConnectionChecker* checker = nullptr;

    explicit ProbeWorld(const std::string& path, const Answer& answer) {
        server.Set(path, answer);
        // The client and the address are in place before the checker is added, so it finds both
        // however early it reads them.
        Http::Bind(std::make_shared<CurlHttpClient>());
        ServiceSettings s;
        // Url("") would still give the server's root address, which is not empty, so the case
        // without an address has to be set apart here.
        s.Set("connectivityUrl", path.empty() ? "" : server.Url(path));
        ServiceSettings::SetCurrent(s);
        Time::Loop::Reset();
        Http::AttachTo(scene);
        checker = scene.CreateGameObject("checker")->AddComponent<InternetConnectionChecker>();
        // Real milliseconds: the slow case answers after 100 ms and so misses this limit, while
        // the other answers are sent without delay.
        checker->timeoutMs = 40;
        engine = std::make_unique<Engine>(scene);
    }
    ~ProbeWorld() {
        // The engine was built on the scene and goes first; the settings and the client are global
        // and would otherwise carry over into the next test.
        engine.reset();
        ServiceSettings::SetCurrent({});
        Http::Bind(nullptr);
    }
    // Frames of 0.1 s with a little real time each, until `n` probes reached the server.
    void RunUntilProbes(size_t n, const std::string& path) {
        // The server records a request before it answers, so the count alone could end the wait
        // with the reply still under way. `n` counts from the server's start, not from this call.
        test::WaitFor([&] { return server.ReceivedOn(path).size() >= n && Http::client().inFlight() == 0; },
                      [&] {
                          // Ten seconds between probes are 100 of these frames, which take a
                          // fraction of a second in real time.
                          engine->Frame(0.1);
                          std::this_thread::sleep_for(1ms);
                      });
        // One more frame lets the checker act on a finished request before the caller looks.
        engine->Frame(0.1);
    }
};

TEST(InternetConnectionChecker, OnlyA204AnsweredInTimeMeansOnline) {
    struct Case {
        const char* name;
        Answer answer;
        bool online;
    };
    // The 200 row is a network that answers with its own login page: a server replied, yet the
    // verdict is offline. The last row has the right status and fails by its delay alone.
    const Case cases[] = {{"204", Answer{204, ""}, true},
                          {"500", Answer{500, "down"}, false},
                          {"200 with a page", Answer{200, "<html>login</html>", "text/html"}, false},
                          {"too slow", Answer{204, "", "text/plain", 100ms}, false}};
    for (const Case& c : cases) {
        ProbeWorld w("/probe", c.answer);
        EXPECT_FALSE(w.checker->checkInternetConnection(false))
            << c.name << ": offline until a probe answers";
        w.RunUntilProbes(1, "/probe");
        EXPECT_EQ(w.checker->internetReady, c.online) << c.name;
        EXPECT_EQ(w.checker->checkInternetConnection(false), c.online) << c.name;
    }
}

TEST(InternetConnectionChecker, ProbesEveryTenSecondsAndGoingOfflineIsNoticedByTheNext) {
    ProbeWorld w("/probe", Answer{204, ""});
    w.RunUntilProbes(1, "/probe");
    ASSERT_TRUE(w.checker->internetReady);
    w.server.Set("/probe", Answer{503, ""});
    for (int i = 0; i < 50; ++i)
        w.engine->Frame(0.1);  // 5 s: no probe is due yet
    EXPECT_EQ(w.server.ReceivedOn("/probe").size(), 1u);
    EXPECT_TRUE(w.checker->checkInternetConnection(false)) << "still online between probes";
    // Two in total, so this waits for one new probe, the first to meet the 503.
    w.RunUntilProbes(2, "/probe");
    EXPECT_FALSE(w.checker->internetReady);
}

TEST(InternetConnectionChecker, WithoutAnAddressNothingIsAskedAndTheMessageShows) {
    ProbeWorld w("", Answer{204, ""});
    // 120 frames are 12 s, longer than the ten seconds between probes, so a repeated probe would
    // show up as well as a first one.
    for (int i = 0; i < 120; ++i)
        w.engine->Frame(0.1);
    EXPECT_FALSE(w.checker->checkInternetConnection(true));
    EXPECT_TRUE(w.server.Received().empty());
    EXPECT_EQ(Http::client().inFlight(), 0u);
}

TEST(InternetConnectionChecker, ASecondCheckerDestroysItselfAndProbesNothing) {
    ProbeWorld w("/probe", Answer{204, ""});
    // With the first probe finished, the count at the end starts from a known 1.
    w.RunUntilProbes(1, "/probe");
    GameObject* again = w.scene.CreateGameObject("checker again");
    auto* second = again->AddComponent<InternetConnectionChecker>();
    EXPECT_NE(second, InternetConnectionChecker::Instance);
    EXPECT_TRUE(second->address().empty()) << "configured nothing";
    // `second` is read only before this frame, because the frame carries out the destruction and
    // leaves the pointer dangling.
    w.engine->Frame(0.1);
    EXPECT_EQ(w.scene.Find("checker again"), nullptr);
    EXPECT_EQ(InternetConnectionChecker::Instance, w.checker);
    // 2 s are too short for the first checker's next probe, so another request could only come
    // from the second one.
    for (int i = 0; i < 20; ++i)
        w.engine->Frame(0.1);
    EXPECT_EQ(w.server.ReceivedOn("/probe").size(), 1u) << "the one checker's first probe only";
}

}  // namespace
}  // namespace td
