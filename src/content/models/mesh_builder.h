#pragma once
// Builds low-poly indexed meshes from primitives. Vertices are shared inside a primitive (the renderer
// shades flat per face), so a box costs 8 vertices and 12 triangles.
#include <functional>

#include "platform/render.h"

namespace td {

class MeshBuilder {
  public:
    MeshBuilder() = default;

    // While one is alive, builders make the low-detail version of round shapes (what a model shows when
    // small on screen): cylinders of at most 6 sides, wheels without hubs, spheres one subdivision
    // less, rings of half the segments (thin ones square). Boxes stay as they are, so the silhouette
    // keeps its size.
    class LowDetail {
      public:
        LowDetail() : was_(lowDetail_) { lowDetail_ = true; }
        ~LowDetail() { lowDetail_ = was_; }
        LowDetail(const LowDetail&) = delete;
        LowDetail& operator=(const LowDetail&) = delete;

      private:
        bool was_;
    };
    static bool lowDetail() { return lowDetail_; }

    // Every primitive is placed by a local transform: centre, rotation (Euler degrees) and size.
    MeshBuilder& Box(Vector3 center, Vector3 size, Color color, Vector3 euler = Vector3(0.f));
    // A box whose top face is narrowed (taper < 1) along x and shifted along z: wedges, cabins.
    MeshBuilder& TaperedBox(Vector3 center, Vector3 size, float topScaleX, float topScaleZ, float topShiftZ,
                            Color color, Vector3 euler = Vector3(0.f));
    // Axis along local +Y before the rotation.
    MeshBuilder& Cylinder(Vector3 center, float radius, float height, int segments, Color color,
                          Vector3 euler = Vector3(0.f), float topRadius = -1.f, bool caps = true);
    MeshBuilder& Cone(Vector3 center, float radius, float height, int segments, Color color,
                      Vector3 euler = Vector3(0.f));
    // Icosphere with 0 (20 faces) or 1 (80 faces) subdivision, stretched by `scale`.
    MeshBuilder& Sphere(Vector3 center, float radius, int subdivisions, Color color,
                        Vector3 scale = Vector3(1.f));
    // Ring around local +Y.
    MeshBuilder& Torus(Vector3 center, float radius, float tube, int segments, int sides, Color color,
                       Vector3 euler = Vector3(0.f));
    // A wheel lying on its side (axis along x).
    MeshBuilder& Wheel(Vector3 center, float radius, float width, Color tyre, Color hub);
    // A flat quad in the x-y plane facing -z (and +z: both sides), with uv over [0, 1].
    MeshBuilder& DoubleQuad(Vector3 center, Vector2 size, Color color, Vector3 euler = Vector3(0.f));
    // A flat disc in the x-z plane facing up, optionally with a hole (annulus).
    MeshBuilder& Disc(Vector3 center, float radius, int segments, Color color, float innerRadius = 0.f);
    // A flat ring (a disc when innerRadius is 0) facing up, split into `rings` rings of `segments`
    // quads, each vertex painted by `colorAt` from its position (colour that varies over a surface).
    MeshBuilder& PaintedRing(Vector3 center, float innerRadius, float outerRadius, int segments, int rings,
                             const std::function<Color(const Vector3&)>& colorAt);

    MeshPtr Build(const std::string& name);
    size_t triangles() const { return mesh_.indices.size() / 3; }

  private:
    uint32_t Vertex(const Vector3& p, Color c, Vector2 uv = Vector2(0.f));
    void Tri(uint32_t a, uint32_t b, uint32_t c);
    // Flips triangles added since `first` when the primitive's transform mirrors or inverts them,
    // so every face winds outwards.
    void Orient(size_t firstIndex, const Vector3& inside);
    Mesh mesh_;
    static inline thread_local bool lowDetail_ = false;
};

}  // namespace td
