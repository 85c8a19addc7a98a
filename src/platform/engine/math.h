#pragma once
// The engine's math conventions in one place. Y is up, +Z is forward, +X is right. Euler angles are
// degrees applied Z, then X, then Y (rotation = Ry * Rx * Rz) and read back in [0, 360).
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

namespace td {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

namespace vec3 {
inline constexpr Vector3 zero{0.f, 0.f, 0.f};
inline constexpr Vector3 one{1.f, 1.f, 1.f};
inline constexpr Vector3 up{0.f, 1.f, 0.f};
inline constexpr Vector3 down{0.f, -1.f, 0.f};
inline constexpr Vector3 forward{0.f, 0.f, 1.f};
inline constexpr Vector3 back{0.f, 0.f, -1.f};
inline constexpr Vector3 right{1.f, 0.f, 0.f};
inline constexpr Vector3 left{-1.f, 0.f, 0.f};
}  // namespace vec3

inline Quaternion IdentityRotation() {
    return Quaternion(1.f, 0.f, 0.f, 0.f);
}

// Rotation from Euler angles in degrees (Z first, then X, then Y).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3(x, y, z));
}
// Euler angles in degrees of a rotation, each in [0, 360).
Vector3 EulerAngles(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation that looks along forward with the given up; a zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = vec3::up);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
// Spherical interpolation with t clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);

inline constexpr float Deg2Rad = 0.017453292519943295f;
inline constexpr float Rad2Deg = 57.29577951308232f;

// The small helpers below are inline: the bots and the physics step call them thousands of times a frame.
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
// Safe on zero vectors: a vector too short to normalise gives zero, so no NaN reaches the physics.
inline Vector3 Normalized(const Vector3& v) {
    float len = glm::length(v);
    if (!(len > 1e-5f) || !std::isfinite(len)) return vec3::zero;
    return v / len;
}
Vector2 Normalized(const Vector2& v);
// Angle in degrees between two vectors, in [0, 180]; 0 when either is zero.
inline float Angle(const Vector3& a, const Vector3& b) {
    Vector3 na = Normalized(a), nb = Normalized(b);
    if (na == vec3::zero || nb == vec3::zero) return 0.f;
    return std::acos(Clamp(glm::dot(na, nb), -1.f, 1.f)) * Rad2Deg;
}
// Signed angle in degrees from a to b about axis; 0 when either is zero.
float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis);
inline float Magnitude(const Vector3& v) {
    return glm::length(v);
}
inline float SqrMagnitude(const Vector3& v) {
    return glm::dot(v, v);
}
inline float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);

float Clamp01(float v);
float Lerp(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
// Shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float Repeat(float t, float length);
inline bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    static Color FromHex(unsigned rgb, float alpha = 1.f);
    static Color HSVToRGB(float h, float s, float v);
    bool operator==(const Color&) const = default;
};

struct Bounds {
    Vector3 center{0.f};
    Vector3 extents{0.f};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void Encapsulate(const Vector3& p);
    void Encapsulate(const Bounds& b);
    bool Contains(const Vector3& p) const;
};

struct Ray {
    Vector3 origin{0.f};
    Vector3 direction{0.f, 0.f, 1.f};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace td
