/*
 * Paints small icons in code instead of loading them, as one horizontal strip of square RGBA8
 * cells. Every pixel centre is turned into sprite coordinates, and each icon in turn decides from
 * them what that pixel holds in its own cell. The first four icons test simple bounds directly;
 * the later ones join signed distances with min (union) and max with a negated distance (cut-out),
 * then turn the result into colour and coverage. It makes no OpenGL calls and keeps no state
 * between calls.
 */
#include "platform/gl/sprite_atlas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace td::gl {

namespace {

// Clamping comes before the conversion, so an alpha above 1, which the soft circle produces,
// saturates at 255 instead of wrapping. Rounding is to nearest: 0.5 gives 127.5 and so 128.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f));
}

// Signed distances in sprite space (x right, y down, both -1 … 1); negative inside.
float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
float Box(float x, float y, float cx, float cy, float hx, float hy, float round = 0.f) {
    // The half sizes shrink by `round` and the distance is reduced by it again, so rounding the
    // corners leaves the outer size alone: with hx 0.42 and round 0.05, a point 0.42 to the side
    // has qx 0.05 and distance 0.
    const float qx = std::fabs(x - cx) - hx + round, qy = std::fabs(y - cy) - hy + round;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - round;
}
// Inside the triangle a, b, c (any winding): the largest of the three edge distances.
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    auto edge = [&](float px, float py, float qx, float qy) {
        const float ex = qx - px, ey = qy - py, len = std::hypot(ex, ey);
        return ((x - px) * ey - (y - py) * ex) / len;
    };
    const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    const float s = area > 0.f ? -1.f : 1.f;
    return std::max({s * edge(ax, ay, bx, by), s * edge(bx, by, cx, cy), s * edge(cx, cy, ax, ay)});
}

// Sprite space is 2 units wide, so this is one pixel's width; dividing a distance by it gives
// pixels.
constexpr float kPixel = 2.f / kSpriteSize;

// An icon as a shape with a dark edge: fill colour inside, the edge colour near the boundary.
Color Shade(float d, Color fill, Color edge = Color::FromHex(0x141a24)) {
    // Coverage ramps over one pixel centred on the boundary: half a pixel inside gives 1, on the
    // boundary 0.5, half a pixel outside 0.
    const float cover = Clamp01(0.5f - d / kPixel);
    if (cover <= 0.f) return {0.f, 0.f, 0.f, 0.f};
    // The dark edge reaches 2.5 pixels inwards, so a part that is nowhere deeper than that shows
    // no fill at all.
    Color c = d > -2.5f * kPixel ? edge : fill;
    // Just the alpha is scaled; the colour is not premultiplied.
    c.a *= cover;
    return c;
}

}  // namespace

// Returns kSpriteSize * kSpriteCount by kSpriteSize pixels, top row first. The number given to
// `put` is the icon's cell in the strip, so changing it moves the icon for whoever looks it up.
// Cells 0 to 10 are written without a range check, so kSpriteCount must be at least 11.
std::vector<uint8_t> MakeSpriteAtlas() {
    const int w = kSpriteSize * kSpriteCount;
    // The zeros matter: the first four icons write only the pixels they cover, and the rest must
    // stay transparent.
    std::vector<uint8_t> px(static_cast<size_t>(w) * kSpriteSize * 4, 0);
    auto put = [&](int sprite, int x, int y, Color c) {
        size_t i = (static_cast<size_t>(y) * w + sprite * kSpriteSize + x) * 4;
        px[i] = Byte(c.r);
        px[i + 1] = Byte(c.g);
        px[i + 2] = Byte(c.b);
        px[i + 3] = Byte(c.a);
    };
    const Color white = Color::FromHex(0xffffff);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            float fx = (static_cast<float>(x) + 0.5f) / kSpriteSize * 2.f - 1.f;
            float fy = (static_cast<float>(y) + 0.5f) / kSpriteSize * 2.f - 1.f;
            float r = std::sqrt(fx * fx + fy * fy);
            // Coin: gold disc, darker rim, bright centre mark.
            if (r < 0.95f) {
                Color c = r > 0.78f ? Color::FromHex(0xc98a12) : Color::FromHex(0xffc61a);
                if (r < 0.78f && std::fabs(fx) < 0.16f && std::fabs(fy) < 0.5f) c = Color::FromHex(0xfff0a0);
                // Fades over the outer 0.05: opaque up to r = 0.90, gone at 0.95.
                c.a = Clamp01((0.95f - r) * 20.f);
                put(0, x, y, c);
            }
            // Video: rounded purple panel with a white play triangle.
            float ax = std::fabs(fx), ay = std::fabs(fy);
            float qx = std::max(ax - 0.7f, 0.f), qy = std::max(ay - 0.5f, 0.f);
            float rr = std::sqrt(qx * qx + qy * qy);
            if (rr < 0.22f) {
                Color c = Color::FromHex(0x8e44ec);
                // The half height falls from 0.35 at the left side to 0.02 at the tip.
                bool play = fx > -0.25f && fx < 0.35f && ay < (0.35f - fx) * 0.55f + 0.02f && fx < 0.35f;
                if (play) c = Color::FromHex(0xffffff);
                c.a = Clamp01((0.22f - rr) * 25.f);
                put(1, x, y, c);
            }
            // Arrow pointing right (+x), with a dark edge.
            float tip = 0.9f, back = -0.7f;
            // Half height of the arrow at this column: 0.75 at the back, 0.375 at fx = 0.1, 0 at
            // the tip.
            float half = (tip - fx) / (tip - back) * 0.75f;
            if (fx > back && fx < tip && ay < half) {
                bool edge = ay > half - 0.14f || fx < back + 0.14f;
                put(2, x, y, edge ? Color::FromHex(0x1a1a1a) : Color::FromHex(0xffffff));
            }
            // Soft circle for particles.
            if (r < 1.f) put(3, x, y, Color{1.f, 1.f, 1.f, Clamp01(1.f - r) * Clamp01(1.f - r) * 1.6f});

            // Key: a gold ring with a bit.
            {
                float ring =
                    std::max(Circle(fx, fy, -0.45f, 0.f, 0.38f), -Circle(fx, fy, -0.45f, 0.f, 0.16f));
                float shaft = Box(fx, fy, 0.25f, 0.f, 0.55f, 0.1f);
                float teeth =
                    std::min(Box(fx, fy, 0.55f, 0.2f, 0.07f, 0.14f), Box(fx, fy, 0.78f, 0.2f, 0.07f, 0.14f));
                put(4, x, y, Shade(std::min({ring, shaft, teeth}), Color::FromHex(0xffc61a)));
            }
            // Shield: a blue crest with a light band.
            {
                float top = Box(fx, fy, 0.f, -0.35f, 0.68f, 0.5f, 0.12f);
                float point = Triangle(fx, fy, -0.68f, 0.05f, 0.68f, 0.05f, 0.f, 0.92f);
                float d = std::min(top, point);
                Color fill = std::fabs(fx) < 0.14f ? Color::FromHex(0xbfe0ff) : Color::FromHex(0x3a86ff);
                put(5, x, y, Shade(d, fill));
            }
            // Machine gun: a grey gun with a long barrel and an orange muzzle flash.
            {
                float body = Box(fx, fy, -0.25f, -0.05f, 0.42f, 0.2f, 0.05f);
                float barrel = Box(fx, fy, 0.4f, -0.12f, 0.32f, 0.07f);
                float grip = Box(fx, fy, -0.38f, 0.3f, 0.12f, 0.26f, 0.04f);
                float mag = Box(fx, fy, 0.02f, 0.28f, 0.1f, 0.2f);
                float gun = std::min({body, barrel, grip, mag});
                float flash = Triangle(fx, fy, 0.72f, -0.12f, 0.98f, -0.34f, 0.98f, 0.1f);
                Color c = Shade(gun, Color::FromHex(0x8a93a3));
                if (c.a <= 0.f) c = Shade(flash, Color::FromHex(0xffa53a), Color::FromHex(0xffa53a));
                put(6, x, y, c);
            }
            // Chainsaw: an orange motor and a toothed grey bar.
            {
                float motor = Box(fx, fy, -0.5f, 0.f, 0.32f, 0.32f, 0.1f);
                float bar = Box(fx, fy, 0.3f, 0.f, 0.58f, 0.16f, 0.14f);
                // Adding 2 keeps fmod's argument positive, since fx starts near -1. Each 0.2
                // period is half tooth, half gap: fx = 0.05 leaves 0.05, a tooth; 0.15 leaves
                // 0.15, a gap. The 1 used for gaps lies far outside, so the min below ignores it.
                float teeth = std::fmod(fx + 2.f, 0.2f) < 0.1f && fx > -0.15f && fx < 0.86f
                                  ? Box(fx, fy, 0.35f, 0.f, 0.55f, 0.24f)
                                  : 1.f;
                float saw = std::min(bar, teeth);
                Color c = Shade(motor, Color::FromHex(0xf27a1d));
                // The bar is considered only where the motor covers nothing, so the motor lies in
                // front.
                if (c.a <= 0.f) c = Shade(saw, Color::FromHex(0xc8ced8));
                put(7, x, y, c);
            }
            // Settings: a white gear.
            {
                const float angle = std::atan2(fy, fx);
                // Eight whole waves per turn make eight teeth, and leave no seam where atan2 jumps
                // from pi to -pi.
                const float tooth = std::cos(angle * 8.f) > 0.2f ? 0.86f : 0.66f;
                float gear = std::max(r - tooth, -Circle(fx, fy, 0.f, 0.f, 0.26f));
                put(8, x, y, Shade(gear, white));
            }
            // Sound: a white speaker with two waves.
            {
                float box = Box(fx, fy, -0.55f, 0.f, 0.16f, 0.22f);
                float cone = Triangle(fx, fy, -0.45f, -0.2f, -0.05f, -0.62f, -0.05f, 0.62f);
                cone = std::min(cone, Box(fx, fy, -0.25f, 0.f, 0.2f, 0.22f));
                float wave = 1.f;
                for (float rad : {0.38f, 0.7f}) {
                    // The absolute value turns the circle into a band reaching 0.07 to either side
                    // of its radius.
                    float arc = std::fabs(Circle(fx, fy, -0.15f, 0.f, rad)) - 0.07f;
                    // Keeps only the part of the band in a wedge opening to the right from the
                    // circles' centre.
                    if (fx < 0.02f || std::fabs(fy) > (fx + 0.15f) * 1.1f) arc = 1.f;
                    wave = std::min(wave, arc);
                }
                put(9, x, y, Shade(std::min({box, cone, wave}), white));
            }
            // Music: a white double note.
            {
                // Scaling fx by 0.9 widens the heads into ovals and also shifts them: the left one
                // is centred at -0.42 / 0.9, about -0.47, where its right side meets the stem.
                float heads = std::min(Circle(fx * 0.9f, fy, -0.42f, 0.55f, 0.2f),
                                       Circle(fx * 0.9f, fy, 0.38f, 0.42f, 0.2f));
                float stems = std::min(Box(fx, fy, -0.28f, -0.05f, 0.06f, 0.6f),
                                       Box(fx, fy, 0.6f, -0.18f, 0.06f, 0.6f));
                float beam = Triangle(fx, fy, -0.34f, -0.66f, 0.66f, -0.8f, 0.66f, -0.55f);
                beam = std::min(beam, Triangle(fx, fy, -0.34f, -0.66f, 0.66f, -0.55f, -0.34f, -0.4f));
                put(10, x, y, Shade(std::min({heads, stems, beam}), white));
            }
        }
    return px;
}

}  // namespace td::gl
