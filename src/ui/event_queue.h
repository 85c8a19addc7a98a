#pragma once
// A first-in first-out queue of actions that run one after another: each runs when the one before it
// ended (panels shown one after another).
#include <deque>
#include <functional>
#include <memory>

namespace td {

class EventQueue {
  public:
    class Event;
    using EventPtr = std::shared_ptr<Event>;
    using Action = std::function<void(const EventPtr&)>;

    class Event {
      public:
        Action action;
        bool hasFinished = false;
        // Marks the event finished and lets the next one run; a second call does nothing.
        void End();

      private:
        friend class EventQueue;
        struct State;
        std::weak_ptr<State> parent_;
    };

    EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    EventPtr Enqueue(Action action);
    size_t count() const;
    bool eventRunning() const;

  private:
    std::shared_ptr<Event::State> state_;
};

}  // namespace td
