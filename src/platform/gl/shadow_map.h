#pragma once
// The sun's shadow map. What never moves (the arena: ground, obstacles, scenery, props) is drawn once
// into a cached map fixed over it and fitted tightly to it as the sun sees it; the map the lit shader
// samples is that cache with what moves (cars, balls, chains, drops) drawn over it each frame. Only the
// tiles the movers covered the frame before are copied back from the cache first, so a frame pays for
// its movers, not for the arena. The cache is drawn again when a static caster appears, goes, moves or
// changes its mesh, and when the light turns or the map's size changes. A scene with nothing static
// gets a map around the camera's focus, drawn whole every frame.
#include <cstdint>
#include <functional>
#include <vector>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>

#include "platform/render.h"

namespace td::gl {

struct ShadowCaster {
    uint32_t slot = 0, generation = 0;  // the renderer's identity
    bool isStatic = false;
    glm::mat4 model{1.f};
    Bounds bounds;
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
};

class ShadowMap {
  public:
    struct Frame {
        glm::mat4 lightViewProj{1.f};
        GLuint texture = 0;
        int drawCalls = 0;
        long triangles = 0;
    };
    ShadowMap() = default;
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;
    ~ShadowMap();

    // `depthProgram` draws positions only, with the uniforms uModel and uLightViewProj.
    void Init(GLuint depthProgram);
    // One throw-away triangle into a tiny map, drawn as the maps are: the software driver builds the
    // programs it needs for that (the compiler's first start included) now instead of in the first frame.
    // The state it sets is put back to OpenGL's defaults.
    void Warm();
    // Makes this frame's map. `size` is the texels along the map's longer side; `soft` filters the
    // comparison over 2 x 2 texels. `area` answers the scene's play area (or null) when the cache is
    // fitted. Without static casters the map covers `followHalf` units around `focus`.
    Frame Render(const std::vector<ShadowCaster>& casters, Vector3 lightDir, int size, bool soft,
                 const std::function<const ShadowArea*()>& area, Vector3 focus, float followHalf);
    // Times the cache was drawn since the program started (tests follow the cache with it).
    static long CacheBuilds() { return cacheBuilds_; }

  private:
    struct Target {
        GLuint fbo = 0, texture = 0;
        int width = 0, height = 0;
        bool soft = false;
        bool filterSet = false;
    };
    struct Key {
        uint32_t slot, generation;
        const Mesh* mesh;
        uint64_t meshVersion;
        glm::mat4 model;
        bool operator==(const Key&) const = default;
    };
    void Ensure(Target& t, int width, int height, bool sampled);
    void SetFilter(Target& t, bool soft);
    void Begin(Target& t, const glm::mat4& lightViewProj, bool clear);
    void Draw(const std::vector<const ShadowCaster*>& list, Frame& out);
    // Fits the cache's light box to the static casters' vertices and draws them into it.
    void BuildCache(const std::vector<ShadowCaster>& casters, Vector3 lightDir, int size,
                    const ShadowArea* area, Frame& out);
    // Marks the tiles under a mover's bounds as covered, for the next frame's restore; false when the
    // mover is outside the map.
    bool MarkTiles(const Bounds& b);
    void RestoreTiles();

    GLuint program_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<glm::vec3> positions_;
    std::vector<uint32_t> indices_;
    GLint modelLoc_ = -1, lightLoc_ = -1;
    Target cache_, live_;
    std::vector<Key> keys_;
    Vector3 cacheLight_{0.f};
    int cacheSize_ = 0;
    bool cached_ = false;
    glm::mat4 cacheLightViewProj_{1.f};
    // Tiles of the live map that hold movers and need the cache copied back.
    static constexpr int kTile = 32;
    int tilesX_ = 0, tilesY_ = 0;
    std::vector<uint8_t> dirty_;
    static inline long cacheBuilds_ = 0;
};

}  // namespace td::gl
