/*
 * Holds the game's clocks in one shared state. The loop calls BeginFrame once per frame and
 * brackets each fixed step with BeginFixedStep and EndFixedStep; between those two, the delta and
 * time getters answer from the fixed clock instead of the frame's.
 */
#include "platform/engine/time.h"

#include <algorithm>
#include <cmath>

namespace td {

namespace {
struct TimeState {
    double time = 0;       // scaled game time at the frame
    double fixedTime = 0;  // game time of the fixed-step clock
    double unscaledTime = 0;
    double realtime = 0;
    float deltaTime = 0;
    double deltaTimeExact = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    long frameCount = 0;
    bool inFixed = false;
    bool ready = false;
};
// Lives outside TimeState so that Reset, which replaces the whole state, leaves it counting.
unsigned long gFrameSerial = 0;
TimeState& S() {
    static TimeState s;
    return s;
}
}  // namespace

float Time::deltaTime() {
    return S().inFixed ? kFixedDeltaTime : S().deltaTime;
}
float Time::unscaledDeltaTime() {
    return S().unscaledDeltaTime;
}
float Time::time() {
    return static_cast<float>(S().inFixed ? S().fixedTime : S().time);
}
double Time::timeAsDouble() {
    return S().inFixed ? S().fixedTime : S().time;
}
float Time::unscaledTime() {
    return static_cast<float>(S().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(S().realtime);
}
float Time::timeScale() {
    return S().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale becomes 0, so game time can stop but not run backwards; NaN or infinity
    // falls back to 1.
    S().timeScale = std::isfinite(scale) ? std::max(0.f, scale) : 1.f;
}
long Time::frameCount() {
    return S().frameCount;
}
unsigned long Time::frameSerial() {
    return gFrameSerial;
}
bool Time::inFixedTimeStep() {
    return S().inFixed;
}
bool Time::ready() {
    return S().ready;
}

void Time::Loop::Reset() {
    S() = TimeState{};
}

void Time::Loop::BeginFrame(double realDelta) {
    TimeState& s = S();
    realDelta = std::max(0.0, realDelta);
    s.realtime += realDelta;
    // Only realtime takes the full delta. A 0.5 s frame at scale 2 adds 0.5 to realtime, 0.1 to
    // unscaledTime and 0.2 to time.
    double clamped = std::min<double>(realDelta, kMaximumDeltaTime);
    s.unscaledDeltaTime = static_cast<float>(clamped);
    s.unscaledTime += clamped;
    s.deltaTimeExact = clamped * s.timeScale;
    s.deltaTime = static_cast<float>(s.deltaTimeExact);
    s.time += s.deltaTimeExact;
    s.frameCount++;
    ++gFrameSerial;
    s.ready = true;
}

void Time::Loop::BeginFixedStep() {
    S().inFixed = true;
    // Advanced before the step's code runs, so time() there gives the end of the step.
    S().fixedTime += kFixedDeltaTime;
}

void Time::Loop::EndFixedStep() {
    S().inFixed = false;
}
double Time::Loop::fixedTime() {
    return S().fixedTime;
}
double Time::Loop::deltaTimeExact() {
    return S().deltaTimeExact;
}

}  // namespace td
