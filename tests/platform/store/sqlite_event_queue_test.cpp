// The analytics queue in preferences.db: the oldest go past the cap, and what waits is there after a
// restart, beside the preferences, which it leaves alone.
#include <gtest/gtest.h>

#include "platform/store/sqlite_event_queue.h"
#include "platform/store/sqlite_preferences.h"
#include "platform/store/store_test_support.h"

namespace td {
namespace {

// Runs the event queue in the same folder as the preferences and checks which events outlive the
// cap, a reopening, removal by id and clearing. Payloads lists the payloads of up to 100 of a
// service's events, so one comparison covers content and order.
std::vector<std::string> Payloads(const OutgoingEventQueue& queue, const std::string& service) {
    std::vector<std::string> out;
    for (const QueuedEvent& e : queue.Oldest(service, 100))
        out.push_back(e.payload);
    return out;
}

TEST(SqliteEventQueue, KeepsTheNewestUpToItsCapThroughARestart) {
    test::TempDir dir;
    auto prefs = SqlitePreferences::Open(dir.path());
    prefs->SetInt("totalPoints", 1200);
    {
        auto queue = SqliteEventQueue::Open(dir.path(), 3);
        // Odd numbers go to analytics, even ones to social. The cap of 3 counts both together, so
        // of 1 to 5 the events 3, 4 and 5 stay.
        for (int i = 1; i <= 5; ++i)
            queue->Push(i % 2 ? "analytics" : "social", "{\"n\":" + std::to_string(i) + "}");
        EXPECT_EQ(queue->Count(), 3u);
        EXPECT_EQ(Payloads(*queue, "analytics"), (std::vector<std::string>{"{\"n\":3}", "{\"n\":5}"}));
    }
    auto queue = SqliteEventQueue::Open(dir.path(), 3);
    EXPECT_EQ(queue->Count(), 3u);
    EXPECT_EQ(Payloads(*queue, "social"), std::vector<std::string>{"{\"n\":4}"});
    std::vector<int64_t> ids;
    // Takes the id of the oldest analytics event, number 3, so Remove must leave 5.
    for (const QueuedEvent& e : queue->Oldest("analytics", 1))
        ids.push_back(e.id);
    queue->Remove(ids);
    EXPECT_EQ(Payloads(*queue, "analytics"), std::vector<std::string>{"{\"n\":5}"});
    queue->Clear();
    EXPECT_EQ(queue->Count(), 0u);
    EXPECT_EQ(SqlitePreferences::Open(dir.path())->GetInt("totalPoints"), 1200);
}

}  // namespace
}  // namespace td
