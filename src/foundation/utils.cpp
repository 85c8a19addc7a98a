#include "foundation/utils.h"

#include <cmath>

namespace td {

Utils::TimeoutCallback Utils::SetTimeout(Callback func, float after, bool reoccuring) {
    if (reoccuring && !(after > 0.f)) {
        Log::Warning(Str("A recurring timeout needs a positive period, not ", after, "; it was not scheduled"));
        return TimeoutCallback::None();
    }
    float due = Time::ready() ? Time::time() + after : after;
    // Keys compare by due time alone: nudge a colliding one later until it is unique.
    while (toExecute.count(TimeoutCallback(due))) due += due / 10000000.f + 0.0001f;
    TimeoutCallback key = reoccuring ? TimeoutCallback(due, after) : TimeoutCallback(due);
    toExecute.emplace(key, std::move(func));
    return key;
}

void Utils::RemoveTimeout(const TimeoutCallback& identifier) { toExecute.erase(identifier); }

void Utils::ExecuteInstant(const TimeoutCallback& identifier) {
    auto it = toExecute.find(identifier);
    if (it == toExecute.end()) return;
    Callback cb = std::move(it->second);
    toExecute.erase(it);
    if (cb) cb();
}

void Utils::HandleTimeouts() {
    while (!toExecute.empty()) {
        auto it = toExecute.begin();
        if (it->first.T > Time::time()) return;
        TimeoutCallback key = it->first;
        Callback cb = std::move(it->second);
        toExecute.erase(it);
        try {
            if (cb) cb();
        } catch (const std::exception& e) {
            // A failing callback ends this frame's pass; later entries run in later frames.
            Log::Error(Str("A timeout callback failed: ", e.what()));
            return;
        }
        if (key.isReoccuring) SetTimeout(std::move(cb), key.reoccurTime, true);
    }
}

void Utils::Awake() { mainCamera = Camera::main(); }

void Utils::OnEnable() { hookToken_ = scene()->AddPhaseHook(FramePhase::Timeouts, [] { HandleTimeouts(); }); }

void Utils::OnDisable() {
    if (hookToken_) scene()->RemovePhaseHook(hookToken_);
    hookToken_ = 0;
}

}  // namespace td
