#pragma once
// The main loop. One frame runs, in this order and nowhere else:
//
//   1. input        the Input hooks poll the window, gamepads and scripted sources
//   2. starts       Start of every component woken since the last frame
//   3. routines     routines whose wait is over resume
//   4. timeouts     the Timeouts hooks (the timeout scheduler) fire due callbacks
//   5. Update       every active component, in creation order
//   6. fixed steps  while a fixed step (0.02 s of game time) is due: FixedUpdate of every component,
//                   one physics step, then that step's contact and trigger events; none while the
//                   time scale is 0
//   7. LateUpdate   every active component
//   8. destruction  objects and components destroyed during the frame go, then a requested scene load
//   9. drawing      the Draw hooks render the frame
//
// The real clock accumulates measured time and clamps a long frame to 0.1 s of catch-up; the virtual
// clock (headless runs and tests) feeds a fixed frame time and steps as fast as the machine allows.
#include <functional>

namespace td {

class Scene;

class Engine {
  public:
    explicit Engine(Scene& scene) : scene_(scene) {}

    void Frame(double realDelta);
    // Runs `frames` frames of `dt` seconds each on the virtual clock.
    void RunVirtual(long frames, double dt);
    // Runs virtual frames until `done` answers true or maxFrames ran; returns the frames run.
    long RunVirtualUntil(const std::function<bool()>& done, long maxFrames, double dt);
    // Runs on the real clock until RequestQuit or keepRunning answers false. A positive frameCap
    // (frames per second) sleeps away the rest of each frame.
    void RunRealtime(const std::function<bool()>& keepRunning, double frameCap = 0);

    void RequestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    long physicsSteps() const { return physicsSteps_; }
    Scene& scene() { return scene_; }

  private:
    Scene& scene_;
    double accumulator_ = 0;
    long physicsSteps_ = 0;
    bool quit_ = false;
};

}  // namespace td
