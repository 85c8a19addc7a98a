/*
 * Steers a computer-driven car by scoring three options, left, straight and right, and easing the
 * steering toward the best one. Each pass casts whiskers for obstacles, then adds angle-weighted
 * pulls and pushes for the safe circle, the player and nearby cars with their balls, then noise.
 * Slow sine waves vary how hard it shies from cars and how far it looks ahead. A random swerve can
 * take over for a moment, and the scoring is skipped meanwhile.
 */
#include "vehicles/ai_car_driver.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/physics.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

namespace {
// Whisker angles (degrees, negative to the left) and what a hit costs which option.
struct Whisker {
    float angle;
    // Indexes the scores array in GetCurrentInput, so the order there must match.
    int option;  // 0 left, 1 straight, 2 right
    float penalty;
};
constexpr Whisker kWhiskers[] = {{-70.f, 0, 100.f}, {-50.f, 0, 100.f}, {-30.f, 1, 200.f}, {-10.f, 1, 200.f},
                                 {10.f, 1, 200.f},  {30.f, 2, 100.f},  {50.f, 2, 100.f}};
constexpr int kObstacleMask = 1 << kObstacleLayer;

// The turns of the whiskers and of the two side options, made once rather than per bot and frame.
struct Turns {
    std::array<Quaternion, std::size(kWhiskers)> whiskers;
    Quaternion left, right;
};
const Turns& TurnsOnce() {
    static const Turns turns = [] {
        Turns t;
        for (size_t i = 0; i < std::size(kWhiskers); ++i)
            t.whiskers[i] = AngleAxis(kWhiskers[i].angle, vec3::up);
        t.left = AngleAxis(-45.f, vec3::up);
        t.right = AngleAxis(45.f, vec3::up);
        return t;
    }();
    return turns;
}
}  // namespace

AICarDriver::AICarDriver(CarBase* c, const AISettings& s) : CarDriver(c), settings(s) {
    // Random phases and frequencies keep bots with equal settings from changing mood in step.
    pussynessOffset = Random::Range(0.f, 10.f);
    foresightOffset = Random::Range(0.f, 10.f);
    foresightFrequency = Random::Range(0.3f, 1.f);
    pussynessFrequency = Random::Range(0.3f, 1.f);
}

AISettings AICarDriver::ForLevel(const std::vector<AISettings>& list, int level) {
    if (list.empty()) return AISettings{};
    const AISettings* found = nullptr;
    // The last match wins, so the list must be sorted by rising minLevel: with 1, 5 and 10, level
    // 7 gets the entry for 5. A level below them all gets the first entry.
    for (const AISettings& s : list)
        if (s.minLevel <= level) found = &s;
    return found ? *found : list.front();
}

float AICarDriver::Pussyness() const {
    // Swings by one either side of the setting; below zero, the push away from cars becomes a pull
    // toward them.
    return std::sin(Time::time() * pussynessFrequency + pussynessOffset) + settings.pussyness;
}

float AICarDriver::Foresight() const {
    // Capped at 1 second; at zero or below, the prediction loop does not run at all.
    return std::min(1.f, std::sin(Time::time() * foresightFrequency + foresightOffset) + settings.foresight);
}

// Call it once per frame: each call advances the swerve timer or the steering by a full dt.
CarInput AICarDriver::GetCurrentInput() {
    const float dt = Time::deltaTime();
    if (overrideLogicTime > 0.f) {
        overrideLogicTime -= dt;
        return overrideLogicInput;
    }
    if (!car) return CarInput(lastInput);
    Transform* t = car->transform();
    const Vector3 F = t->forward();
    const Vector3 P = t->position();
    const Vector3 V = car->_rigidBody ? car->_rigidBody->velocity() : Vector3(0.f);
    CarArena* arena = CarArena::Placed();
    const float groundHeight = arena ? arena->GroundHeight() : 0.f;

    // The small head starts settle close calls: with no influences straight wins, and if one
    // straight whisker hits, 0.1, -199 and 0 choose left, before noise.
    float L = 0.1f, S = 1.f, R = 0.f;
    bool alert = false;
    if (writeInfo) info.clear();

    // Whiskers against arena obstacles.
    const Vector3 flatF = Flatten(F);
    // The height comes from the ground, not from P.y, so a car off the ground still casts its rays
    // just above the floor.
    const Vector3 origin = Vector3(P.x, 0.f, P.z) + vec3::up * (groundHeight + 0.05f) + flatF * 0.2f;
    float* scores[3] = {&L, &S, &R};
    constexpr size_t kCount = std::size(kWhiskers);
    std::array<Vector3, kCount> directions;
    for (size_t i = 0; i < kCount; ++i)
        directions[i] = Normalized(TurnsOnce().whiskers[i] * flatF);
    std::array<bool, kCount> hits{};
    Physics::RaycastFan(origin, directions, 0.7f, kObstacleMask, hits);
    for (size_t i = 0; i < kCount; ++i) {
        if (hits[i]) {
            *scores[kWhiskers[i].option] -= kWhiskers[i].penalty;
            alert = true;
        }
    }

    const Vector3 DL = TurnsOnce().left * flatF, DS = flatF, DR = TurnsOnce().right * flatF;
    // The angle grows as an option turns away from x, so a positive weight favours steering away
    // from x and a negative one toward it. For x along DL the angles are 0, 45 and 90 degrees.
    auto add = [&](float weight, const Vector3& x) {
        L += weight * Angle(DL, x);
        S += weight * Angle(DS, x);
        R += weight * Angle(DR, x);
    };

    // Back into the safe circle, harder the longer the car is out.
    if (car->timeOutsideZone > 0.f)
        add(-settings.zoneAvoider * car->timeOutsideZone / 100.f, -Vector3(P.x, 0.f, P.z));

    // Other cars and their balls. The moods change with time only, so they are read once a frame.
    const float foresight = Foresight();
    const float pussyness = Pussyness();
    if (const auto* players = GameLink::Current().Players()) {
        for (const auto& record : *players) {
            CarBase* other = record->car.get();
            if (!other || other == car || other->bowlerObjects.empty()) continue;
            GameObject* ball = other->bowler();
            if (!ball) continue;
            const Vector3 Q = other->transform()->position();
            if (Magnitude(Vector3(P.x, 0.f, P.z) - Q) > 3.f) {
                // Beyond 3 units other bots are ignored, while the player still draws the car
                // toward him.
                if (!record->isPlayer) continue;
                add(-settings.playerSeeker / 100.f, Flatten(Q) - Flatten(P));
            }
            const Vector3 U = other->_rigidBody ? other->_rigidBody->velocity() : Vector3(0.f);
            Rigidbody* ballBody = ball->GetComponent<Rigidbody>();
            const Vector3 Bp = ball->transform()->position();
            const Vector3 Bu = ballBody ? ballBody->velocity() : Vector3(0.f);
            // Both cars and the ball are moved on in straight lines in steps of 0.2 s: foresight
            // 0.5 tests 0, 0.2 and 0.4. Each close step adds again, so a longer predicted contact
            // weighs more.
            for (float step = 0.f; step < foresight; step += 0.2f) {
                const Vector3 M = Flatten(P) + Flatten(V) * step;
                const Vector3 O = Flatten(Q) + Flatten(U) * step;
                const Vector3 Ob = Flatten(Bp) + Flatten(Bu) * step;
                const Vector3 N = Normalized(O - M);
                if (Magnitude(M - O) < 0.5f) {
                    add(pussyness / 20.f, Flatten(N));
                    alert = true;
                }
                if (Magnitude(M - Ob) < 0.5f) {
                    add(pussyness / 10.f, Flatten(N));
                    alert = true;
                }
            }
        }
    }

    // Noise.
    L += Random::Range(0.f, 60.f) * settings.randomness;
    S += Random::Range(0.f, 60.f) * settings.randomness;
    R += Random::Range(0.f, 60.f) * settings.randomness;
    if (writeInfo) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.1f %.1f %.1f", static_cast<double>(L), static_cast<double>(S),
                      static_cast<double>(R));
        info += buf;
    }

    // A short random swerve when nothing is near; it starts from the next frame.
    if (!alert && Random::Range(0.f, 0.3f) < dt * settings.randomness) {
        // The chance per frame scales with dt, so the swerve rate hardly depends on the frame
        // rate: dt 0.02 and randomness 0.3 give 0.006 / 0.3, or 2 % per frame.
        overrideLogicTime = Random::Range(0.15f, 0.5f);
        overrideLogicInput = CarInput(Random::Range(0, 2) == 0 ? 1.f : -1.f);
    }

    // Strict comparisons send ties to the last branch, which eases back to 0. At 8 per second,
    // going from centre to full steering takes 0.125 s.
    if (R > L && R > S)
        lastInput = std::min(1.f, lastInput + 8.f * dt);
    else if (L > R && L > S)
        lastInput = std::max(-1.f, lastInput - 8.f * dt);
    else
        lastInput = MoveTowards(lastInput, 0.f, 8.f * dt);
    return CarInput(lastInput);
}

}  // namespace td
