// Every arena as it is drawn: built with its models, each obstacle's collider matches what is drawn,
// the arena's triangles leave room in the match's budget, spawn points lie inside the safe circle and
// clear of anything solid, and the selector's picture-only build has a camera and nothing of the match.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "content/models/model_library.h"
#include "match/loaded_map_object.h"
#include "match/waves.h"
#include "platform/json_reader.h"
#include "ui/item_preview.h"
#include "vehicles/car_appearance.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::DataDir;
using testing_support::VehicleWorld;

// Builds models while alive, as the windowed game does.
struct ModelsOn {
    decltype(applyModelHook) saved = applyModelHook;
    ModelsOn() {
        applyModelHook = [](GameObject& t, const std::string& m, Color c) { AttachModel(t, m, c); };
    }
    ~ModelsOn() { applyModelHook = saved; }
};

// Triangles the renderer draws for these renderers: the surface, its edge shading and its shadow.
long DrawnTriangles(GameObject& root) {
    long n = 0;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->mesh || !r->sharedMaterial) continue;
        const long t = static_cast<long>(r->mesh->triangleCount());
        n += t;
        if (r->sharedMaterial->outlineWidth > 0.f) n += t;
        if (r->castShadows && r->sharedMaterial->castShadows) n += t;
    }
    return n;
}

TEST(ArenaLook, EveryArenaIsDrawnWithinBudgetAndBlocksOnlyWhatItDraws) {
    ModelsOn models;
    VehicleWorld world("");
    ASSERT_GE(world.maps->maps.size(), 3u);
    std::set<std::string> waters;
    for (const Map& map : world.maps->maps) {
        SCOPED_TRACE(map.mapCode);
        world.maps->LoadMap(map.mapCode);
        world.Run(2);
        LoadedMapObject* arena = world.arena();
        ASSERT_NE(arena, nullptr);
        GameObject& root = *arena->gameObject();

        // Nine cars with their chains take about 6,000 of the match's 30,000 triangles.
        EXPECT_LT(DrawnTriangles(root), 20000);
        EXPECT_GT(root.GetComponentsInChildren<MeshRenderer>(true).size(), 60u) << "more than a bare disc";

        // Each solid obstacle: its collider inside what is drawn (no invisible walls) and what is drawn
        // no wider than the collider by more than a tree's crown (nothing to drive through).
        int solid = 0;
        for (const Ref<Collider>& ref : arena->avoidanceColliders) {
            Collider* c = ref.get();
            if (!c) continue;
            auto* box = dynamic_cast<BoxCollider*>(c);
            if (!box) continue;
            SCOPED_TRACE(c->gameObject()->name);
            ++solid;
            const Bounds drawn = ItemPreview::RendererBounds(*c->gameObject());
            ASSERT_GT(glm::length(drawn.extents), 0.f) << "a collider with nothing drawn";
            const Bounds collider = c->bounds();
            for (int axis : {0, 2}) {
                EXPECT_LE(collider.max()[axis], drawn.max()[axis] + 0.1f);
                EXPECT_GE(collider.min()[axis], drawn.min()[axis] - 0.1f);
                EXPECT_LE(drawn.max()[axis], collider.max()[axis] + 0.8f);
                EXPECT_GE(drawn.min()[axis], collider.min()[axis] - 0.8f);
            }
            EXPECT_LE(collider.max().y, drawn.max().y + 0.1f);
        }
        EXPECT_GE(solid, 10);

        // Spawn points inside the start circle and clear of every obstacle and prop.
        const nlohmann::json doc =
            *json_reader::ReadObjectFile(DataDir() + "/arenas/" + map.mapCode + ".json");
        std::vector<Vector3> points;
        for (const auto& p : arena->spawnPoints)
            points.push_back(p->transform()->position());
        points.push_back(arena->playerSpawnPoint->transform()->position());
        for (const Vector3& p : points) {
            EXPECT_LE(std::hypot(p.x, p.z), arena->startZoneSize / 2.f - 0.5f) << p.x << " " << p.z;
            for (const Ref<Collider>& ref : arena->avoidanceColliders) {
                Collider* c = ref.get();
                if (!c) continue;
                const Bounds b = c->bounds();
                const bool clear = p.x < b.min().x - 0.8f || p.x > b.max().x + 0.8f ||
                                   p.z < b.min().z - 0.8f || p.z > b.max().z + 0.8f;
                EXPECT_TRUE(clear) << c->gameObject()->name << " at a spawn point " << p.x << " " << p.z;
            }
            for (const auto& prop : doc.value("props", nlohmann::json::array())) {
                const Vector3 at = json_reader::Get<Vector3>(prop, "position", Vector3(0.f));
                EXPECT_GT(std::hypot(at.x - p.x, at.z - p.z), 1.2f) << "a prop at a spawn point";
            }
        }
        waters.insert(json_reader::Child(doc, "water").value("color", ""));

        // No water under the island, where the ground hides it from every camera; beyond it, water.
        const float groundRadius = json_reader::Child(doc, "ground").value("radius", 20.f);
        const Vector3 centre = root.transform()->position();
        int underGround = 0, beyond = 0;
        for (Waves* waves : root.GetComponentsInChildren<Waves>(true)) {
            MeshRenderer* r = waves->GetComponent<MeshRenderer>();
            ASSERT_TRUE(r && r->mesh);
            const glm::mat4 m = r->transform()->localToWorldMatrix();
            const Mesh& mesh = *r->mesh;
            for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
                const uint32_t* i = &mesh.indices[t];
                if (i[0] == i[1] && i[1] == i[2]) continue;
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    const Vector3 p = Vector3(m * glm::vec4(mesh.positions[i[k]], 1.f)) - centre;
                    inside = inside && std::hypot(p.x, p.z) < groundRadius - 0.01f;
                }
                (inside ? underGround : beyond)++;
            }
        }
        EXPECT_EQ(underGround, 0);
        EXPECT_GT(beyond, 200);

        // The selector's picture: what is drawn, a camera looking at it, nothing of the match.
        GameObject* picture = Templates::Instantiate(map.mapPreview, Vector3(-5000.f, 0.f, 0.f));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetComponent<LoadedMapObject>(), nullptr);
        EXPECT_NE(picture->GetComponentInChildren<CameraTarget>(true), nullptr);
        for (Collider* c : picture->GetComponentsInChildren<Collider>(true))
            EXPECT_NE(c->gameObject()->layer, kGroundLayer) << "no ground to drive on in a picture";
        EXPECT_GT(picture->GetComponentsInChildren<MeshRenderer>(true).size(), 40u);
        DestroyImmediate(picture);
    }
    EXPECT_EQ(waters.size(), world.maps->maps.size()) << "each arena its own water";
}

}  // namespace
}  // namespace td
