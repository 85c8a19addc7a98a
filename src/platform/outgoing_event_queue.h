#pragma once
// Events waiting for their collector: kept in order per service, bounded (past the cap the oldest
// go), surviving restarts in the SQLite backend (its own table in preferences.db, platform/store/).
// The in-memory queue below serves headless runs and tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace td {

struct QueuedEvent {
    int64_t id = 0;
    std::string service;
    std::string payload;  // one event as JSON text
};

class OutgoingEventQueue {
  public:
    virtual ~OutgoingEventQueue() = default;
    // Appends; when the queue then holds more than cap() events, the oldest are dropped.
    virtual void Push(const std::string& service, const std::string& payload) = 0;
    // The oldest events of `service`, at most `max`.
    virtual std::vector<QueuedEvent> Oldest(const std::string& service, size_t max) const = 0;
    virtual void Remove(const std::vector<int64_t>& ids) = 0;
    virtual size_t Count() const = 0;
    virtual void Clear() = 0;

    size_t cap() const { return cap_; }
    void SetCap(size_t cap) { cap_ = std::max<size_t>(cap, 1); }

  private:
    size_t cap_ = 2000;
};

class MemoryOutgoingEventQueue : public OutgoingEventQueue {
  public:
    void Push(const std::string& service, const std::string& payload) override {
        events_.push_back({nextId_++, service, payload});
        while (events_.size() > cap())
            events_.pop_front();
    }
    std::vector<QueuedEvent> Oldest(const std::string& service, size_t max) const override {
        std::vector<QueuedEvent> out;
        for (const QueuedEvent& e : events_)
            if (e.service == service && out.size() < max) out.push_back(e);
        return out;
    }
    void Remove(const std::vector<int64_t>& ids) override {
        events_.erase(std::remove_if(events_.begin(), events_.end(),
                                     [&](const QueuedEvent& e) {
                                         return std::find(ids.begin(), ids.end(), e.id) != ids.end();
                                     }),
                      events_.end());
    }
    size_t Count() const override { return events_.size(); }
    void Clear() override { events_.clear(); }

  private:
    std::deque<QueuedEvent> events_;
    int64_t nextId_ = 1;
};

}  // namespace td
