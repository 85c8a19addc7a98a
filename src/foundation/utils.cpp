/*
 * Offers timers, view and bounds tests, random points and number formatting. The timers share one
 * static table ordered by due time: SetTimeout adds an entry, and the frame hook that OnEnable
 * installs runs HandleTimeouts to take out and call what is due. While no hook is installed,
 * entries wait in the table.
 */
#include "foundation/utils.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/world_bounds.h"

namespace td {

Utils::TimeoutCallback Utils::SetTimeout(Callback func, float after, bool reoccuring) {
    // Written as a negated comparison so that NaN is refused too. A period of 0 would be due again
    // at once and could keep HandleTimeouts looping within one frame.
    if (reoccuring && !(after > 0.f)) {
        Log::Warning(
            Str("A recurring timeout needs a positive period, not ", after, "; it was not scheduled"));
        return TimeoutCallback::None();
    }
    // Before the clock is ready, the delay is counted from time zero.
    float due = Time::ready() ? Time::time() + after : after;
    // Keys compare by due time alone: nudge a colliding one later until it is unique.
    while (toExecute.count(TimeoutCallback(due)))
        due += due / 10000000.f + 0.0001f;
    // The key is built from the nudged time, so it identifies this entry alone when passed to
    // RemoveTimeout or ExecuteInstant.
    TimeoutCallback key = reoccuring ? TimeoutCallback(due, after) : TimeoutCallback(due);
    toExecute.emplace(key, std::move(func));
    return key;
}

void Utils::RemoveTimeout(const TimeoutCallback& identifier) {
    toExecute.erase(identifier);
}

void Utils::ExecuteInstant(const TimeoutCallback& identifier) {
    auto it = toExecute.find(identifier);
    if (it == toExecute.end()) return;
    // The callback is moved out and its entry erased before the call, so it may add or remove
    // timeouts without upsetting the iterator.
    Callback cb = std::move(it->second);
    toExecute.erase(it);
    if (cb) cb();
}

void Utils::HandleTimeouts() {
    while (!toExecute.empty()) {
        auto it = toExecute.begin();
        // The first entry has the earliest due time, so once it lies in the future nothing behind
        // it is due.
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
        // The next run is counted from the current time and not from the missed due time, so a
        // long frame causes no burst of catch-up calls.
        if (key.isReoccuring) SetTimeout(std::move(cb), key.reoccurTime, true);
    }
}

float Utils::AspectRatio() {
    // Both sides are cast before dividing; as integers, 1920 / 1080 would give 1 instead of about
    // 1.78.
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Bounds Utils::GetBounds(const GameObject* object) {
    Bounds bounds;
    if (!object) return bounds;
    // Starts the box at the object's own position, so the result is placed there even when no
    // bounds source is found.
    bounds.center = object->transform()->position();
    for (WorldBoundsSource* source : object->GetComponentsInChildren<WorldBoundsSource>()) {
        Bounds b = source->worldBounds();
        bounds.Encapsulate(b.min());
        bounds.Encapsulate(b.max());
    }
    return bounds;
}

bool Utils::IsSeen(const GameObject* object, float vScale) {
    return object && IsSeen(object->transform()->position(), vScale);
}

Camera* Utils::MainCamera() {
    // Looks the camera up again when the stored reference is empty, for example after the earlier
    // camera is gone.
    if (!mainCamera) mainCamera = Camera::main();
    return mainCamera.get();
}

bool Utils::IsSeen(const Vector3& position, float vScale) {
    Camera* camera = MainCamera();
    if (!camera) return false;
    // For a positive vScale the test amounts to x and y between 0 and vScale, edges included; 1
    // means the plain viewport.
    Vector3 v = camera->WorldToViewportPoint(position) / vScale;
    return v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
}

void Utils::DestroyChildren(GameObject* object, bool immediate) {
    if (object) DestroyChildren(object->transform(), immediate);
}

void Utils::DestroyChildren(Transform* node, bool immediate) {
    if (!node) return;
    // Immediate destruction edits the child list, so walk a copy.
    std::vector<Transform*> children = node->children();
    for (Transform* child : children) {
        if (immediate)
            td::DestroyImmediate(child->gameObject());
        else
            td::Destroy(child->gameObject());
    }
}

std::vector<int> Utils::Permutation(int l) {
    std::vector<int> out;
    for (int i = 0; i < l; ++i)
        out.push_back(i);
    // Swaps each position with one at or before it, possibly itself, which makes every order
    // equally likely. This relies on Range leaving out its upper bound, which reaches l in the
    // last round.
    for (int i = 0; i < l; ++i)
        std::swap(out[i], out[Random::Range(0, i + 1)]);
    return out;
}

Vector3 Utils::RandomInCircle() {
    float angle = Random::Range(0.f, 360.f);
    // The square root spreads points evenly over the area: half the radius encloses a quarter of
    // the disc, and a draw of 0.25 gives radius 0.5.
    return AngleAxis(angle, vec3::up) * vec3::forward * std::sqrt(Random::value());
}

// Repeatable: the same seed gives the same point. Seed 100 gives an angle of 100 degrees and a
// radius of 18 / 41, about 0.44.
Vector3 Utils::RandomInCircle(int seed) {
    return AngleAxis(static_cast<float>(seed % 360), vec3::up) *
           Vector3(static_cast<float>(seed % 41) / 41.f, 0.f, 0.f);
}

Vector3 Utils::RandomInCircleXY() {
    float angle = Random::Range(0.f, 360.f);
    return AngleAxis(angle, vec3::right) * vec3::up * std::sqrt(Random::value());
}

std::string Utils::FormatAmount(double amount, int maxPlaces, bool roundInt) {
    static const char* const kSuffixes[] = {"",  "K", "M", "B", "T", "q", "Q",
                                            "s", "S", "O", "N", "d", "U", "D"};
    constexpr int kLastSuffix = static_cast<int>(std::size(kSuffixes)) - 1;
    if (roundInt) amount = std::floor(amount);
    int i = 0;
    // Past the last suffix the number simply grows (this also ends the loop for an infinite amount).
    while (amount >= 1000 && i < kLastSuffix) {
        amount /= 1000;
        ++i;
    }
    // Digits before the point use up places: with maxPlaces 3, 1234 becomes "1.23K" and 12345
    // becomes "12.3K".
    int decimals = std::max(0, maxPlaces - 1 - (amount >= 100 ? 1 : 0) - (amount >= 10 ? 1 : 0));
    decimals = std::min(decimals, 30);
    // Large enough for the longest double, 309 digits, with a sign, a point and the 30 decimals
    // allowed above.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, amount);
    std::string text = buffer;
    // Zeros are cut only behind a decimal mark, so 1500 gives "1.5K" while a plain "100" keeps its
    // zeros. The comma covers locales that print one.
    if (text.find_first_of(".,") != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        while (!text.empty() && (text.back() == '.' || text.back() == ','))
            text.pop_back();
    }
    return text + kSuffixes[i];
}

std::string Utils::RomanNumber(int a) {
    static const char* const kRoman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    // Outside 1 to 10 the plain decimal number is used, so 11 gives "11".
    if (a >= 1 && a <= 10) return kRoman[a - 1];
    return std::to_string(a);
}

void Utils::Awake() {
    mainCamera = Camera::main();
}

void Utils::OnEnable() {
    hookToken_ = scene()->AddPhaseHook(FramePhase::Timeouts, [] { HandleTimeouts(); });
}

void Utils::OnDisable() {
    // A token of 0 means no hook is installed, so a repeated disable does nothing.
    if (hookToken_) scene()->RemovePhaseHook(hookToken_);
    hookToken_ = 0;
}

}  // namespace td
