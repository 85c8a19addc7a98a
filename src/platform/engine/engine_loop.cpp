/*
 * Drives the scene through one frame at a time, on measured or fixed frame times. Game time left
 * over from the fixed steps stays in accumulator_ for the next frame, and a quit request is
 * noticed between frames, so the current one finishes.
 */
#include "platform/engine/engine_loop.h"

#include <chrono>
#include <thread>

#include "platform/engine/scene.h"
#include "platform/engine/time.h"

namespace td {

void Engine::Frame(double realDelta) {
    Time::Loop::BeginFrame(realDelta);
    scene_.RunPhase(FramePhase::Input);
    scene_.RunStarts();
    scene_.RunRoutines();
    scene_.RunPhase(FramePhase::Timeouts);
    scene_.RunUpdate();

    // With steps of 0.02 s, a frame of 0.05 s runs two and carries 0.01 s over.
    accumulator_ += Time::Loop::deltaTimeExact();
    const double step = Time::kFixedDeltaTime;
    // A small tolerance keeps float frame times of exactly one step from skipping a step.
    while (accumulator_ >= step - 1e-7) {
        accumulator_ -= step;
        Time::Loop::BeginFixedStep();
        // Components woken in Update or by the previous step get their Start before this
        // FixedUpdate.
        scene_.RunStarts();
        scene_.RunFixedUpdate();
        if (PhysicsSystem* physics = scene_.physics()) {
            physics->Step(Time::kFixedDeltaTime);
            ++physicsSteps_;
            physics->DispatchContacts();
        }
        Time::Loop::EndFixedStep();
    }
    // The tolerance can leave a tiny negative rest, which is dropped here.
    if (accumulator_ < 0) accumulator_ = 0;

    scene_.RunLateUpdate();
    scene_.RunEndOfFrame();
    scene_.RunPhase(FramePhase::Draw);
}

void Engine::RunVirtual(long frames, double dt) {
    for (long i = 0; i < frames && !quit_; ++i)
        Frame(dt);
}

long Engine::RunVirtualUntil(const std::function<bool()>& done, long maxFrames, double dt) {
    long n = 0;
    while (n < maxFrames && !quit_ && !done()) {
        Frame(dt);
        ++n;
    }
    return n;
}

void Engine::RunRealtime(const std::function<bool()>& keepRunning, double frameCap) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!quit_ && keepRunning()) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        Frame(dt);
        if (frameCap > 0) {
            // Counted from the frame's start: at a cap of 50, a frame that took 5 ms sleeps 15 ms,
            // and one over 20 ms doesn't sleep.
            auto target = now + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(1.0 / frameCap));
            std::this_thread::sleep_until(target);
        }
    }
}

}  // namespace td
