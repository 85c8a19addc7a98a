/*
 * Implements the rotation, vector, scalar, colour and box helpers. Angles cross the interface in
 * degrees and become radians only around the trigonometric calls. Directions go through Normalized
 * first, which turns a too short vector into zero, and the rotation builders answer that zero with
 * the identity. The interpolators share Clamp01, so a t outside 0 to 1 stops at an end instead of
 * overshooting.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace td {

namespace {
constexpr float kEpsilon = 1e-6f;

float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.f);
    // fmod keeps the sign of its input, so -90 stays -90 and needs a full turn added to read 270.
    if (d < 0.f) d += 360.f;
    if (d >= 360.f) d -= 360.f;  // fmod of a tiny negative can round up to 360
    return d;
}
}  // namespace

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Normalized(axis);
    if (n == vec3::zero) return IdentityRotation();
    return glm::angleAxis(degrees * Deg2Rad, n);
}

Quaternion Euler(const Vector3& d) {
    return AngleAxis(d.y, vec3::up) * AngleAxis(d.x, vec3::right) * AngleAxis(d.z, vec3::forward);
}

Vector3 EulerAngles(const Quaternion& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // r(row, col) = m[col][row]; rotation = Ry * Rx * Rz.
    auto r = [&](int row, int col) { return m[col][row]; };
    // In Ry * Rx * Rz the element at row 1, column 2 is -sin(x). Rounding can push it just past 1,
    // where asin gives NaN, hence the clamp below.
    float sx = -r(1, 2);
    sx = Clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-r(2, 0), r(0, 0));
        // Near x = 90 or 270 degrees yaw and roll turn about the same axis, so only their
        // combination can be recovered and roll is reported as 0.
        z = 0.f;
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalized(forward);
    if (f == vec3::zero) return IdentityRotation();
    // Up cross forward gives right in this convention: (0,1,0) x (0,0,1) = (1,0,0). It is zero
    // when the two are parallel or up itself is zero.
    Vector3 r = Normalized(glm::cross(up, f));
    if (r == vec3::zero) {
        // Forward parallel to up: pick any perpendicular right.
        r = Normalized(glm::cross(vec3::forward, f));
        // Reached when f also lies along the Z axis, to which right is perpendicular.
        if (r == vec3::zero) r = vec3::right;
    }
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalized(from), b = Normalized(to);
    if (a == vec3::zero || b == vec3::zero) return IdentityRotation();
    float d = glm::dot(a, b);
    if (d > 1.f - kEpsilon) return IdentityRotation();
    // Opposite vectors have no single shortest arc, so this makes a half turn about an axis
    // perpendicular to a. Crossing with right fails only when a lies along X, and then up serves.
    if (d < -1.f + kEpsilon) {
        Vector3 axis = Normalized(glm::cross(vec3::right, a));
        if (axis == vec3::zero) axis = Normalized(glm::cross(vec3::up, a));
        return glm::angleAxis(glm::pi<float>(), axis);
    }
    return glm::normalize(glm::rotation(a, b));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; otherwise equal
    // rotations could read as 360 degrees apart.
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = std::min(d, 1.f);
    return 2.f * std::acos(d) * Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Also keeps the division below away from zero. With 90 degrees to go and a limit of 30, t is
    // 1/3.
    if (angle < kEpsilon) return to;
    return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Vector2 Normalized(const Vector2& v) {
    float len = glm::length(v);
    // Written as a negated comparison so that a NaN length also ends up here.
    if (!(len > 1e-5f) || !std::isfinite(len)) return Vector2(0.f);
    return v / len;
}

float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis) {
    float unsignedAngle = Angle(a, b);
    float sign = glm::dot(axis, glm::cross(a, b)) < 0.f ? -1.f : 1.f;
    return unsignedAngle * sign;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float len = glm::length(v);
    if (len > maxLength && len > 0.f) return v * (maxLength / len);
    return v;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    Vector3 n = Normalized(planeNormal);
    return v - n * glm::dot(v, n);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float len = glm::length(d);
    // Returning the target itself avoids overshoot and the division by a zero length.
    if (len <= maxDelta || len < kEpsilon) return target;
    return current + d / len * maxDelta;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Clamp01(t);
}

float Clamp01(float v) {
    return Clamp(v, 0.f, 1.f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float v) {
    return a == b ? 0.f : Clamp01((v - a) / (b - a));
}
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
float Repeat(float t, float length) {
    // floor makes negative input wrap upwards: -90 with length 360 gives -90 + 360 = 270. The
    // clamp catches rounding at the ends, so length itself can come out.
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}
float DeltaAngle(float current, float target) {
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which the next
    // line turns into -20.
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}

Color Color::FromHex(unsigned rgb, float alpha) {
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, alpha};
}

Color Color::HSVToRGB(float h, float s, float v) {
    h = Repeat(h, 1.f) * 6.f;
    // Picks one of six hue sectors. Repeat may return exactly 1, making h 6, and the remainder
    // brings that back to sector 0. With h = 0.5, s = v = 1 the sector is 3 and the result is (0,
    // 1, 1).
    int i = static_cast<int>(std::floor(h)) % 6;
    float f = h - std::floor(h);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

void Bounds::Encapsulate(const Vector3& p) {
    // A default box is the point at the origin, not an empty box, so growing one always takes in
    // the origin.
    Vector3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.min());
    Encapsulate(b.max());
}

bool Bounds::Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

}  // namespace td
