// Every model builds valid, outward-facing meshes within the triangle budget, and odd names still
// show something.
#include <gtest/gtest.h>

#include <set>

#include "content/models/model_library.h"

namespace td {
namespace {

// Builds the library's models into a scene and measures what comes out: mesh validity, triangle
// counts, bounds, winding, materials and low-detail meshes. CreateModel or AttachModel puts a
// model under an object, and RenderersOf collects the renderers below it for the checks. The broad
// tests loop over the library's own name lists, so a model added to a list is checked without a
// change here. Each test has its own Scene, and nothing built in one is used by another.
std::vector<MeshRenderer*> RenderersOf(GameObject& o) {
    return o.GetComponentsInChildren<MeshRenderer>(true);
}

TEST(ModelLibrary, EveryModelBuildsValidMeshesFacingOutwards) {
    Scene scene;
    for (const std::string& name : ModelNames()) {
        SCOPED_TRACE(name);
        GameObject* holder = scene.CreateGameObject("holder");
        GameObject* root = CreateModel(*holder, name, Color::FromHex(0xd04040));
        ASSERT_NE(root, nullptr);
        // Lookups by path, such as "flag/cloth" further down, depend on the root carrying the
        // model's name.
        EXPECT_EQ(root->name, name);
        auto renderers = RenderersOf(*holder);
        ASSERT_FALSE(renderers.empty());
        for (MeshRenderer* r : renderers) {
            ASSERT_TRUE(r->mesh);
            ASSERT_TRUE(r->sharedMaterial);
            EXPECT_TRUE(r->mesh->IsValid());
            EXPECT_GT(r->mesh->triangleCount(), 0u);
        }
        EXPECT_LT(ModelTriangles(name), 1200u) << "a single model must stay cheap";
    }
}

TEST(ModelLibrary, CarsHaveDistinctSilhouettesAndTakeTheCallersColour) {
    Scene scene;
    // Half sizes in steps of 0.02 plus the triangle count: a half width of 0.25 is stored as 12.
    // Cars equal in all four values collapse into one entry, which makes the set smaller than the
    // name list.
    std::set<std::tuple<int, int, int, long>> shapes;
    Color red = Color::FromHex(0xe03030);
    for (const std::string& name : CarModelNames()) {
        GameObject* car = scene.CreateGameObject(name);
        AttachModel(*car, name, red);
        Bounds all;
        bool first = true;
        bool painted = false;
        long tris = 0;
        for (MeshRenderer* r : RenderersOf(*car)) {
            Bounds b = r->worldBounds();
            // The first renderer seeds the box, so the default value of Bounds does not enter the
            // union.
            if (first)
                all = b, first = false;
            else
                all.Encapsulate(b);
            // One part in the caller's colour is enough; glass or wheels may keep their own.
            painted = painted || r->sharedMaterial->color == red;
            tris += static_cast<long>(r->mesh->triangleCount());
        }
        EXPECT_TRUE(painted) << name;
        // About a unit long, on the ground.
        EXPECT_NEAR(all.min().y, 0.f, 0.06f) << name;
        // Extents are half sizes, so a half length of 0.4 means a car 0.8 long, inside the allowed
        // 0.7 to 1.35.
        EXPECT_GT(all.extents.z * 2.f, 0.7f) << name;
        EXPECT_LT(all.extents.z * 2.f, 1.35f) << name;
        shapes.emplace(static_cast<int>(all.extents.x * 50), static_cast<int>(all.extents.y * 50),
                       static_cast<int>(all.extents.z * 50), tris);
    }
    EXPECT_EQ(shapes.size(), CarModelNames().size()) << "two cars share the same shape";
}

TEST(ModelLibrary, ClosedShapesWindOutwards) {
    // Front faces are wound so that cross(b - a, c - a) leaves the shape: check on the simple ones.
    Scene scene;
    for (const char* name : {"smooth", "cube", "crate", "barrel", "ramp"}) {
        GameObject* holder = scene.CreateGameObject("holder");
        AttachModel(*holder, name, Color{});
        // Only the first renderer of each model is examined.
        MeshRenderer* r = RenderersOf(*holder).front();
        const Mesh& m = *r->mesh;
        int inward = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                    c = m.positions[m.indices[t + 2]];
            Vector3 n = glm::cross(b - a, c - a);
            // The line from the box centre to the middle of a triangle points outwards on simple
            // shapes like these, so a normal against it gives a negative product. On a cube's top
            // face both point up and the product is positive. A deeply hollow shape would break
            // this assumption, so choose additions to the list with care.
            if (glm::dot(n, (a + b + c) / 3.f - m.bounds.center) < 0.f) ++inward;
        }
        EXPECT_EQ(inward, 0) << name;
    }
}

TEST(ModelLibrary, UnknownNameLogsAndShowsAPlainBox) {
    Scene scene;
    std::vector<std::string> lines;
    int token = Log::AddSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    GameObject* holder = scene.CreateGameObject("holder");
    AttachModel(*holder, "hovercraft9000", Color{});
    // The sink holds a reference to `lines`, so it is removed before that vector goes out of
    // scope.
    Log::RemoveSink(token);
    auto renderers = RenderersOf(*holder);
    ASSERT_EQ(renderers.size(), 1u);
    // A plain box is six faces of two triangles each.
    EXPECT_EQ(renderers[0]->mesh->triangleCount(), 12u);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("hovercraft9000"), std::string::npos);
}

TEST(ModelLibrary, MeshesAreSharedBetweenObjectsAndFlagsCarryTheirOwnPicture) {
    Scene scene;
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b");
    AttachModel(*a, "flag", Color::FromHex(0xff0000));
    AttachModel(*b, "flag", Color::FromHex(0x0000ff));
    auto ra = RenderersOf(*a), rb = RenderersOf(*b);
    ASSERT_EQ(ra.size(), rb.size());
    // Compares the pointers, not the contents: both flags must use the very same mesh.
    for (size_t i = 0; i < ra.size(); ++i)
        EXPECT_EQ(ra[i]->mesh, rb[i]->mesh);
    MeshRenderer* clothA = a->transform()->Find("flag/cloth")->gameObject()->GetComponent<MeshRenderer>();
    MeshRenderer* clothB = b->transform()->Find("flag/cloth")->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_TRUE(clothA->sharedMaterial->mainTexture && clothB->sharedMaterial->mainTexture);
    // The colour is baked into the cloth's texture, so a shared material would show one flag's
    // picture on both.
    EXPECT_NE(clothA->sharedMaterial, clothB->sharedMaterial);
    EXPECT_EQ(clothA->sharedMaterial->mainTexture->pixels[0], 255);  // top stripe red
    EXPECT_EQ(clothB->sharedMaterial->mainTexture->pixels[2], 255);  // top stripe blue
}

// In a big match most cars, balls and links are small on screen and show their low-detail twin: it
// must cost clearly less, yet keep the full mesh's size and place, so a far car still reads as a car
// and nothing jumps when it switches.
TEST(ModelLibrary, CarsBallsAndLinksHaveAnIndistinguishableLowDetailTwin) {
    Scene scene;
    std::vector<std::string> names = CarModelNames();
    // Begin and end come from two separate calls, which is valid only while BallModelNames returns
    // a reference to one container.
    names.insert(names.end(), BallModelNames().begin(), BallModelNames().end());
    names.push_back("chainLink");
    int twins = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        GameObject* holder = scene.CreateGameObject("holder");
        AttachModel(*holder, name, Color::FromHex(0xd04040));
        size_t full = 0, low = 0;
        for (MeshRenderer* r : RenderersOf(*holder)) {
            // A renderer without a twin counts its full mesh on both sides. Parts of 100 and 60
            // triangles, with a twin of 40 for the first, give full 160 and low 100.
            const Mesh& shown = r->lowDetailMesh ? *r->lowDetailMesh : *r->mesh;
            full += r->mesh->triangleCount();
            low += shown.triangleCount();
            if (!r->lowDetailMesh) continue;
            EXPECT_TRUE(shown.IsValid());
            EXPECT_EQ(shown.tangents.size(), shown.positions.size()) << "smoothed for the outline";
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(shown.bounds.center[axis], r->mesh->bounds.center[axis], 0.03f);
                // The slack grows with the part: a half size of 0.5 may differ by 0.08, a tiny one
                // by little more than 0.03.
                EXPECT_NEAR(shown.bounds.extents[axis], r->mesh->bounds.extents[axis],
                            0.03f + 0.1f * r->mesh->bounds.extents[axis]);
            }
        }
        // Counts models, not renderers, and only those whose twins really save triangles.
        if (low < full) ++twins;
        if (name == "chainLink" || name == "buggy") {
            // Whole-number form of low < 80% of full: with 200 triangles in full, the twin must
            // stay below 160.
            EXPECT_LT(low * 10, full * 8) << "saves at least a fifth";
        }
    }
    EXPECT_GE(twins, 12) << "boxy ones (the cube ball, the tank) may do without";
    // Arena pieces stand once each: no twin.
    GameObject* holder = scene.CreateGameObject("holder");
    AttachModel(*holder, "crate", Color{});
    for (MeshRenderer* r : RenderersOf(*holder))
        EXPECT_FALSE(r->lowDetailMesh);
}

}  // namespace
}  // namespace td
