#pragma once
// Utils: the timeout scheduler that runs short delays on the game clock, and the vector, screen and
// random helpers the game shares. The Utils component must be in every scene that uses timeouts.
#include <functional>
#include <map>
#include <ranges>
#include <string>
#include <vector>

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
    // `mainCamera`, taken again from the scene when it is missing: the scheduler may wake before the
    // scene's camera exists, and a camera may be replaced.
    static Camera* MainCamera();

    // --- Vectors and the screen ---
    static Vector3 Flatten(const Vector3& v, float newY) { return {v.x, newY, v.z}; }
    static Vector3 FlattenZ(const Vector3& v, float newZ) { return {v.x, v.y, newZ}; }
    static float AspectRatio();
    // The box holding the object's position and the world bounds of every active bounds source
    // (mesh renderers) on it and below it. A missing object gives an empty box at the origin.
    static Bounds GetBounds(const GameObject* object);
    // Whether the position lands inside the main camera's viewport once the viewport point is divided
    // by vScale. No main camera, or a missing object, is not seen.
    static bool IsSeen(const GameObject* object, float vScale = 1.f);
    static bool IsSeen(const Vector3& position, float vScale = 1.f);
    // Debug drawing of a text in the world; there is nowhere to draw it in this game.
    static void DrawString(const std::string& text, const Vector3& worldPos, const Color& colour) {}
    // Destroys the object of every direct child: at once when immediate, else at the end of the frame.
    static void DestroyChildren(GameObject* object, bool immediate = false);
    static void DestroyChildren(Transform* node, bool immediate = false);

    // --- Random picks (the engine's shared generator) ---
    // A uniformly chosen element, or null (with a log line) for an empty input.
    template <std::ranges::contiguous_range R>
    static auto RandomElement(R&& items) -> decltype(std::ranges::data(items)) {
        auto count = std::ranges::size(items);
        if (count == 0) {
            Log::Error("RandomElement was asked to pick from an empty list");
            return nullptr;
        }
        return std::ranges::data(items) + Random::Range(0, static_cast<int>(count));
    }
    // Fisher-Yates drawing from the engine's generator.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = Random::Range(0, n);
            --n;
            std::swap(list[k], list[n]);
        }
    }
    static std::vector<int> Permutation(int l);
    static Color RandomBrightColor() { return Color::HSVToRGB(Random::value(), 1.f, 1.f); }
    // Uniform in the unit disc of the horizontal plane.
    static Vector3 RandomInCircle();
    // A fixed point for a seed: (seed mod 41 / 41, 0, 0) turned about the vertical by seed mod 360 degrees.
    static Vector3 RandomInCircle(int seed);
    // Uniform in the unit disc of the plane across the x axis.
    static Vector3 RandomInCircleXY();

    // --- Texts and numbers ---
    // 1234 -> "1.23K" with 3 places: at most maxPlaces significant digits, trailing zeros dropped.
    static std::string FormatAmount(double amount, int maxPlaces, bool roundInt = false);
    static std::string FormatAmount(float amount, int maxPlaces, bool roundInt = false) {
        return FormatAmount(static_cast<double>(amount), maxPlaces, roundInt);
    }
    static std::string RomanNumber(int a);
    // Bisection for func(x) == target on a monotonic func between start and end.
    template <typename Real, typename F>
    static Real Binearch(F&& func, Real target, Real start, Real end, Real epsilon) {
        Real fStart = func(start), fEnd = func(end);
        bool rising = fStart < fEnd;
        Real mid = (start + end) / 2;
        // Floats stop halving at their last bit; the cap keeps a tiny epsilon from looping for good.
        for (int i = 0; i < 2000 && end - start > epsilon; ++i) {
            mid = (start + end) / 2;
            if (rising != (target < func(mid)))
                start = mid;
            else
                end = mid;
        }
        return mid;
    }

    // --- Scene queries over every active component of a type ---
    template <typename T>
    using Predicate = std::function<bool(T*)>;
    template <typename T>
    static T* Closest(const Vector3& from, const Predicate<T>& predicate = All<T>()) {
        T* best = nullptr;
        float bestDistance = 0.f;
        for (T* candidate : ObjectsOfType<T>()) {
            if (!predicate(candidate)) continue;
            float d = SqrMagnitude(candidate->transform()->position() - from);
            if (!best || d < bestDistance) best = candidate, bestDistance = d;
        }
        return best;
    }
    template <typename T>
    static T* HighestFit(const std::function<float(T*)>& value, const Predicate<T>& predicate = All<T>()) {
        return BestFit<T>(value, predicate, true);
    }
    template <typename T>
    static T* LowestFit(const std::function<float(T*)>& value, const Predicate<T>& predicate = All<T>()) {
        return BestFit<T>(value, predicate, false);
    }
    template <typename T>
    static const Predicate<T>& All() {
        static const Predicate<T> all = [](T*) { return true; };
        return all;
    }
    template <typename T>
    static const Predicate<T>& None() {
        static const Predicate<T> none = [](T*) { return false; };
        return none;
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    template <typename T>
    static std::vector<T*> ObjectsOfType() {
        Scene* scene = Scene::Active();
        return scene ? scene->FindObjectsOfType<T>() : std::vector<T*>{};
    }
    template <typename T>
    static T* BestFit(const std::function<float(T*)>& value, const Predicate<T>& predicate, bool highest) {
        T* best = nullptr;
        float bestValue = 0.f;
        for (T* candidate : ObjectsOfType<T>()) {
            if (!predicate(candidate)) continue;
            float v = value(candidate);
            if (!best || (highest ? v > bestValue : v < bestValue)) best = candidate, bestValue = v;
        }
        return best;
    }

    int hookToken_ = 0;
};

}  // namespace td
