#include "platform/gl/shadow_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace td::gl {

namespace {

// Room above the arena's highest static caster for what moves over it (falling drops, a car in a jump).
constexpr float kHeadroom = 25.f;

// Corner i (0 to 7) of a box.
Vector3 Corner(const Bounds& b, int i) {
    return b.center + b.extents * Vector3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
}

Vector3 UpFor(Vector3 lightDir) {
    return std::fabs(lightDir.y) > 0.99f ? Vector3(0.f, 0.f, 1.f) : vec3::up;
}

}  // namespace

ShadowMap::~ShadowMap() {
    for (Target* t : {&cache_, &live_}) {
        if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
        if (t->texture) glDeleteTextures(1, &t->texture);
    }
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
}

void ShadowMap::Init(GLuint depthProgram) {
    program_ = depthProgram;
    modelLoc_ = glGetUniformLocation(program_, "uModel");
    lightLoc_ = glGetUniformLocation(program_, "uLightViewProj");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindVertexArray(0);
}

void ShadowMap::Warm() {
    if (!program_) return;
    Target warm;
    Ensure(warm, 8, 8, false);
    Begin(warm, glm::mat4(1.f), true);
    const glm::mat4 identity(1.f);
    glUniformMatrix4fv(modelLoc_, 1, GL_FALSE, glm::value_ptr(identity));
    const glm::vec3 triangle[3] = {{-0.5f, -0.5f, 0.f}, {0.5f, -0.5f, 0.f}, {0.f, 0.5f, 0.f}};
    const uint32_t indices[3] = {0, 1, 2};
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &warm.fbo);
    glDeleteTextures(1, &warm.texture);
}

void ShadowMap::Ensure(Target& t, int width, int height, bool sampled) {
    if (t.fbo && t.width == width && t.height == height) return;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.texture);
    }
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // Beyond the map the border's far depth leaves every surface lit, so the shader needs no range test.
    const float border[4] = {1.f, 1.f, 1.f, 1.f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    if (sampled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    t.width = width;
    t.height = height;
    t.soft = false;
    t.filterSet = true;
}

void ShadowMap::SetFilter(Target& t, bool soft) {
    if (t.filterSet && t.soft == soft) return;
    // Linear filtering of the comparison is a 2 x 2 lookup per pixel; nearest is one.
    const GLint filter = soft ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    t.soft = soft;
    t.filterSet = true;
}

void ShadowMap::Begin(Target& t, const glm::mat4& lightViewProj, bool clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.width, t.height);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    glUseProgram(program_);
    glUniformMatrix4fv(lightLoc_, 1, GL_FALSE, glm::value_ptr(lightViewProj));
}

void ShadowMap::Draw(const std::vector<const ShadowCaster*>& list, Frame& out) {
    if (list.empty()) return;
    // One draw of everything, moved to world space here: on a software rasteriser each draw call costs
    // tens of microseconds, far more than transforming the few thousand vertices of what casts.
    positions_.clear();
    indices_.clear();
    for (const ShadowCaster* c : list) {
        const auto base = static_cast<uint32_t>(positions_.size());
        for (const Vector3& p : c->mesh->positions)
            positions_.emplace_back(c->model * glm::vec4(p, 1.f));
        for (uint32_t i : c->mesh->indices)
            indices_.push_back(base + i);
    }
    const glm::mat4 identity(1.f);
    glUniformMatrix4fv(modelLoc_, 1, GL_FALSE, glm::value_ptr(identity));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions_.size() * sizeof(glm::vec3)),
                 positions_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)),
                 indices_.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    out.drawCalls++;
    out.triangles += static_cast<long>(indices_.size() / 3);
}

void ShadowMap::BuildCache(const std::vector<ShadowCaster>& casters, Vector3 lightDir, int size,
                           const ShadowArea* area, Frame& out) {
    Bounds all;
    bool first = true;
    for (const ShadowCaster& c : casters) {
        if (!c.isStatic) continue;
        if (first) {
            all = c.bounds;
            first = false;
        } else {
            all.Encapsulate(c.bounds);
        }
    }
    // The eye stands far off: near and far are fitted to what is there below, so distance costs no depth
    // precision.
    const glm::mat4 view = glm::lookAt(all.center - lightDir * 1000.f, all.center, UpFor(lightDir));
    // The box the sun sees around the play area's disc, or around the static casters' own vertices:
    // a round arena seen at a slant is an ellipse, far tighter than the box around its bounds.
    const float inf = std::numeric_limits<float>::max();
    glm::vec3 lo(inf), hi(-inf);
    auto take = [&](const glm::vec3& v) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    };
    if (area) {
        constexpr int kSides = 48;
        const Vector3 centre = area->transform()->position();
        // The polygon's sides touch the circle, so its corners lie a little outside it.
        const float r = area->radius / std::cos(std::numbers::pi_v<float> / kSides);
        for (int i = 0; i < kSides; ++i) {
            const float a = 2.f * std::numbers::pi_v<float> * static_cast<float>(i) / kSides;
            const Vector3 rim = centre + Vector3(std::cos(a) * r, 0.f, std::sin(a) * r);
            take(glm::vec3(view * glm::vec4(rim, 1.f)));
            take(glm::vec3(view * glm::vec4(rim + Vector3(0.f, area->height, 0.f), 1.f)));
        }
    } else {
        for (const ShadowCaster& c : casters) {
            if (!c.isStatic || !c.mesh) continue;
            const glm::mat4 toLight = view * c.model;
            for (const Vector3& p : c.mesh->positions)
                take(glm::vec3(toLight * glm::vec4(p, 1.f)));
        }
    }
    if (lo.x > hi.x) lo = hi = glm::vec3(0.f, 0.f, -1000.f);
    // Statics taller than the area (trees at its edge) still cast, and things above it are not cut off.
    for (const ShadowCaster& c : casters)
        if (c.isStatic)
            for (int i = 0; i < 8; ++i) {
                const float z = (view * glm::vec4(Corner(c.bounds, i), 1.f)).z;
                lo.z = std::min(lo.z, z);
                hi.z = std::max(hi.z, z);
            }
    const float nearPlane = std::max(0.05f, -hi.z - kHeadroom);
    const float farPlane = -lo.z + 2.f;
    cacheLightViewProj_ = glm::ortho(lo.x, hi.x, lo.y, hi.y, nearPlane, farPlane) * view;
    // Square texels, `size` along the longer side.
    const float ex = hi.x - lo.x, ey = hi.y - lo.y;
    const float longer = std::max(ex, ey);
    const int w = std::max(16, static_cast<int>(std::lround(static_cast<float>(size) * ex / longer)));
    const int h = std::max(16, static_cast<int>(std::lround(static_cast<float>(size) * ey / longer)));
    Ensure(cache_, w, h, false);
    Ensure(live_, w, h, true);

    Begin(cache_, cacheLightViewProj_, true);
    std::vector<const ShadowCaster*> statics;
    for (const ShadowCaster& c : casters)
        if (c.isStatic) statics.push_back(&c);
    Draw(statics, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, cache_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live_.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    tilesX_ = (w + kTile - 1) / kTile;
    tilesY_ = (h + kTile - 1) / kTile;
    dirty_.assign(static_cast<size_t>(tilesX_) * tilesY_, 0);
    Log::Debug(Str("Shadow cache: ", w, "x", h, " texels over ", ex, " x ", ey, " units"));
    cacheLight_ = lightDir;
    cacheSize_ = size;
    cached_ = true;
    ++cacheBuilds_;
}

bool ShadowMap::MarkTiles(const Bounds& b) {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 p = cacheLightViewProj_ * glm::vec4(Corner(b, i), 1.f);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    auto tile = [](float ndc, int texels, int tiles, float pad) {
        const float texel = (ndc * 0.5f + 0.5f) * static_cast<float>(texels) + pad;
        return std::clamp(static_cast<int>(std::floor(texel)) / kTile, 0, tiles - 1);
    };
    if (x1 < -1.f || x0 > 1.f || y1 < -1.f || y0 > 1.f) return false;
    const int tx0 = tile(x0, live_.width, tilesX_, -1.f), tx1 = tile(x1, live_.width, tilesX_, 1.f);
    const int ty0 = tile(y0, live_.height, tilesY_, -1.f), ty1 = tile(y1, live_.height, tilesY_, 1.f);
    for (int y = ty0; y <= ty1; ++y)
        for (int x = tx0; x <= tx1; ++x)
            dirty_[static_cast<size_t>(y) * tilesX_ + x] = 1;
    return true;
}

void ShadowMap::RestoreTiles() {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, cache_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live_.fbo);
    // One copy per run of covered tiles along a row.
    for (int y = 0; y < tilesY_; ++y)
        for (int x = 0; x < tilesX_;) {
            if (!dirty_[static_cast<size_t>(y) * tilesX_ + x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < tilesX_ && dirty_[static_cast<size_t>(y) * tilesX_ + end])
                dirty_[static_cast<size_t>(y) * tilesX_ + end++] = 0;
            const int x0 = x * kTile, y0 = y * kTile;
            const int x1 = std::min(end * kTile, live_.width), y1 = std::min((y + 1) * kTile, live_.height);
            glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            x = end;
        }
}

ShadowMap::Frame ShadowMap::Render(const std::vector<ShadowCaster>& casters, Vector3 lightDir, int size,
                                   bool soft, const std::function<const ShadowArea*()>& area, Vector3 focus,
                                   float followHalf) {
    Frame out;
    std::vector<Key> keys;
    for (const ShadowCaster& c : casters)
        if (c.isStatic) keys.push_back({c.slot, c.generation, c.mesh, c.meshVersion, c.model});

    if (keys.empty()) {
        cached_ = false;
        keys_.clear();
        // Around the point the camera looks at, snapped to whole texels so shadows do not crawl while
        // the camera moves.
        const glm::mat4 view = glm::lookAt(focus - lightDir * 60.f, focus, UpFor(lightDir));
        const float texel = followHalf * 2.f / static_cast<float>(size);
        const glm::vec4 f = view * glm::vec4(focus, 1.f);
        const glm::vec2 snapped = glm::floor(glm::vec2(f) / texel) * texel - glm::vec2(f);
        out.lightViewProj = glm::ortho(-followHalf + snapped.x, followHalf + snapped.x,
                                       -followHalf + snapped.y, followHalf + snapped.y, 1.f, 160.f) *
                            view;
        Ensure(live_, size, size, true);
        SetFilter(live_, soft);
        Begin(live_, out.lightViewProj, true);
        std::vector<const ShadowCaster*> all;
        for (const ShadowCaster& c : casters)
            all.push_back(&c);
        Draw(all, out);
    } else {
        if (!cached_ || keys != keys_ || lightDir != cacheLight_ || size != cacheSize_) {
            BuildCache(casters, lightDir, size, area ? area() : nullptr, out);
            keys_ = std::move(keys);
        } else {
            RestoreTiles();
        }
        out.lightViewProj = cacheLightViewProj_;
        SetFilter(live_, soft);
        Begin(live_, out.lightViewProj, false);
        std::vector<const ShadowCaster*> movers;
        for (const ShadowCaster& c : casters)
            if (!c.isStatic && MarkTiles(c.bounds)) movers.push_back(&c);
        // What moves is closed (cars, balls, links, crates), so its faces turned to the sun give the same
        // depths as all of them, for half the triangles. The sun's view is not mirrored like the
        // camera's: seen from it, front faces wind counter-clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        Draw(movers, out);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CW);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    out.texture = live_.texture;
    return out;
}

}  // namespace td::gl
