/*
 * Appends primitives to one growing mesh and hands it over in Build. Each primitive notes where
 * its triangles start, adds its own vertices, joins them by index, and in most cases lets
 * OrientFaces correct the winding of just those triangles, so the index tables need not be wound
 * consistently. Round shapes place points at equal angles and close the seam with a modulo instead
 * of a repeated vertex. Cylinder, Sphere, Torus and Wheel also read the thread's low-detail flag,
 * which must therefore be set while they are called, not when Build runs.
 */
#include "content/models/mesh_builder.h"

#include <cmath>
#include <functional>
#include <map>

namespace td {

namespace {
// A full turn in radians. The loops stop one step short of it, since that angle would repeat the
// first point.
constexpr float kTau = 6.2831853f;

// Turns every triangle added since firstIndex so that its face normal points away from inside(t).
void OrientFaces(Mesh& m, size_t firstIndex, const std::function<Vector3(const Vector3&)>& inside) {
    for (size_t t = firstIndex; t + 2 < m.indices.size(); t += 3) {
        const Vector3& a = m.positions[m.indices[t]];
        const Vector3& b = m.positions[m.indices[t + 1]];
        const Vector3& c = m.positions[m.indices[t + 2]];
        Vector3 centroid = (a + b + c) / 3.f;
        // Swapping two indices reverses the normal. For a = (0,0,0), b = (1,0,0), c = (0,0,1) the
        // cross product is (0,-1,0); if outwards is up, the dot product is negative and the
        // triangle is turned. A triangle without area gives 0 and stays as it is.
        if (glm::dot(glm::cross(b - a, c - a), centroid - inside(centroid)) < 0.f)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}
}  // namespace

// The three arrays grow together, so one index addresses position, colour and uv alike. The index
// counts over the whole mesh, not within the primitive.
uint32_t MeshBuilder::Vertex(const Vector3& p, Color c, Vector2 uv) {
    mesh_.positions.push_back(p);
    mesh_.colors.push_back(c);
    mesh_.uv.push_back(uv);
    return static_cast<uint32_t>(mesh_.positions.size() - 1);
}

void MeshBuilder::Tri(uint32_t a, uint32_t b, uint32_t c) {
    mesh_.indices.push_back(a);
    mesh_.indices.push_back(b);
    mesh_.indices.push_back(c);
}

// One fixed reference point suits convex closed shapes, where any interior point lies behind every
// face. Tubes, rings and flat shapes pass OrientFaces a function instead.
void MeshBuilder::Orient(size_t firstIndex, const Vector3& inside) {
    OrientFaces(mesh_, firstIndex, [inside](const Vector3&) { return inside; });
}

MeshBuilder& MeshBuilder::Box(Vector3 center, Vector3 size, Color color, Vector3 euler) {
    return TaperedBox(center, size, 1.f, 1.f, 0.f, color, euler);
}

MeshBuilder& MeshBuilder::TaperedBox(Vector3 center, Vector3 size, float topScaleX, float topScaleZ,
                                     float topShiftZ, Color color, Vector3 euler) {
    Quaternion q = Euler(euler);
    // Must be read before the first Tri call, or Orient would miss faces of this box; earlier
    // primitives stay untouched.
    size_t first = mesh_.indices.size();
    uint32_t v[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 1 is +x, 2 is the top, 4 is +z. Corner 3 is thus +x,
        // top, -z, and the face {0, 1, 3, 2} is the -z side. The faces table depends on this
        // numbering.
        bool top = (i & 2) != 0;
        Vector3 local((i & 1 ? 0.5f : -0.5f) * size.x, (top ? 0.5f : -0.5f) * size.y,
                      (i & 4 ? 0.5f : -0.5f) * size.z);
        if (top) {
            // Taper and shift act before the rotation, so they follow the box's own axes.
            local.x *= topScaleX;
            local.z = local.z * topScaleZ + topShiftZ;
        }
        v[i] = Vertex(center + q * local, color, Vector2(local.x, local.z));
    }
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                             {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    for (auto& f : faces) {
        Tri(v[f[0]], v[f[1]], v[f[2]]);
        Tri(v[f[0]], v[f[2]], v[f[3]]);
    }
    // The middle of the slanted box at half height. With depth 1, no taper and a shift of 2, that
    // section spans z 0.5 to 1.5, so `center` itself would lie outside and some faces would be
    // turned inwards.
    Orient(first, center + q * Vector3(0.f, 0.f, topShiftZ * 0.5f));
    return *this;
}

MeshBuilder& MeshBuilder::Cylinder(Vector3 center, float radius, float height, int segments, Color color,
                                   Vector3 euler, float topRadius, bool caps) {
    // A negative topRadius, the default, means a straight cylinder; 0 is kept and gives a pointed
    // top.
    if (topRadius < 0.f) topRadius = radius;
    // Low detail only lowers the count: 12 becomes 6, while 5 stays 5. Fewer than 3 sides would
    // enclose nothing.
    segments = std::max(3, lowDetail_ ? std::min(segments, 6) : segments);
    Quaternion q = Euler(euler);
    size_t first = mesh_.indices.size();
    std::vector<uint32_t> bottom, top;
    for (int s = 0; s < segments; ++s) {
        float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        Vector3 dir(std::cos(a), 0.f, std::sin(a));
        float u = static_cast<float>(s) / static_cast<float>(segments);
        bottom.push_back(
            Vertex(center + q * (dir * radius + Vector3(0.f, -height * 0.5f, 0.f)), color, {u, 0.f}));
        top.push_back(
            Vertex(center + q * (dir * topRadius + Vector3(0.f, height * 0.5f, 0.f)), color, {u, 1.f}));
    }
    for (int s = 0; s < segments; ++s) {
        int n = (s + 1) % segments;
        Tri(bottom[s], top[s], top[n]);
        Tri(bottom[s], top[n], bottom[n]);
    }
    if (caps) {
        // Each cap is a fan from ring vertex 0, segments - 2 triangles, reusing the side's
        // vertices. A pointed top has all its ring vertices in one place, so its cap would have no
        // area and is left out.
        for (int s = 1; s + 1 < segments; ++s) {
            Tri(bottom[0], bottom[s], bottom[s + 1]);
            if (topRadius > 0.f) Tri(top[0], top[s + 1], top[s]);
        }
    }
    if (caps) {
        Orient(first, center);
    } else {
        // An open tube faces outwards from its axis.
        Vector3 axis = q * vec3::up;
        // Projects the centroid onto the axis, leaving only the sideways part as the outward
        // direction. With the axis upwards, center + (3,2,0) is compared with center + (0,2,0),
        // which gives (3,0,0).
        OrientFaces(mesh_, first,
                    [center, axis](const Vector3& p) { return center + axis * glm::dot(p - center, axis); });
    }
    return *this;
}

MeshBuilder& MeshBuilder::Cone(Vector3 center, float radius, float height, int segments, Color color,
                               Vector3 euler) {
    // The low-detail flag is not consulted here, so a cone keeps its segments.
    segments = std::max(3, segments);
    Quaternion q = Euler(euler);
    size_t first = mesh_.indices.size();
    uint32_t tip = Vertex(center + q * Vector3(0.f, height * 0.5f, 0.f), color, {0.5f, 1.f});
    std::vector<uint32_t> ring;
    for (int s = 0; s < segments; ++s) {
        float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        ring.push_back(
            Vertex(center + q * Vector3(std::cos(a) * radius, -height * 0.5f, std::sin(a) * radius), color,
                   {static_cast<float>(s) / static_cast<float>(segments), 0.f}));
    }
    for (int s = 0; s < segments; ++s)
        Tri(ring[s], tip, ring[(s + 1) % segments]);
    for (int s = 1; s + 1 < segments; ++s)
        Tri(ring[0], ring[s], ring[s + 1]);
    // A quarter of the height above the base, well inside the solid whatever its radius.
    Orient(first, center + q * Vector3(0.f, -height * 0.25f, 0.f));
    return *this;
}

MeshBuilder& MeshBuilder::Sphere(Vector3 center, float radius, int subdivisions, Color color, Vector3 scale) {
    // The golden ratio: the corners of three such rectangles at right angles are the 12 vertices
    // of a regular icosahedron.
    const float t = (1.f + std::sqrt(5.f)) / 2.f;
    std::vector<Vector3> verts = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<glm::uvec3> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (Vector3& v : verts)
        v = glm::normalize(v);
    // May reach -1 for a plain icosahedron, in which case the loop below simply does not run.
    if (lowDetail_) --subdivisions;
    // Each level makes four faces out of one: 20, 80, then at most 320.
    for (int level = 0; level < std::min(subdivisions, 2); ++level) {
        std::vector<glm::uvec3> next;
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto middle = [&](uint32_t a, uint32_t b) {
            // Two faces share each edge but walk it in opposite directions. Ordering the pair
            // gives both the same key, so the midpoint is created once: one level adds 30 vertices
            // to the 12, not 60.
            auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            // The midpoint of an edge lies below the sphere's surface; normalizing lifts it onto
            // the unit sphere.
            verts.push_back(glm::normalize(verts[a] + verts[b]));
            auto id = static_cast<uint32_t>(verts.size() - 1);
            mid[key] = id;
            return id;
        };
        for (auto f : faces) {
            uint32_t a = middle(f.x, f.y), b = middle(f.y, f.z), c = middle(f.z, f.x);
            next.push_back({f.x, a, c});
            next.push_back({f.y, b, a});
            next.push_back({f.z, c, b});
            next.push_back({a, b, c});
        }
        faces = std::move(next);
    }
    size_t first = mesh_.indices.size();
    // The faces count from 0 within `verts`; base moves them behind the vertices already in the
    // mesh, so it must be read before the Vertex calls.
    auto base = static_cast<uint32_t>(mesh_.positions.size());
    for (const Vector3& v : verts)
        Vertex(center + v * radius * scale, color, Vector2(0.5f + v.x * 0.5f, 0.5f + v.y * 0.5f));
    for (auto f : faces)
        Tri(base + f.x, base + f.y, base + f.z);
    Orient(first, center);
    return *this;
}

MeshBuilder& MeshBuilder::Torus(Vector3 center, float radius, float tube, int segments, int sides,
                                Color color, Vector3 euler) {
    Quaternion q = Euler(euler);
    size_t first = mesh_.indices.size();
    auto base = static_cast<uint32_t>(mesh_.positions.size());
    // Low detail: half the segments; a ring of few (a chain link) becomes a square frame whose sides
    // run where the ring did, corners on the diagonals.
    const bool square = lowDetail_ && segments > 4 && segments <= 8;
    // 8 segments become a square, 12 become 6, 9 become 5, and 4 or fewer stay unchanged.
    if (lowDetail_) segments = square ? 4 : std::max(segments / 2, segments > 4 ? 5 : segments);
    // A square's corners lie sqrt(2) times as far out as the middles of its sides. For radius 1
    // the eighth turn and the stretch put the corners of the centre line at (±1, 0, ±1), so its
    // sides pass at distance 1.
    const float turn = square ? kTau / 8.f : 0.f, stretch = square ? std::sqrt(2.f) : 1.f;
    for (int s = 0; s < segments; ++s) {
        float a = kTau * static_cast<float>(s) / static_cast<float>(segments) + turn;
        Vector3 dir(std::cos(a), 0.f, std::sin(a));
        for (int k = 0; k < sides; ++k) {
            float b = kTau * static_cast<float>(k) / static_cast<float>(sides);
            Vector3 p =
                dir * ((radius + std::cos(b) * tube) * stretch) + Vector3(0.f, std::sin(b) * tube, 0.f);
            Vertex(center + q * p, color, {static_cast<float>(s) / segments, static_cast<float>(k) / sides});
        }
    }
    for (int s = 0; s < segments; ++s)
        for (int k = 0; k < sides; ++k) {
            // Vertices are stored segment by segment, `sides` to each, and both directions wrap.
            // With 6 segments and 4 sides, the last quad (s = 5, k = 3) joins base + 23, 3, 0 and
            // 20.
            uint32_t a = base + s * sides + k, b = base + ((s + 1) % segments) * sides + k;
            uint32_t c = base + ((s + 1) % segments) * sides + (k + 1) % sides,
                     d = base + s * sides + (k + 1) % sides;
            Tri(a, b, c);
            Tri(a, c, d);
        }
    Quaternion inv = glm::inverse(q);
    // Outwards means away from the tube's centre line, not from the ring's centre, towards which
    // the inner faces must point. The rotation is undone so that dropping y and scaling to the
    // radius finds the nearest point on the centre circle.
    OrientFaces(mesh_, first, [=](const Vector3& p) {
        Vector3 local = inv * (p - center);
        Vector3 flat = Normalized(Vector3(local.x, 0.f, local.z));
        return center + q * (flat * radius);
    });
    return *this;
}

MeshBuilder& MeshBuilder::Wheel(Vector3 center, float radius, float width, Color tyre, Color hub) {
    // The quarter turn about z lays the cylinder's +Y axis along x.
    Cylinder(center, radius, width, 8, tyre, Vector3(0.f, 0.f, 90.f));
    // The hub is 8% wider, so it stands out by 4% of the width at either end; with equal widths
    // its caps would lie in the same plane as the tyre's.
    if (!lowDetail_) Cylinder(center, radius * 0.45f, width * 1.08f, 5, hub, Vector3(0.f, 0.f, 90.f));
    return *this;
}

MeshBuilder& MeshBuilder::DoubleQuad(Vector3 center, Vector2 size, Color color, Vector3 euler) {
    Quaternion q = Euler(euler);
    // Each side has its own four vertices, so the two can face opposite ways, and the small z
    // offset keeps them out of one plane. The windings are written out by hand: side 0 faces -z,
    // side 1 faces +z.
    for (int side = 0; side < 2; ++side) {
        uint32_t v[4];
        for (int i = 0; i < 4; ++i) {
            float u = (i == 1 || i == 2) ? 1.f : 0.f, w = (i >= 2) ? 1.f : 0.f;
            Vector3 local((u - 0.5f) * size.x, (w - 0.5f) * size.y, side == 0 ? -0.002f : 0.002f);
            // v is flipped so that the upper edge has v = 0.
            v[i] = Vertex(center + q * local, color, {u, 1.f - w});
        }
        if (side == 0) {
            Tri(v[0], v[2], v[1]);
            Tri(v[0], v[3], v[2]);
        } else {
            Tri(v[0], v[1], v[2]);
            Tri(v[0], v[2], v[3]);
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::Disc(Vector3 center, float radius, int segments, Color color, float innerRadius) {
    segments = std::max(3, segments);
    size_t first = mesh_.indices.size();
    std::vector<uint32_t> outer, inner;
    uint32_t mid = 0;
    // A full disc fans out from this one vertex; with a hole, `mid` stays unused and the inner
    // ring takes its place.
    if (innerRadius <= 0.f) mid = Vertex(center, color, {0.f, 0.f});
    for (int s = 0; s < segments; ++s) {
        float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
        Vector3 dir(std::cos(a), 0.f, std::sin(a));
        // The uv is the offset from the centre in mesh units, not a 0 to 1 range, so a pattern
        // keeps its scale as the radius grows.
        outer.push_back(Vertex(center + dir * radius, color, {dir.x * radius, dir.z * radius}));
        if (innerRadius > 0.f)
            inner.push_back(
                Vertex(center + dir * innerRadius, color, {dir.x * innerRadius, dir.z * innerRadius}));
    }
    for (int s = 0; s < segments; ++s) {
        int n = (s + 1) % segments;
        // cross((n - s), (mid - s)) points up for these windings.
        if (innerRadius > 0.f) {
            Tri(inner[s], inner[n], outer[n]);
            Tri(inner[s], outer[n], outer[s]);
        } else {
            Tri(mid, outer[n], outer[s]);
        }
    }
    // A reference point one unit below each centroid makes the outward direction plain up,
    // wherever the disc lies.
    OrientFaces(mesh_, first, [](const Vector3& p) { return p - vec3::up; });
    return *this;
}

MeshBuilder& MeshBuilder::PaintedRing(Vector3 center, float innerRadius, float outerRadius, int segments,
                                      int rings, const std::function<Color(const Vector3&)>& colorAt) {
    segments = std::max(3, segments);
    rings = std::max(1, rings);
    innerRadius = std::max(0.f, innerRadius);
    const size_t first = mesh_.indices.size();
    // Ring 0 is the inner edge (one centre vertex for a disc), ring `rings` the outer edge.
    std::vector<std::vector<uint32_t>> ids(static_cast<size_t>(rings) + 1);
    for (int r = 0; r <= rings; ++r) {
        // Evenly spaced from edge to edge: radii 2 to 10 with 4 rings give 2, 4, 6, 8 and 10.
        const float radius = innerRadius + (outerRadius - innerRadius) * static_cast<float>(r) / rings;
        if (radius <= 0.f) {
            ids[static_cast<size_t>(r)].push_back(Vertex(center, colorAt(center)));
            continue;
        }
        for (int s = 0; s < segments; ++s) {
            const float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 p = center + Vector3(std::cos(a), 0.f, std::sin(a)) * radius;
            // Unlike Disc, the uv is the position itself, including the centre's offset.
            ids[static_cast<size_t>(r)].push_back(Vertex(p, colorAt(p), {p.x, p.z}));
        }
    }
    for (size_t r = 0; r + 1 < ids.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            const int n = (s + 1) % segments;
            const auto& in = ids[r];
            const auto& out = ids[r + 1];
            // A single vertex marks the centre of a disc, where a quad would collapse, so each
            // segment gets one triangle. A disc of 24 segments and 3 rings has 24 + 2 * 48 = 120
            // triangles.
            if (in.size() == 1) {
                Tri(in[0], out[n], out[s]);
            } else {
                Tri(in[s], in[n], out[n]);
                Tri(in[s], out[n], out[s]);
            }
        }
    OrientFaces(mesh_, first, [](const Vector3& p) { return p - vec3::up; });
    return *this;
}

MeshPtr MeshBuilder::Build(const std::string& name) {
    auto m = std::make_shared<Mesh>(std::move(mesh_));
    m->name = name;
    // Runs once all windings are settled, because turning a triangle reverses its normal.
    m->RecalculateNormals();
    m->RecalculateBounds();
    // A moved-from mesh has unspecified contents. Starting afresh lets the builder be used again,
    // with indices counting from 0.
    mesh_ = Mesh{};
    return m;
}

}  // namespace td
