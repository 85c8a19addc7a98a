#pragma once
// The analytics queue on disk: table analytics_queue of preferences.db, through its own connection, so
// the preferences table and its code stay as they are. Open it after the preferences store (which
// sets a damaged file aside). Without a usable file the queue lives in memory for the run.
#include <memory>
#include <string>

#include "platform/outgoing_event_queue.h"

struct sqlite3;

namespace td {

class SqliteEventQueue : public OutgoingEventQueue {
  public:
    static std::shared_ptr<OutgoingEventQueue> Open(const std::string& folder, size_t cap);
    ~SqliteEventQueue() override;
    SqliteEventQueue(const SqliteEventQueue&) = delete;
    SqliteEventQueue& operator=(const SqliteEventQueue&) = delete;

    void Push(const std::string& service, const std::string& payload) override;
    std::vector<QueuedEvent> Oldest(const std::string& service, size_t max) const override;
    void Remove(const std::vector<int64_t>& ids) override;
    size_t Count() const override { return count_; }
    void Clear() override;

  private:
    SqliteEventQueue() = default;
    bool Run(const char* sql);
    void CountRows();

    sqlite3* db_ = nullptr;
    size_t count_ = 0;
};

}  // namespace td
