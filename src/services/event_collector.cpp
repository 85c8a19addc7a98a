/*
 * Queues events per service and posts them in batches, deleting them only once the collector has
 * accepted them. Enqueue stores the text, Pump calls Post for each service, and Answered either
 * removes the batch and posts the next one or sets a growing pause. All of it shares one State,
 * whose generation number ties an answer to the configuration its post was sent under. SetAddress
 * must come before Enqueue, which refuses events for a service without an address.
 */
#include "services/event_collector.h"

#include <vector>

#include "platform/engine.h"
#include "platform/http.h"

namespace td {

namespace {
using Clock = std::chrono::steady_clock;

struct Service {
    std::string url;
    std::string key;
    // True while a post is out; it stops Post from sending the same oldest events again.
    bool posting = false;
    float pause = 0.f;  // seconds before the next post after a failure
    // The default lies at the clock's epoch, so a new service may post at once.
    Clock::time_point nextPost{};
};

struct State {
    std::shared_ptr<OutgoingEventQueue> queue = std::make_shared<MemoryOutgoingEventQueue>();
    CollectorSettings settings;
    std::map<std::string, Service> services;
    // Bumped by Reset and Bind: answers to posts of an earlier configuration are ignored.
    unsigned generation = 0;
};

State& S() {
    static State state;
    return state;
}

void Post(const std::string& name, Service& service);

void Answered(const std::string& name, unsigned generation, const std::vector<int64_t>& ids,
              const HttpResponse& response) {
    State& s = S();
    // After Bind the ids would belong to another queue, and removing them could delete unrelated
    // events.
    if (generation != s.generation) return;
    auto it = s.services.find(name);
    if (it == s.services.end()) return;
    Service& service = it->second;
    service.posting = false;
    if (response.ok()) {
        s.queue->Remove(ids);
        service.pause = 0.f;
        // Needs the two steps above: with posting still set Post would return, and without the
        // removal it would send the same batch again.
        Post(name, service);  // drain a backlog without waiting for the next frame
        return;
    }
    const CollectorSettings& c = s.settings;
    // With the default settings repeated failures wait 2, 4, 8 and so on up to 256 seconds, then
    // 300, since 512 is cut to the maximum. A success sets the pause back to 0.
    service.pause =
        service.pause <= 0.f ? c.retryMinSeconds : std::min(service.pause * 2.f, c.retryMaxSeconds);
    service.nextPost = Clock::now() + std::chrono::milliseconds(static_cast<long>(service.pause * 1000.f));
    Log::Info(Str("Analytics: the ", name, " collector did not take ", ids.size(), " events (",
                  response.answered() ? Str("status ", response.status) : response.error, "); retrying in ",
                  service.pause, " s"));
}

void Post(const std::string& name, Service& service) {
    State& s = S();
    if (service.posting || service.url.empty() || Clock::now() < service.nextPost) return;
    std::vector<QueuedEvent> batch = s.queue->Oldest(name, s.settings.batchSize);
    if (batch.empty()) return;
    nlohmann::json events = nlohmann::json::array();
    std::vector<int64_t> ids;
    for (const QueuedEvent& e : batch) {
        // The id is noted before the payload is checked, so an unusable row is removed together
        // with its batch.
        ids.push_back(e.id);
        // The queue is a file on disk: a row that is not one of our events is dropped, not sent.
        nlohmann::json event = nlohmann::json::parse(e.payload, nullptr, false);
        if (!event.is_discarded() && event.is_object()) events.push_back(std::move(event));
    }
    // A batch of nothing but unusable rows is removed without a post; otherwise it would stay
    // oldest and block the events behind it.
    if (events.empty()) {
        s.queue->Remove(ids);
        return;
    }
    nlohmann::json body = {{"service", name}, {"events", std::move(events)}};
    // The replace handler swaps invalid UTF-8 for a substitute character; the default one would
    // throw.
    HttpRequest request = HttpRequest::PostJson(
        service.url, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    request.timeout = std::chrono::milliseconds(s.settings.requestTimeoutMs);
    request.maxResponseBytes = 64 * 1024;
    if (!service.key.empty()) request.headers.emplace_back("X-Collector-Key", service.key);
    service.posting = true;
    const unsigned generation = s.generation;
    // The callback holds copies and looks the service up again by name, because Reset may have
    // destroyed the Service by the time the answer comes.
    Http::client().Send(std::move(request), [name, generation, ids](const HttpResponse& response) {
        Answered(name, generation, ids, response);
    });
}
}  // namespace

void EventCollector::Bind(std::shared_ptr<OutgoingEventQueue> queue) {
    State& s = S();
    s.queue = queue ? std::move(queue) : std::make_shared<MemoryOutgoingEventQueue>();
    s.queue->SetCap(s.settings.queueCap);
    ++s.generation;
    // Answers to older posts are now ignored, so nothing else would clear this flag and the
    // service would never post again. Pauses are kept.
    for (auto& [name, service] : s.services)
        service.posting = false;
}

OutgoingEventQueue& EventCollector::queue() {
    return *S().queue;
}

void EventCollector::Configure(const CollectorSettings& settings) {
    S().settings = settings;
    S().queue->SetCap(settings.queueCap);
}

const CollectorSettings& EventCollector::settings() {
    return S().settings;
}

void EventCollector::SetAddress(const std::string& name, const std::string& url, const std::string& key) {
    // Creates the entry on first use. An empty address is accepted without a log line and leaves
    // the service not ready.
    Service& service = S().services[name];
    service.key = key;
    if (!url.empty() && !IsHttpUrl(url)) {
        Log::Warning(Str("Analytics: the ", name, " collector address '", url,
                         "' is not http or https; its events are not sent"));
        service.url.clear();
        return;
    }
    service.url = url;
}

bool EventCollector::Ready(const std::string& name) {
    auto it = S().services.find(name);
    return it != S().services.end() && !it->second.url.empty();
}

namespace {
// Wall-clock time for the event stamp; retry pauses use the steady clock, so changing the system
// time does not disturb them.
int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

nlohmann::json EventCollector::MakeEvent(const std::string& name, nlohmann::json params) {
    return {{"type", "event"}, {"name", name}, {"params", std::move(params)}, {"time", NowMilliseconds()}};
}

nlohmann::json EventCollector::MakeUserProperty(const std::string& name, const std::string& value) {
    return {{"type", "user_property"}, {"name", name}, {"value", value}, {"time", NowMilliseconds()}};
}

bool EventCollector::Enqueue(const std::string& name, const nlohmann::json& event) {
    if (!Ready(name)) return false;
    S().queue->Push(name, event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return true;
}

void EventCollector::Pump() {
    for (auto& [name, service] : S().services)
        Post(name, service);
}

bool EventCollector::Busy() {
    State& s = S();
    for (auto& [name, service] : s.services) {
        if (service.posting) return true;
        // Mirrors the conditions in Post: a service waiting out its pause is not busy, even with
        // events queued.
        if (!service.url.empty() && Clock::now() >= service.nextPost && !s.queue->Oldest(name, 1).empty())
            return true;
    }
    return false;
}

void EventCollector::Reset() {
    State& s = S();
    // Settings and queued events stay, but Enqueue refuses new events until SetAddress is called
    // again.
    s.services.clear();
    ++s.generation;
}

}  // namespace td
