#pragma once
// The time facade. The main loop advances it; game code only reads it (and sets timeScale).
namespace td {

class Time {
  public:
    // Scaled frame time; inside a fixed step it is the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime() { return kFixedDeltaTime; }
    // Scaled game time since start; inside a fixed step it is the fixed-step clock.
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    // Real time since start-up.
    static float realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);
    static long frameCount();
    // Counts every frame the program ran; unlike frameCount it is never reset, so it tells frames of
    // different scenes apart.
    static unsigned long frameSerial();
    static bool inFixedTimeStep();
    static bool ready();

    static constexpr float kFixedDeltaTime = 0.02f;
    // A long frame catches up at most this much game time.
    static constexpr float kMaximumDeltaTime = 0.1f;

    // For the main loop only.
    struct Loop {
        static void Reset();
        static void BeginFrame(double realDelta);
        static void BeginFixedStep();
        static void EndFixedStep();
        static double fixedTime();
        static double deltaTimeExact();
    };
};

}  // namespace td
