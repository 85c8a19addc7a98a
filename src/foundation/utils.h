#pragma once
// Utils: the timeout scheduler that runs short delays on the game clock, and the vector, screen and
// random helpers the game shares. The Utils component must be in every scene that uses timeouts.
#include <functional>
#include <map>

#include "platform/engine.h"

namespace td {

class Utils : public Component {
public:
    // Identifies a scheduled callback and orders the table: compares by T alone.
    struct TimeoutCallback {
        float T = -1.f;
        bool isReoccuring = false;
        float reoccurTime = 0.f;

        TimeoutCallback() = default;
        explicit TimeoutCallback(float t) : T(t) {}
        TimeoutCallback(float t, float loop) : T(t), isReoccuring(true), reoccurTime(loop) {}

        bool operator==(const TimeoutCallback& o) const { return T == o.T; }
        bool operator!=(const TimeoutCallback& o) const { return T != o.T; }
        bool operator<(const TimeoutCallback& o) const { return T < o.T; }
        bool Equals(const TimeoutCallback& o) const { return T == o.T; }
        int CompareTo(const TimeoutCallback& o) const { return T < o.T ? -1 : (T > o.T ? 1 : 0); }
        size_t GetHashCode() const { return std::hash<float>{}(T); }

        static TimeoutCallback None() { return TimeoutCallback(-1.f); }
    };

    using Callback = std::function<void()>;

    // Schedules func at now + after; a recurring entry runs again `after` seconds after each run.
    // A recurring entry with a period of 0 (or less) would never let a pass end: it is refused with a
    // log line and None is returned.
    static TimeoutCallback SetTimeout(Callback func, float after, bool reoccuring = false);
    static void RemoveTimeout(const TimeoutCallback& identifier);
    static void ExecuteInstant(const TimeoutCallback& identifier);
    // Runs every due callback; called once per frame in the timeouts phase.
    static void HandleTimeouts();
    static size_t PendingTimeouts() { return toExecute.size(); }
    static void ClearTimeouts() { toExecute.clear(); }

    static inline std::map<TimeoutCallback, Callback> toExecute;
    static inline Ref<Camera> mainCamera;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    int hookToken_ = 0;
};

}  // namespace td
