#pragma once
// Our collector protocol, which stands behind the analytics, attribution and social-network services:
// events wait in the bounded queue and are posted in batches to each service's address as
//   {"service": "analytics", "events": [{"type": "event", "name": ..., "params": {...}, "time": ...}]}
// A service without an address is not ready and its events are dropped; a failed post is retried
// with a growing pause. Everything here runs on the main thread; only the posts travel on the HTTP
// client's worker.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/outgoing_event_queue.h"

namespace td {

struct CollectorSettings {
    size_t queueCap = 2000;  // events kept while the collectors cannot be reached
    size_t batchSize = 50;   // events per post
    float retryMinSeconds = 2.f;
    float retryMaxSeconds = 300.f;
    int requestTimeoutMs = 10000;
};

class EventCollector {
  public:
    static constexpr const char* kAnalytics = "analytics";
    static constexpr const char* kAttribution = "attribution";
    static constexpr const char* kSocial = "social";

    // The queue the events wait in (in memory until bound); null unbinds.
    static void Bind(std::shared_ptr<OutgoingEventQueue> queue);
    static OutgoingEventQueue& queue();
    static void Configure(const CollectorSettings& settings);
    static const CollectorSettings& settings();
    // The address of a service; anything but http or https is refused with a log line and leaves the
    // service not ready. `key` travels in a header of each post, never in the queue.
    static void SetAddress(const std::string& service, const std::string& url, const std::string& key = "");
    static bool Ready(const std::string& service);
    // One event of our protocol, stamped with the time (milliseconds since 1970, UTC).
    static nlohmann::json MakeEvent(const std::string& name,
                                    nlohmann::json params = nlohmann::json::object());
    static nlohmann::json MakeUserProperty(const std::string& name, const std::string& value);
    // Queues one event for a ready service; false (dropped) otherwise.
    static bool Enqueue(const std::string& service, const nlohmann::json& event);
    // Starts the posts that are due; call once a frame.
    static void Pump();
    // Whether a post is out or one is due now (events waiting for a ready service, not pausing).
    static bool Busy();
    // Forgets every address, pause and waiting post (the queue stays): a fresh start.
    static void Reset();
};

}  // namespace td
