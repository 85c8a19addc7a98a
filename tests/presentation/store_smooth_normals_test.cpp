// The edge shading's smoothing: once per mesh, agreement across hard edges, material sharing by size,
// the growing variant, and refusals of meshes and settings it cannot use.
#include <gtest/gtest.h>

#include <cmath>

#include "presentation/store_smooth_normals.h"
#include "presentation/store_smooth_normals_updated.h"

namespace td {
namespace {

// A cube with split vertices: each corner appears three times, once per face, with that face's normal.
MeshPtr SplitCube() {
    // Builds 6 faces of 4 vertices, 24 in all, with 36 indices. Corners that coincide in space
    // stay separate vertices, which is the hard-edge case the smoothing has to join.
    auto m = std::make_shared<Mesh>();
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& f : n) {
        // The helper axis must not be parallel to the face normal, or the cross product would be
        // zero. Faces pointing along y therefore use x, and the others use y.
        Vector3 u = std::fabs(f.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 v = glm::cross(f, u);
        auto base = static_cast<uint32_t>(m->positions.size());
        for (int k = 0; k < 4; ++k) {
            // Steps round the quad as (-1,-1), (1,-1), (1,1), (-1,1) along u and v. For the +x
            // face, u is +y and v is +z, so k = 0 gives (1,-1,-1) * 0.5 = (0.5,-0.5,-0.5), a
            // corner of a unit cube centred on the origin.
            float a = (k == 1 || k == 2) ? 1.f : -1.f, b = k >= 2 ? 1.f : -1.f;
            m->positions.push_back((f + u * a + v * b) * 0.5f);
            m->normals.push_back(f);
        }
        // Two triangles share the diagonal from 0 to 2, both counter-clockwise seen from outside,
        // since u cross v is the face normal.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            m->indices.push_back(base + i);
    }
    m->RecalculateBounds();
    return m;
}

// Places props in a scene and inspects what the component did to their mesh and material. The
// record of processed meshes and the materials shared by size are static, so they are reset on
// both sides of a test; log lines are kept to check the refusals.
class SmoothNormalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StoreSmoothNormals::ResetShared();
        token_ = Log::AddSink([this](LogLevel, const std::string& l) { lines.push_back(l); });
    }
    void TearDown() override {
        // The sink's lambda captures this fixture, so it must go before the fixture does.
        Log::RemoveSink(token_);
        StoreSmoothNormals::ResetShared();
    }
    // Size, mesh and material are set before the component is added, because it reads them on
    // waking. T selects the plain component or the one that follows a changing size.
    template <typename T = StoreSmoothNormals>
    T* Place(const MeshPtr& mesh, const MaterialPtr& mat, float scale = 1.f, float edgeScale = 1.f) {
        GameObject* go = scene.CreateGameObject("Prop");
        go->transform()->SetLocalScale(Vector3(scale));
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->SetSharedMaterial(mat);
        // Build the component before it wakes so edgeScale is in place for Awake.
        scene.BeginConstruction();
        T* s = go->AddComponent<T>();
        s->edgeScale = edgeScale;
        scene.EndConstruction();
        return s;
    }
    Scene scene;
    std::vector<std::string> lines;
    int token_ = 0;
};

TEST_F(SmoothNormalsTest, VerticesAtOnePointShareOneSmoothedNormal) {
    MeshPtr cube = SplitCube();
    Place(cube, Material::Make(Color{}));
    ASSERT_EQ(cube->tangents.size(), cube->positions.size());
    for (size_t i = 0; i < cube->positions.size(); ++i) {
        // The signs of a corner such as (0.5,-0.5,0.5) give (1,-1,1). That is the sum of the three
        // face normals meeting there, so its unit vector is their smoothed normal.
        Vector3 expected = glm::normalize(glm::sign(cube->positions[i]));
        EXPECT_NEAR(glm::length(Vector3(cube->tangents[i]) - expected), 0.f, 1e-5f);
        EXPECT_EQ(cube->tangents[i].w, 0.f);
    }
    // The positions and normals themselves are untouched.
    EXPECT_EQ(cube->normals[0], Vector3(1, 0, 0));
}

TEST_F(SmoothNormalsTest, ASharedMeshIsSmoothedOnce) {
    MeshPtr cube = SplitCube();
    auto mat = Material::Make(Color{});
    Place(cube, mat);
    uint64_t after = cube->version();
    cube->tangents[0] = Vector4(9.f);  // a second pass would overwrite this
    Place(cube, mat);
    EXPECT_EQ(cube->tangents[0], Vector4(9.f));
    // An unchanged version shows that the second prop did not mark the mesh as modified either.
    EXPECT_EQ(cube->version(), after);
    EXPECT_EQ(StoreSmoothNormals::processed.size(), 1u);
}

TEST_F(SmoothNormalsTest, SimilarSizesShareAMaterialDifferentSizesGetACopy) {
    struct Case {
        float second;
        bool shares;
    };
    // Sizes 5% either side of the first prop's still share its material, and sizes 20% away do
    // not; the exact limit between them is left open.
    for (Case c : {Case{1.05f, true}, Case{1.2f, false}, Case{0.95f, true}, Case{0.8f, false}}) {
        SCOPED_TRACE(c.second);
        StoreSmoothNormals::ResetShared();
        auto mat = Material::Make(Color{});
        MeshPtr cube = SplitCube();
        auto* a = Place(cube, mat, 1.f);
        auto* b = Place(cube, mat, c.second);
        EXPECT_EQ(a->mr->sharedMaterial, mat);
        EXPECT_EQ(b->mr->sharedMaterial == mat, c.shares);
        EXPECT_FLOAT_EQ(mat->GetFloat("_Scale"), 1.f);
        // A sharing prop reads the first prop's size, so 1.05 is drawn with 1. A copy carries its
        // own size, such as 1.2, and leaves the original at 1.
        EXPECT_FLOAT_EQ(b->mr->sharedMaterial->GetFloat("_Scale"), c.shares ? 1.f : c.second);
    }
}

TEST_F(SmoothNormalsTest, EdgeScaleDividesTheObjectsSize) {
    // Size 3 divided by edgeScale 2 gives 1.5.
    auto* s = Place(SplitCube(), Material::Make(Color{}), 3.f, 2.f);
    EXPECT_FLOAT_EQ(s->mr->sharedMaterial->GetFloat("_Scale"), 1.5f);
}

TEST_F(SmoothNormalsTest, GrowingObjectsFollowTheirSizeInTheirOwnMaterial) {
    auto mat = Material::Make(Color{});
    auto* s = Place<StoreSmoothNormalsUpdated>(SplitCube(), mat, 1.f);
    // The growing variant takes a copy even as the first user of a material, because its later
    // writes would otherwise change the outline of other objects using it.
    EXPECT_NE(s->mr->sharedMaterial, mat);
    Material* own = s->mr->sharedMaterial.get();
    s->Update();
    EXPECT_FLOAT_EQ(s->scale, 1.f);
    s->transform()->SetLocalScale(Vector3(1.0005f));
    s->Update();
    EXPECT_FLOAT_EQ(s->scale, 1.f) << "a move under 0.001 leaves the outline alone";
    s->transform()->SetLocalScale(Vector3(1.5f));
    s->Update();
    EXPECT_FLOAT_EQ(s->scale, 1.5f);
    EXPECT_FLOAT_EQ(own->GetFloat("_Scale"), 1.5f);
    // The second argument is the fallback for a value that was never set, so getting -1 back
    // proves nothing wrote _Scale here.
    EXPECT_FLOAT_EQ(mat->GetFloat("_Scale", -1.f), -1.f) << "the shared material is not touched";
}

TEST_F(SmoothNormalsTest, MissingOrUnreadableMeshesAreLeftAlone) {
    GameObject* go = scene.CreateGameObject("Empty");
    go->AddComponent<MeshRenderer>();
    go->AddComponent<StoreSmoothNormals>();
    // Checked with ASSERT because calling back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Object 'Empty' has mesh renderer without mesh.");

    MeshPtr locked = SplitCube();
    locked->readable = false;
    auto mat = Material::Make(Color{});
    Place(locked, mat);
    EXPECT_TRUE(locked->tangents.empty());
    EXPECT_FALSE(mat->HasFloat("_Scale"));
    EXPECT_NE(lines.back().find("unreadable"), std::string::npos);
    // Neither refused object leaves an entry in the record of smoothed meshes.
    EXPECT_TRUE(StoreSmoothNormals::processed.empty());
}

TEST_F(SmoothNormalsTest, ZeroEdgeScaleIsRefused) {
    // edgeScale is a divisor: zero would make the scale infinite, and a negative value would turn
    // it negative.
    for (float bad : {0.f, -1.f}) {
        auto mat = Material::Make(Color{});
        auto* s = Place(SplitCube(), mat, 1.f, bad);
        EXPECT_FALSE(mat->HasFloat("_Scale"));
        EXPECT_NE(lines.back().find("edgeScale"), std::string::npos);
        auto* u = Place<StoreSmoothNormalsUpdated>(SplitCube(), mat, 1.f, bad);
        // Refusing on waking is not enough for this variant, since Update also writes the scale.
        u->Update();
        EXPECT_FALSE(u->mr->sharedMaterial->HasFloat("_Scale"));
        EXPECT_TRUE(std::isfinite(s->mr->sharedMaterial->GetFloat("_Scale", 1.f)));
    }
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(QualityMaterials, CopiesThatAreGoneAreForgotten) {
    RenderQuality& q = RenderQuality::Current();
    q.tempMaterials.clear();
    // The list holds weak pointers and each material dies right after its call, so all 500 entries
    // expire. The bound of 100 leaves open how often expired entries are swept out.
    for (int i = 0; i < 500; ++i)
        q.AddTempMaterial(Material::Make(Color{}));
    EXPECT_LT(q.tempMaterials.size(), 100u);
    // This local pointer keeps one material alive through the next 500 additions; a sweep must
    // drop the expired entries without losing it.
    auto kept = Material::Make(Color{});
    q.AddTempMaterial(kept);
    for (int i = 0; i < 500; ++i)
        q.AddTempMaterial(Material::Make(Color{}));
    EXPECT_TRUE(std::any_of(q.tempMaterials.begin(), q.tempMaterials.end(),
                            [&](const std::weak_ptr<Material>& m) { return m.lock() == kept; }));
    // RenderQuality::Current() is shared by the whole program, so the list is emptied again for
    // later tests.
    q.tempMaterials.clear();
}

}  // namespace
}  // namespace td
