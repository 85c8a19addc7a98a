/*
 * Implements how a coroutine waits and goes on. Each co_await passes through an await_transform
 * overload, which stores in the promise what kind of wait it is and the data to test it, then
 * suspends. Tick, called by the scene's routine pass, tests that record and resumes the body once
 * it is met. A nested routine is owned by the outer promise as its child and is driven through the
 * outer Tick.
 */
#include "platform/engine/routine.h"

#include <exception>

#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace td {

void Routine::promise_type::unhandled_exception() {
    // Rethrowing is how the stored exception gets a type to catch. Nothing leaves this method, so
    // the coroutine goes on to its final suspend and done() turns true.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error(Str("A routine failed: ", e.what()));
    } catch (...) {
        Log::Error("A routine failed with an unknown exception");
    }
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::GameTime;
    until = Time::timeAsDouble() + w.seconds;
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    wait = WaitKind::RealTime;
    until = Time::realtimeSinceStartup() + static_cast<double>(w.seconds);
    return {};
}

Routine::Awaiter Routine::promise_type::NextFrameAwait() {
    wait = WaitKind::Frame;
    // Tick needs a strictly greater count: a wait recorded in frame 10 is over in frame 11.
    frame = Time::frameCount();
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
    return NextFrameAwait();
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Predicate;
    predicate = std::move(w.predicate);
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitWhile w) {
    wait = WaitKind::Predicate;
    predicate = [p = std::move(w.predicate)] { return !p(); };
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(Routine&& inner) {
    wait = WaitKind::Child;
    child = inner.Release();
    // The inner routine starts at once, like a routine started on its own.
    if (child) child.resume();
    if (!child || child.done()) {
        if (child) child.destroy();
        child = {};
        wait = WaitKind::None;
        return Awaiter{false};
    }
    return {};
}

bool Routine::Tick() {
    if (!handle_ || handle_.done()) return false;
    promise_type& p = handle_.promise();
    bool ready = false;
    switch (p.wait) {
        case WaitKind::None:
            ready = true;
            break;
        case WaitKind::GameTime:
            ready = Time::timeAsDouble() >= p.until;
            break;
        case WaitKind::RealTime:
            ready = Time::realtimeSinceStartup() >= p.until;
            break;
        case WaitKind::Frame:
            ready = Time::frameCount() > p.frame;
            break;
        case WaitKind::Predicate:
            ready = !p.predicate || p.predicate();
            break;
        case WaitKind::Child: {
            // The local Routine takes ownership so that Tick can recurse. A finished child is
            // destroyed with it; a running one is released back into p.child.
            Routine inner(p.child);
            p.child = {};
            bool running = !inner.done() && inner.Tick();
            if (running) {
                p.child = inner.Release();
                return true;
            }
            ready = true;  // the inner routine ended: continue in the same frame
            break;
        }
    }
    if (!ready) return true;
    // Cleared before the resume, because the body records its next wait while resume runs.
    p.wait = WaitKind::None;
    p.predicate = nullptr;
    handle_.resume();
    return !handle_.done();
}

}  // namespace td
