// The analytics queue and its delivery: what one reported event costs the main thread, what a frame
// costs while a post hangs on a collector that does not answer, how large the queue grows on disk at its
// cap, and how long a 1,000-event backlog takes to reach a loopback collector.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "app/persistence_setup.h"
#include "foundation/data.h"
#include "platform/engine.h"
#include "platform/net/curl_http_client.h"
#include "services/analytics_manager.h"
#include "services/event_collector.h"
#include "services/service_settings.h"

namespace td {
namespace {

std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "td-analytics-bench-XXXXXX").string();
    return mkdtemp(pattern.data());
}

// A collector on 127.0.0.1 that answers 204 after `delayMs`.
struct Collector {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    explicit Collector(int delayMs = 0) {
        server.Post(".*", [delayMs](const httplib::Request&, httplib::Response& r) {
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            r.status = 204;
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Collector() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/analytics"; }
};

// A game scene with the analytics manager ready and consent given; events go to `url`.
struct Reporting {
    std::string folder = TempFolder();
    Scene scene;
    Engine engine{scene};
    AnalyticsManager* analytics = nullptr;

    explicit Reporting(const std::string& url, int timeoutMs = 10000) {
        OpenStores(folder);
        Data::Set("AllowAnalytics", 1);
        ServiceSettings s;
        s.Set("analyticsUrl", url);
        ServiceSettings::SetCurrent(s);
        CollectorSettings c;
        c.requestTimeoutMs = timeoutMs;
        EventCollector::Configure(c);
        Http::AttachTo(scene);
        analytics = scene.CreateGameObject("Services")->AddComponent<AnalyticsManager>();
        engine.RunVirtual(2, 0.02);
    }
    ~Reporting() {
        CloseStores();
        ServiceSettings::SetCurrent({});
        std::filesystem::remove_all(folder);
    }
    void Report() {
        analytics->sendAnalyticsEvent(
            "level_end", {{"result", "success"}, {"position", 0}, {"coins", 140}, {"map_name", "map01"}});
    }
};

// One "level_end" reported with the collector unreachable: built, queued in preferences.db.
void BM_ReportOneEvent(benchmark::State& state) {
    Http::Bind(nullptr);  // offline: nothing leaves, everything queues
    Reporting r("http://127.0.0.1:9/analytics");
    EventCollector::Configure({});  // cap 2000: the trimming runs as in a long offline session
    for (auto _ : state)
        r.Report();
    state.counters["queued"] = static_cast<double>(EventCollector::queue().Count());
}
BENCHMARK(BM_ReportOneEvent)->Unit(benchmark::kMicrosecond);

// A frame of the reporting layer while a post waits on a collector that answers after 3 s and the
// client's timeout is 2 s: the frame must not wait for it.
void BM_FrameWhileAPostTimesOut(benchmark::State& state) {
    Collector slow(3000);
    Http::Bind(std::make_shared<CurlHttpClient>());
    {
        Reporting r(slow.Url(), 2000);
        for (int i = 0; i < 50; ++i)
            r.Report();
        r.engine.Frame(0.02);  // the post goes out
        for (auto _ : state)
            r.engine.Frame(0.02);
        state.counters["postsOut"] = static_cast<double>(Http::client().inFlight());
    }
    Http::Bind(nullptr);
}
BENCHMARK(BM_FrameWhileAPostTimesOut)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The queue at its cap of 2000 events, on disk: preferences.db and its journal after a checkpoint.
void BM_QueueOnDiskAtCap(benchmark::State& state) {
    for (auto _ : state) {
        Http::Bind(nullptr);
        double bytes = 0;
        {
            Reporting r("http://127.0.0.1:9/analytics");
            for (int i = 0; i < 2500; ++i)
                r.Report();
            state.counters["events"] = static_cast<double>(EventCollector::queue().Count());
            EventCollector::Bind(nullptr);  // closes the queue's connection
            CloseStores();                  // the last connection checkpoints the journal
            for (const char* name : {"preferences.db", "preferences.db-wal"}) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(r.folder + "/" + name, ec);
                if (!ec) bytes += static_cast<double>(size);
            }
        }
        state.counters["bytesOnDisk"] = bytes;
    }
}
BENCHMARK(BM_QueueOnDiskAtCap)->Unit(benchmark::kMillisecond)->Iterations(1);

// A backlog of 1000 events drained to a loopback collector, from the first frame to an empty queue.
void BM_DeliverBacklogOf1000(benchmark::State& state) {
    Collector collector;
    for (auto _ : state) {
        state.PauseTiming();
        Http::Bind(std::make_shared<CurlHttpClient>());
        {
            Reporting r(collector.Url());
            // What an offline session left behind.
            const std::string event =
                EventCollector::MakeEvent("level_end",
                                          {{"result", "success"}, {"position", 0}, {"coins", 140}})
                    .dump();
            for (int i = 0; i < 1000; ++i)
                EventCollector::queue().Push(EventCollector::kAnalytics, event);
            state.ResumeTiming();
            while (EventCollector::queue().Count() > 0)
                r.engine.Frame(0.02);
            state.PauseTiming();
        }
        Http::Bind(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeliverBacklogOf1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace td
