/*
 * Links a component to its object and scene and switches it on and off. SetEnabled and
 * GameObject::PropagateActivity share enableSent_, so OnDisable is sent just when an OnEnable is
 * still unanswered.
 */
#include "platform/engine/component.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace td {

Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::name() const {
    static const std::string empty;
    return gameObject_ ? gameObject_->name : empty;
}

Scene* Component::scene() const {
    return gameObject_ ? gameObject_->scene() : nullptr;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awake_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before Awake or on an inactive object only the flag changes; no hook runs.
    if (!awake_ || !gameObject_ || !gameObject_->activeInHierarchy()) return;
    if (enabled && !enableSent_) {
        // Set before the hook, so an OnEnable that disables its own component still gets its
        // OnDisable.
        enableSent_ = true;
        OnEnable();
        if (!started_) scene()->needsStart_ = true;
    } else if (!enabled && enableSent_) {
        enableSent_ = false;
        scene()->StopRoutinesOf(this);
        OnDisable();
    }
}

RoutineId Component::StartCoroutine(Routine routine) {
    // Needs an attached component: scene() is null until then, so a constructor can't start
    // routines.
    return scene()->StartRoutine(this, std::move(routine));
}
void Component::StopCoroutine(RoutineId id) {
    scene()->StopRoutine(id);
}
void Component::StopAllCoroutines() {
    scene()->StopRoutinesOf(this);
}

}  // namespace td
