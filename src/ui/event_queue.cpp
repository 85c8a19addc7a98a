/*
 * Runs queued actions one at a time. Enqueue starts an action at once if nothing is running; after
 * that, ending the running event removes it and starts the next. An action that never leads to End
 * holds up everything behind it.
 */
#include "ui/event_queue.h"

namespace td {

struct EventQueue::Event::State {
    std::deque<EventPtr> events;
    bool eventRunning = false;

    void RunNext() {
        if (events.empty()) return;
        eventRunning = true;
        // The copied pointer also keeps the event alive if its action calls End, which pops it
        // from the deque.
        EventPtr head = events.front();  // stays at the head while it runs
        if (head->action) head->action(head);
    }
    void Dequeue() {
        if (!events.empty()) events.pop_front();
        eventRunning = false;
        if (!events.empty()) RunNext();
    }
};

void EventQueue::Event::End() {
    if (hasFinished) return;
    hasFinished = true;
    // An event may outlive its queue; ending it then only marks it finished.
    if (auto state = parent_.lock()) state->Dequeue();
}

EventQueue::EventQueue() : state_(std::make_shared<Event::State>()) {}

EventQueue::EventPtr EventQueue::Enqueue(Action action) {
    auto e = std::make_shared<Event>();
    e->action = std::move(action);
    // Set before anything runs, because the action may call End straight away.
    e->parent_ = state_;
    state_->events.push_back(e);
    if (!state_->eventRunning && !state_->events.empty()) state_->RunNext();
    return e;
}

size_t EventQueue::count() const {
    return state_->events.size();
}
bool EventQueue::eventRunning() const {
    return state_->eventRunning;
}

}  // namespace td
