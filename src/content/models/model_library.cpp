/*
 * Builds the game's low-poly models from simple shapes in code and turns them into scene objects.
 * A recipe function returns a Model, which is a list of named meshes plus an optional hook.
 * CreateModel asks GetModel for it, and GetModel runs the recipe on first use and keeps the result
 * in a shared cache. CreateModel then makes a root object with one rendered child per part,
 * sharing materials by shader and colour. Grounds registered at run time go in a second recipe
 * table, which outlives ClearModelCache. Part names link the steps: hooks and the low-detail pass
 * find parts by them.
 */
#include "content/models/model_library.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "content/models/mesh_builder.h"
#include "match/waves.h"
#include "presentation/store_smooth_normals.h"

namespace td {

namespace {

// Fixed colours of the parts the caller's colour does not paint.
const Color kTyre = Color::FromHex(0x2b2b30);
const Color kHub = Color::FromHex(0xb8bcc4);
const Color kGlass = Color::FromHex(0x9fd3f0);
const Color kDark = Color::FromHex(0x3a3d44);
const Color kMetal = Color::FromHex(0x8d939c);
const Color kLight = Color::FromHex(0xfff2b0);
// As a vertex colour in a tinted part this shows the caller's colour unchanged. In a part that is
// not tinted it stays plain white, as on the skull's teeth and the boat's cabin.
const Color kWhite{1.f, 1.f, 1.f, 1.f};
const Color kShade{0.72f, 0.72f, 0.72f, 1.f};  // a darker tone of the caller's colour
const Color kWood = Color::FromHex(0xa8733f);
const Color kWoodDark = Color::FromHex(0x7a5230);

// One drawn part of a model: its mesh, whether the caller's colour paints it, and its shader.
struct Part {
    // Becomes the child object's name. The hooks in Water and Chest look children up by it, and
    // GetModel uses it to find a car's trim and to pair full and coarse parts, so renaming a part
    // can break those.
    std::string name;
    MeshPtr mesh;
    bool tinted = true;
    // CreateModel adds StoreSmoothNormals only for "Standard", and SharedMaterial has special
    // settings for "Zone" and "Water".
    std::string shader = "Standard";
    // Multiplied by the caller's alpha when the part is tinted, used alone when it is not.
    float alpha = 1.f;
    bool castShadows = true;
    // Sends the part down its own branch in CreateModel, with a striped texture and its own
    // material. The tinted, shader, alpha and outline fields are not read there.
    bool flagCloth = false;
    bool outline = true;
    // Shown instead of `mesh` while the object is small on screen, and cast as its shadow.
    MeshPtr lowDetail = nullptr;
    // Trim that a crowd of cars far from the camera can go without (see MeshRenderer::crowdDetail).
    bool crowdDetail = false;
};

// What a recipe returns. One cached copy serves each object made under that name, so the meshes
// are shared, while extra runs again for each new root.
struct Model {
    std::vector<Part> parts;
    std::function<void(GameObject& root, Color color)> extra;  // components beyond renderers
};

using Recipe = std::function<Model()>;

// Fields not listed here keep their defaults: Standard shader, opaque, casting a shadow and
// outlined. Recipes that need something else change the returned Part.
Part Tinted(MeshBuilder& b, const std::string& name) {
    return Part{name, b.Build(name), true};
}
Part Fixed(MeshBuilder& b, const std::string& name) {
    return Part{name, b.Build(name), false};
}

// Places the wheels in mirrored pairs at x and -x. Each centre sits at a height equal to its own
// radius, so tyres of different sizes all touch y = 0: the buggy's centres are at 0.13 in front
// and 0.19 behind.
void FourWheels(MeshBuilder& d, float x, float zFront, float zBack, float rFront, float rBack, float width) {
    d.Wheel({x, rFront, zFront}, rFront, width, kTyre, kHub)
        .Wheel({-x, rFront, zFront}, rFront, width, kTyre, kHub);
    d.Wheel({x, rBack, zBack}, rBack, width, kTyre, kHub)
        .Wheel({-x, rBack, zBack}, rBack, width, kTyre, kHub);
}

// ----- Cars (about 1 unit long, facing +Z)

Model Buggy() {
    MeshBuilder body, detail;
    body.Box({0, 0.2f, 0}, {0.42f, 0.1f, 0.8f}, kWhite);
    body.TaperedBox({0, 0.28f, 0.3f}, {0.4f, 0.08f, 0.28f}, 0.8f, 0.6f, -0.04f, kShade);
    // Roll cage: four posts and a roof frame.
    for (float x : {-0.17f, 0.17f}) {
        detail.Box({x, 0.42f, -0.12f}, {0.035f, 0.36f, 0.035f}, kDark, {-12.f, 0, 0});
        detail.Box({x, 0.42f, 0.14f}, {0.035f, 0.36f, 0.035f}, kDark, {18.f, 0, 0});
        detail.Box({x, 0.6f, 0.0f}, {0.035f, 0.035f, 0.34f}, kDark);
    }
    detail.Box({0, 0.6f, -0.16f}, {0.38f, 0.035f, 0.035f}, kDark);
    detail.Box({0, 0.31f, -0.02f}, {0.2f, 0.14f, 0.14f}, kDark);  // seat
    FourWheels(detail, 0.27f, 0.3f, -0.28f, 0.13f, 0.19f, 0.12f);
    // The car recipes all name their parts "body" and "detail". GetModel marks the part called
    // "detail" as trim that a distant crowd can drop, so a new car should keep these names.
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Pickup() {
    MeshBuilder body, detail;
    body.Box({0, 0.24f, 0.0f}, {0.5f, 0.16f, 1.0f}, kWhite);
    body.TaperedBox({0, 0.42f, 0.08f}, {0.46f, 0.2f, 0.34f}, 0.95f, 0.75f, -0.02f, kWhite);
    // Bed walls.
    body.Box({0.23f, 0.38f, -0.3f}, {0.04f, 0.12f, 0.4f}, kShade)
        .Box({-0.23f, 0.38f, -0.3f}, {0.04f, 0.12f, 0.4f}, kShade);
    body.Box({0, 0.38f, -0.48f}, {0.5f, 0.12f, 0.04f}, kShade);
    detail.Box({0, 0.46f, 0.22f}, {0.4f, 0.12f, 0.02f}, kGlass, {-25.f, 0, 0});
    detail.Box({0, 0.24f, 0.505f}, {0.44f, 0.06f, 0.02f}, kMetal);
    detail.Box({0.16f, 0.28f, 0.505f}, {0.08f, 0.04f, 0.02f}, kLight)
        .Box({-0.16f, 0.28f, 0.505f}, {0.08f, 0.04f, 0.02f}, kLight);
    FourWheels(detail, 0.27f, 0.3f, -0.3f, 0.14f, 0.14f, 0.1f);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Sports() {
    MeshBuilder body, detail;
    body.TaperedBox({0, 0.17f, 0.0f}, {0.52f, 0.14f, 1.05f}, 0.9f, 0.9f, -0.03f, kWhite);
    body.TaperedBox({0, 0.29f, -0.08f}, {0.4f, 0.1f, 0.42f}, 0.8f, 0.55f, -0.04f, kShade);
    // Rear wing on two struts.
    body.Box({0, 0.36f, -0.48f}, {0.5f, 0.025f, 0.12f}, kShade);
    detail.Box({0.14f, 0.3f, -0.47f}, {0.03f, 0.1f, 0.04f}, kDark)
        .Box({-0.14f, 0.3f, -0.47f}, {0.03f, 0.1f, 0.04f}, kDark);
    detail.Box({0, 0.3f, 0.1f}, {0.34f, 0.08f, 0.02f}, kGlass, {-55.f, 0, 0});
    detail.Box({0.17f, 0.18f, 0.53f}, {0.1f, 0.03f, 0.02f}, kLight)
        .Box({-0.17f, 0.18f, 0.53f}, {0.1f, 0.03f, 0.02f}, kLight);
    FourWheels(detail, 0.27f, 0.32f, -0.32f, 0.12f, 0.13f, 0.11f);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Van() {
    MeshBuilder body, detail;
    body.TaperedBox({0, 0.45f, -0.04f}, {0.54f, 0.6f, 0.92f}, 0.96f, 0.9f, -0.04f, kWhite);
    body.Box({0, 0.18f, 0.44f}, {0.54f, 0.12f, 0.12f}, kShade);
    detail.Box({0, 0.6f, 0.41f}, {0.46f, 0.2f, 0.02f}, kGlass, {-12.f, 0, 0});
    detail.Box({0.276f, 0.58f, 0.0f}, {0.02f, 0.16f, 0.5f}, kGlass)
        .Box({-0.276f, 0.58f, 0.0f}, {0.02f, 0.16f, 0.5f}, kGlass);
    detail.Box({0, 0.78f, -0.1f}, {0.36f, 0.04f, 0.5f}, kDark);  // roof rack
    FourWheels(detail, 0.26f, 0.3f, -0.3f, 0.13f, 0.13f, 0.1f);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Truck() {
    MeshBuilder body, detail;
    body.Box({0, 0.42f, 0.36f}, {0.54f, 0.5f, 0.32f}, kWhite);
    body.Box({0, 0.5f, -0.2f}, {0.58f, 0.58f, 0.74f}, kShade);  // cargo box
    detail.Box({0, 0.22f, 0.0f}, {0.42f, 0.08f, 1.2f}, kDark);  // chassis
    detail.Box({0, 0.52f, 0.525f}, {0.46f, 0.18f, 0.02f}, kGlass);
    detail.Box({0, 0.28f, 0.53f}, {0.5f, 0.1f, 0.03f}, kMetal);
    detail.Cylinder({0.2f, 0.78f, 0.28f}, 0.03f, 0.24f, 5, kMetal);  // exhaust stack
    detail.Wheel({0.27f, 0.14f, 0.38f}, 0.14f, 0.1f, kTyre, kHub)
        .Wheel({-0.27f, 0.14f, 0.38f}, 0.14f, 0.1f, kTyre, kHub);
    // FourWheels places one front and one back pair, so the truck sets its wheels directly and
    // gets two rear axles here.
    for (float z : {-0.22f, -0.5f})
        detail.Wheel({0.29f, 0.14f, z}, 0.14f, 0.12f, kTyre, kHub)
            .Wheel({-0.29f, 0.14f, z}, 0.14f, 0.12f, kTyre, kHub);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Jeep() {
    MeshBuilder body, detail;
    body.Box({0, 0.34f, 0.0f}, {0.52f, 0.22f, 0.86f}, kWhite);
    body.Box({0, 0.3f, 0.36f}, {0.56f, 0.06f, 0.16f}, kShade)
        .Box({0, 0.3f, -0.36f}, {0.56f, 0.06f, 0.16f}, kShade);
    detail.Box({0, 0.52f, 0.18f}, {0.46f, 0.16f, 0.03f}, kGlass, {-8.f, 0, 0});
    // Roll bar and the spare wheel on the back.
    detail.Box({0.22f, 0.56f, -0.16f}, {0.04f, 0.22f, 0.04f}, kDark)
        .Box({-0.22f, 0.56f, -0.16f}, {0.04f, 0.22f, 0.04f}, kDark);
    detail.Box({0, 0.66f, -0.16f}, {0.48f, 0.04f, 0.04f}, kDark);
    // A cylinder is built standing along y. The quarter turn about x lays its axis along z, so the
    // spare wheel hangs flat against the back.
    detail.Cylinder({0, 0.38f, -0.48f}, 0.13f, 0.08f, 8, kTyre, {90.f, 0, 0});
    detail.Box({0, 0.36f, 0.44f}, {0.34f, 0.12f, 0.03f}, kDark);  // grille
    FourWheels(detail, 0.28f, 0.28f, -0.28f, 0.16f, 0.16f, 0.12f);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Formula() {
    MeshBuilder body, detail;
    body.TaperedBox({0, 0.16f, 0.08f}, {0.22f, 0.12f, 0.9f}, 0.7f, 0.9f, 0.0f, kWhite);
    // The quarter turn about x points the cone along +Z. It spans z = 0.5 to 0.7 and so overlaps
    // the body, which ends at 0.53, leaving no gap at the nose.
    body.Cone({0, 0.15f, 0.6f}, 0.08f, 0.2f, 6, kWhite, {90.f, 0, 0});
    body.Box({0, 0.09f, 0.62f}, {0.56f, 0.025f, 0.1f}, kShade);   // front wing
    body.Box({0, 0.38f, -0.44f}, {0.46f, 0.03f, 0.12f}, kShade);  // rear wing
    body.Box({0.2f, 0.18f, -0.05f}, {0.12f, 0.1f, 0.3f}, kShade)
        .Box({-0.2f, 0.18f, -0.05f}, {0.12f, 0.1f, 0.3f}, kShade);
    detail.Box({0, 0.3f, -0.4f}, {0.04f, 0.16f, 0.06f}, kDark);
    detail.Sphere({0, 0.26f, -0.02f}, 0.07f, 0, kDark);  // helmet
    FourWheels(detail, 0.26f, 0.42f, -0.32f, 0.12f, 0.14f, 0.13f);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Bubble() {
    MeshBuilder body, detail;
    body.Sphere({0, 0.38f, 0}, 0.34f, 1, kWhite, {0.85f, 0.8f, 1.1f});
    body.Box({0, 0.14f, 0}, {0.5f, 0.08f, 0.7f}, kShade);
    detail.Sphere({0, 0.5f, 0.12f}, 0.22f, 1, kGlass, {1.05f, 0.7f, 1.f});
    detail.Sphere({0.15f, 0.3f, 0.36f}, 0.05f, 0, kLight).Sphere({-0.15f, 0.3f, 0.36f}, 0.05f, 0, kLight);
    FourWheels(detail, 0.23f, 0.24f, -0.24f, 0.1f, 0.1f, 0.08f);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Tank() {
    MeshBuilder body, detail;
    body.TaperedBox({0, 0.24f, 0}, {0.5f, 0.18f, 0.94f}, 1.f, 0.9f, -0.02f, kWhite);
    body.TaperedBox({0, 0.4f, -0.06f}, {0.34f, 0.14f, 0.4f}, 0.8f, 0.8f, 0.f, kShade);  // turret
    body.Cylinder({0, 0.41f, 0.34f}, 0.035f, 0.5f, 6, kShade, {90.f, 0, 0});            // barrel
    for (float x : {-0.3f, 0.3f}) {
        detail.Box({x, 0.14f, 0}, {0.14f, 0.2f, 1.0f}, kTyre);  // tracks
        // The wheels are 0.16 long and the track is 0.14 wide, so their ends stand 0.01 out on
        // each side instead of lying in the same plane as the track's faces.
        for (float z : {-0.34f, 0.f, 0.34f})
            detail.Cylinder({x, 0.12f, z}, 0.09f, 0.16f, 6, kMetal, {0, 0, 90.f});
    }
    detail.Cylinder({0.1f, 0.5f, -0.12f}, 0.05f, 0.05f, 6, kDark);  // hatch
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

Model Hover() {
    MeshBuilder body, detail;
    body.Cylinder({0, 0.24f, 0}, 0.42f, 0.14f, 10, kWhite, {0, 0, 0}, 0.34f);
    body.TaperedBox({0, 0.36f, 0.06f}, {0.3f, 0.12f, 0.44f}, 0.7f, 0.7f, -0.03f, kShade);
    detail.Cylinder({0, 0.09f, 0}, 0.46f, 0.1f, 10, kDark, {0, 0, 0}, 0.42f);  // skirt
    detail.Sphere({0, 0.44f, 0.1f}, 0.13f, 1, kGlass, {1.f, 0.7f, 1.3f});
    detail.Torus({0, 0.46f, -0.4f}, 0.16f, 0.035f, 10, 4, kMetal, {90.f, 0, 0});  // fan ring
    detail.Box({0, 0.46f, -0.4f}, {0.28f, 0.03f, 0.02f}, kDark, {0, 0, 30.f});
    detail.Box({0.1f, 0.38f, -0.32f}, {0.03f, 0.14f, 0.03f}, kDark)
        .Box({-0.1f, 0.38f, -0.32f}, {0.03f, 0.14f, 0.03f}, kDark);
    return {{Tinted(body, "body"), Fixed(detail, "detail")}, {}};
}

// ----- Balls (1 unit across)

Model Spiked() {
    // The spikes go to 14 directions: the six axes and the eight corners of a cube.
    MeshBuilder body, detail;
    body.Sphere({0, 0, 0}, 0.4f, 1, kWhite);
    const Vector3 dirs[] = {{1, 0, 0},  {-1, 0, 0},  {0, 1, 0},   {0, -1, 0},  {0, 0, 1},
                            {0, 0, -1}, {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                            {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    for (Vector3 d : dirs) {
        // The corner directions have length 1.73. Without this step their spikes would be centred
        // at 0.44 * 1.73 = 0.76 and float clear of the ball.
        d = glm::normalize(d);
        // Cones are built pointing up, so this is the turn that aims one outwards along d. The
        // spike then runs from 0.34 to 0.54 from the centre, with its base sunk into the sphere of
        // radius 0.4.
        Quaternion q = FromToRotation(vec3::up, d);
        detail.Cone(d * 0.44f, 0.08f, 0.2f, 4, kMetal, EulerAngles(q));
    }
    return {{Tinted(body, "body"), Fixed(detail, "spikes")}, {}};
}

Model Smooth() {
    MeshBuilder body;
    body.Sphere({0, 0, 0}, 0.5f, 1, kWhite);
    return {{Tinted(body, "body")}, {}};
}

Model CubeBall() {
    MeshBuilder body, detail;
    body.Box({0, 0, 0}, {0.8f, 0.8f, 0.8f}, kWhite, {0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        Vector3 s(0.84f, 0.84f, 0.84f);
        // Makes the box thin along one axis per pass, which gives three crossed bands around the
        // cube. At 0.84 against 0.8 they stand 0.02 out of each face they cross.
        s[i] = 0.12f;
        Vector3 c(0.f);
        detail.Box(c, s, kShade);
    }
    return {{Tinted(body, "body"), Tinted(detail, "bands")}, {}};
}

Model Star() {
    MeshBuilder body;
    body.Sphere({0, 0, 0}, 0.22f, 0, kWhite);
    const Vector3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each cone runs from 0.17 to 0.51 from the centre, so its base is hidden inside the core of
    // radius 0.22 and the six points look like one solid.
    for (Vector3 d : dirs)
        body.Cone(d * 0.34f, 0.16f, 0.34f, 4, kWhite, EulerAngles(FromToRotation(vec3::up, d)));
    return {{Tinted(body, "body")}, {}};
}

Model WheelBall() {
    MeshBuilder body, detail;
    body.Cylinder({0, 0, 0}, 0.5f, 0.34f, 12, kWhite, {0, 0, 90.f});
    // Longer than the tyre, 0.38 against 0.34, so the hub shows 0.02 on both sides of the wheel.
    detail.Cylinder({0, 0, 0}, 0.24f, 0.38f, 6, kMetal, {0, 0, 90.f});
    return {{Tinted(body, "tyre"), Fixed(detail, "hub")}, {}};
}

Model Skull() {
    MeshBuilder body, detail;
    body.Sphere({0, 0.06f, 0}, 0.42f, 1, kWhite, {0.95f, 0.92f, 1.f});
    body.Box({0, -0.26f, 0.12f}, {0.42f, 0.2f, 0.36f}, kShade);  // jaw
    detail.Sphere({0.15f, 0.08f, 0.36f}, 0.1f, 0, kDark).Sphere({-0.15f, 0.08f, 0.36f}, 0.1f, 0, kDark);
    detail.Cone({0, -0.08f, 0.4f}, 0.05f, 0.08f, 3, kDark, {-90.f, 0, 0});
    // The teeth belong to the part that is not tinted, so they stay white whatever colour the
    // skull gets. They start at z = 0.3, exactly where the jaw's front face ends.
    for (float x : {-0.12f, -0.04f, 0.04f, 0.12f})
        detail.Box({x, -0.2f, 0.31f}, {0.05f, 0.06f, 0.02f}, kWhite);
    return {{Tinted(body, "body"), Fixed(detail, "face")}, {}};
}

Model Donut() {
    MeshBuilder body, detail;
    body.Torus({0, 0, 0}, 0.32f, 0.17f, 12, 6, kWhite, {90.f, 0, 0});
    // The thinner icing ring is shifted 0.04 towards +Z. Its front reaches 0.04 + 0.15 = 0.19,
    // past the dough's 0.17, while its back stays inside the dough, so it shows on one side only.
    detail.Torus({0, 0, 0.04f}, 0.32f, 0.15f, 12, 4, kShade, {90.f, 0, 0});  // icing
    return {{Tinted(body, "body"), Tinted(detail, "icing")}, {}};
}

Model Mine() {
    MeshBuilder body, detail;
    body.Sphere({0, 0, 0}, 0.38f, 1, kWhite);
    const Vector3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vector3 d : dirs) {
        Vector3 e = EulerAngles(FromToRotation(vec3::up, d));
        // The stem starts at 0.35 from the centre, inside the sphere of radius 0.38, and the light
        // cap on the next line covers its outer end at 0.49.
        detail.Cylinder(d * 0.42f, 0.05f, 0.14f, 5, kMetal, e);
        detail.Cylinder(d * 0.5f, 0.07f, 0.03f, 5, kLight, e);
    }
    return {{Tinted(body, "body"), Fixed(detail, "studs")}, {}};
}

// ----- Other pieces

Model ChainLink() {
    MeshBuilder body;
    // Turned so that the ring stands upright in the y-z plane. From above it is seen edge on,
    // which is why the flat bar below is added.
    body.Torus({0, 0, 0}, 0.14f, 0.035f, 6, 3, kWhite, {0, 0, 90.f});
    body.Box({0, 0, 0}, {0.02f, 0.05f, 0.4f}, kShade);  // keeps the link readable from above
    Part p = Tinted(body, "link");
    p.castShadows = false;
    return {{p}, {}};
}

Model Flag() {
    MeshBuilder pole, cloth;
    pole.Cylinder({0, 0.3f, 0}, 0.012f, 0.6f, 4, kDark);
    pole.Sphere({0, 0.61f, 0}, 0.025f, 0, kLight);
    // Turned about y so that its width runs along z. It covers z = -0.27 to -0.01 and so trails
    // behind the pole. The white vertices leave the stripes of the texture as they are.
    cloth.DoubleQuad({0.0f, 0.5f, -0.14f}, {0.26f, 0.16f}, kWhite, {0, 90.f, 0});
    Part c = Part{"cloth", cloth.Build("cloth"), false};
    c.flagCloth = true;
    c.castShadows = false;
    Part p = Fixed(pole, "pole");
    // Only the pole is trim. The cloth carries the car's colours and stays visible in a crowd.
    p.crowdDetail = true;
    return {{p, c}, {}};
}

Model Drop() {
    MeshBuilder crate, detail, canopy;
    crate.Box({0, 0.3f, 0}, {0.6f, 0.6f, 0.6f}, kWood);
    for (float y : {0.03f, 0.57f})
        for (float s : {-1.f, 1.f}) {
            // The battens are centred at 0.29 and 0.05 thick, so they reach 0.315 and stand 0.015
            // out of the crate's side at 0.3.
            detail.Box({0.29f * s, y, 0}, {0.05f, 0.06f, 0.62f}, kWoodDark);
            detail.Box({0, y, 0.29f * s}, {0.62f, 0.06f, 0.05f}, kWoodDark);
        }
    detail.Cylinder({0.22f, 0.7f, 0.22f}, 0.03f, 0.2f, 5, Color::FromHex(0xff3b30));  // flare
    for (int i = 0; i < 4; ++i) {
        // Gives 45, 135, 225 and 315 degrees, so the four cords rise from near the corners of the
        // crate.
        float a = static_cast<float>(i) * 90.f + 45.f;
        Vector3 dir(std::cos(a * Deg2Rad), 0.f, std::sin(a * Deg2Rad));
        Vector3 from = dir * 0.38f + Vector3(0, 0.6f, 0), to = dir * 0.62f + Vector3(0, 1.6f, 0);
        Vector3 mid = (from + to) * 0.5f;
        Vector3 e = EulerAngles(FromToRotation(vec3::up, Normalized(to - from)));
        // A cord is a thin box as long as the gap between its two ends. It is centred on their
        // midpoint and turned from upright to the direction of the gap.
        detail.Box(mid, {0.012f, Distance(from, to), 0.012f}, kDark, e);
    }
    // This tier spans y = 1.6 to 1.84 and narrows to radius 0.35, which is where the next one
    // begins, from 1.84 to 1.96. The cords end at y = 1.6, level with the canopy's lower edge.
    canopy.Cylinder({0, 1.72f, 0}, 0.75f, 0.24f, 8, kWhite, {0, 0, 0}, 0.35f);
    canopy.Cylinder({0, 1.9f, 0}, 0.35f, 0.12f, 8, kShade, {0, 0, 0}, 0.05f);
    return {{Fixed(crate, "crate"), Fixed(detail, "detail"), Tinted(canopy, "parachute")}, {}};
}

Model KillZoneRing() {
    MeshBuilder wall;
    // The wall has a diameter of 1, so the root's x scale is the ring's diameter in world units.
    // ZoneTintFollower relies on this when it halves that scale to get the radius.
    wall.Cylinder({0, 0.5f, 0}, 0.5f, 1.f, 48, kWhite, {0, 0, 0}, -1.f, false);
    Part p = Tinted(wall, "wall");
    p.shader = "Zone";
    p.alpha = 0.3f;
    p.castShadows = false;
    Model m{{p}, {}};
    return m;
}

Model Ground() {
    MeshBuilder top, side;
    // One unit thick and centred at -0.5, so the surface to stand on lies at y = 0.
    top.Cylinder({0, -0.5f, 0}, 20.f, 1.f, 32, kWhite);
    // The rim spans y = -0.85 to -0.35 and is a little wider than the ground, so it shows as a
    // ledge below the edge and never reaches the top surface.
    side.Cylinder({0, -0.6f, 0}, 20.4f, 0.5f, 32, kShade, {0, 0, 0}, 20.2f, false);
    // The ground needs no edge: its outline pass would cost a whole screen of pixels for nothing.
    Part t = Tinted(top, "ground");
    t.castShadows = false;
    t.outline = false;
    Part s = Tinted(side, "rim");
    s.castShadows = false;
    s.outline = false;
    return {{t, s}, {}};
}

Model Water() {
    // The grid of 25 by 25 and the size of 80 are repeated on the Waves component below. Change
    // both places together, since the component has to describe this same mesh.
    Part p{"water", Waves::BuildMesh(25, 25, 80, 80), true, "Water", 0.85f, false};
    Model m{{p}, {}};
    m.extra = [](GameObject& root, Color) {
        // The hook is given only the root, so it finds the part by the name set above.
        for (Transform* child : root.transform()->children()) {
            if (child->gameObject()->name != "water") continue;
            // Below the ground's top, so the swell never reaches through the arena.
            child->SetLocalPosition({0.f, -0.45f, 0.f});
            auto* w = child->gameObject()->AddComponent<Waves>();
            w->resolutionX = w->resolutionZ = 25;
            w->sizeX = w->sizeZ = 80;
        }
    };
    return m;
}

Model Rock() {
    MeshBuilder body;
    // The sphere is squashed to 0.42 high on each side of y = 0.3, so its underside lies at -0.12
    // and the rock looks sunk into the ground instead of resting on a point.
    body.Sphere({0, 0.3f, 0}, 0.6f, 0, kWhite, {1.2f, 0.7f, 1.f});
    body.Sphere({0.4f, 0.2f, 0.2f}, 0.35f, 0, kShade, {1.f, 0.8f, 1.1f});
    return {{Tinted(body, "rock")}, {}};
}

// One part (one draw per pass): the trunk's dark wood takes the caller's tint too, a shade darker.
Model Tree() {
    MeshBuilder tree;
    tree.Cylinder({0, 0.4f, 0}, 0.1f, 0.8f, 5, kWoodDark);
    tree.Cone({0, 1.1f, 0}, 0.6f, 0.9f, 7, kWhite).Cone({0, 1.6f, 0}, 0.42f, 0.7f, 7, kShade);
    return {{Tinted(tree, "tree")}, {}};
}

Model Crate() {
    MeshBuilder body, detail;
    body.Box({0, 0.4f, 0}, {0.8f, 0.8f, 0.8f}, kWhite);
    for (float s : {-1.f, 1.f}) {
        detail.Box({0, 0.4f, 0.405f * s}, {0.86f, 0.1f, 0.02f}, kWoodDark, {0, 0, 45.f});
        detail.Box({0.405f * s, 0.4f, 0}, {0.02f, 0.1f, 0.86f}, kWoodDark, {45.f, 0, 0});
    }
    return {{Tinted(body, "crate"), Fixed(detail, "planks")}, {}};
}

Model Barrel() {
    MeshBuilder body, detail;
    body.Cylinder({0, 0.4f, 0}, 0.28f, 0.8f, 10, kWhite);
    // The hoops have the same ten sides as the barrel and a radius only 0.015 larger. Equal side
    // counts keep their flats parallel to the barrel's, so the narrow gap stays even all round.
    for (float y : {0.12f, 0.68f})
        detail.Cylinder({0, y, 0}, 0.295f, 0.05f, 10, kDark, {0, 0, 0}, -1.f, false);
    return {{Tinted(body, "barrel"), Fixed(detail, "hoops")}, {}};
}

Model Ramp() {
    // The upper edge is 2 * 0.02 = 0.04 deep and moved 0.98 along z, so it lies between z = 0.96
    // and 1. The slope climbs from y = 0 at z = -1 to y = 0.5 there.
    MeshBuilder body;
    // A wedge rising towards +Z: the top face is squeezed onto the back edge.
    body.TaperedBox({0, 0.25f, 0}, {1.6f, 0.5f, 2.f}, 1.f, 0.02f, 0.98f, kWhite);
    return {{Tinted(body, "ramp")}, {}};
}

Model Hazard() {
    MeshBuilder plate, spikes;
    plate.Cylinder({0, 0.05f, 0}, 0.8f, 0.1f, 8, kWhite);
    // Eight spikes at steps of 45 degrees on a circle of radius 0.5, and a taller one in the
    // middle. They start at y = 0.09, just under the plate's top at 0.1, so no gap shows.
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45.f * Deg2Rad;
        spikes.Cone({std::cos(a) * 0.5f, 0.22f, std::sin(a) * 0.5f}, 0.09f, 0.26f, 4, kMetal);
    }
    spikes.Cone({0, 0.26f, 0}, 0.12f, 0.34f, 4, kMetal);
    return {{Tinted(plate, "plate"), Fixed(spikes, "spikes")}, {}};
}

Model Fence() {
    MeshBuilder posts, rails;
    for (float x : {-0.95f, 0.f, 0.95f})
        posts.Box({x, 0.35f, 0}, {0.1f, 0.7f, 0.1f}, kWoodDark);
    for (float y : {0.25f, 0.55f})
        rails.Box({0, y, 0}, {2.f, 0.08f, 0.05f}, kWhite);
    return {{Fixed(posts, "posts"), Tinted(rails, "rails")}, {}};
}

// ----- Arena pieces that fill a unit box from y = 0 to 1 (scaled by their collider's size), and flat
// ground markings a little above y = 0 that cast no shadow and have no edge.

Part Marking(MeshBuilder& b, const std::string& name) {
    Part p = Tinted(b, name);
    p.castShadows = false;
    p.outline = false;
    return p;
}

Model Container() {
    MeshBuilder body, ribs;
    body.Box({0, 0.5f, 0}, {1.f, 1.f, 1.f}, kWhite);
    // Corrugation: upright ribs along both long sides, a frame at each end.
    for (int i = 0; i < 7; ++i) {
        // Seven ribs spaced 0.14 apart, from z = -0.42 to 0.42, which keeps them clear of the end
        // frames at -0.5 and 0.5.
        const float z = -0.42f + 0.14f * static_cast<float>(i);
        for (float x : {-0.51f, 0.51f})
            ribs.Box({x, 0.5f, z}, {0.03f, 0.92f, 0.05f}, kShade);
    }
    for (float z : {-0.5f, 0.5f})
        ribs.Box({0, 0.5f, z}, {1.04f, 1.02f, 0.04f}, kDark);
    // The ribs part is tinted as well, so its dark end frames are a deep tone of the caller's
    // colour and not a fixed grey.
    return {{Tinted(body, "container"), Tinted(ribs, "ribs")}, {}};
}

Model Bollard() {
    MeshBuilder body;
    body.Cylinder({0, 0.4f, 0}, 0.4f, 0.8f, 8, kWhite);
    body.Cylinder({0, 0.88f, 0}, 0.5f, 0.16f, 8, kShade, {0, 0, 0}, 0.42f);
    return {{Tinted(body, "bollard")}, {}};
}

// A wooden jetty: a plank deck with its top at y = 0 on posts reaching down into the water.
Model Pier() {
    MeshBuilder deck, posts;
    for (int i = 0; i < 6; ++i) {
        // Centres plank i in its sixth of the length: the first is at -0.417 and the last at
        // 0.417. Planks are 0.15 wide on a pitch of 0.167, which leaves a narrow gap between them,
        // and their tones alternate.
        const float z = -0.5f + (static_cast<float>(i) + 0.5f) / 6.f;
        deck.Box({0, -0.04f, z}, {1.f, 0.08f, 0.15f}, i % 2 ? kShade : kWhite);
    }
    for (float x : {-0.45f, 0.45f})
        for (float z : {-0.42f, 0.f, 0.42f})
            posts.Box({x, -0.6f, z}, {0.08f, 1.2f, 0.08f}, kWoodDark);
    Part d = Tinted(deck, "deck");
    return {{d, Fixed(posts, "posts")}, {}};
}

// A rock face: a few leaning slabs, widest at the foot.
Model Cliff() {
    MeshBuilder body;
    body.TaperedBox({0, 0.5f, 0}, {1.f, 1.f, 0.9f}, 0.7f, 0.6f, 0.1f, kWhite);
    body.TaperedBox({-0.3f, 0.35f, -0.15f}, {0.5f, 0.7f, 0.7f}, 0.6f, 0.7f, 0.f, kShade, {0, 20.f, 6.f});
    body.TaperedBox({0.32f, 0.42f, 0.1f}, {0.45f, 0.85f, 0.6f}, 0.5f, 0.6f, -0.05f, kShade, {0, -15.f, -5.f});
    Part p = Tinted(body, "cliff");
    return {{p}, {}};
}

// A post with a cap, filling its unit box.
Model Post() {
    MeshBuilder body;
    body.Box({0, 0.45f, 0}, {0.8f, 0.9f, 0.8f}, kWhite);
    body.Box({0, 0.95f, 0}, {1.f, 0.1f, 1.f}, kShade);
    return {{Tinted(body, "post")}, {}};
}

// A concrete road barrier: a wide foot narrowing to a flat top.
Model Barrier() {
    MeshBuilder body;
    body.TaperedBox({0, 0.5f, 0}, {1.f, 1.f, 1.f}, 1.f, 0.45f, 0.f, kWhite);
    return {{Tinted(body, "barrier")}, {}};
}

Model Bush() {
    MeshBuilder body;
    body.Sphere({0, 0.4f, 0}, 0.45f, 0, kWhite, {1.f, 0.85f, 1.f});
    body.Sphere({0.28f, 0.3f, 0.15f}, 0.3f, 0, kShade);
    body.Sphere({-0.25f, 0.28f, -0.12f}, 0.28f, 0, kShade);
    return {{Tinted(body, "bush")}, {}};
}

Model TrafficCone() {
    MeshBuilder body, band;
    body.Box({0, 0.04f, 0}, {0.8f, 0.08f, 0.8f}, kWhite);
    body.Cone({0, 0.54f, 0}, 0.3f, 0.92f, 8, kWhite);
    // The band is a sleeve that follows the cone's slope. At its lower edge the cone's radius is
    // about 0.166 against the band's 0.175, and at its upper edge about 0.127 against 0.155, so
    // the cone does not cut through it.
    band.Cylinder({0, 0.55f, 0}, 0.175f, 0.12f, 8, kWhite, {0, 0, 0}, 0.155f, false);
    Part b = Fixed(band, "band");
    b.outline = false;
    return {{Tinted(body, "cone"), b}, {}};
}

Model TyreStack() {
    MeshBuilder tyres;
    // Each tyre is 0.32 thick on a pitch of 0.33, so the three fill y = 0.01 to 0.99 with a gap of
    // 0.01 between them. The part is not tinted, so the caller's colour has no effect.
    for (int i = 0; i < 3; ++i)
        tyres.Torus({0, 0.17f + 0.33f * static_cast<float>(i), 0}, 0.32f, 0.16f, 10, 5, kTyre);
    return {{Fixed(tyres, "tyres")}, {}};
}

// A small boat lying in the water: its hull's waterline at y = 0.
Model Boat() {
    MeshBuilder hull, cabin;
    // The hull spans y = -0.1 to 0.2, with the lower third under the waterline, and widens towards
    // the top. The bow piece on the next line starts at z = 0.48, inside the hull's end at 0.5, to
    // close the joint.
    hull.TaperedBox({0, 0.05f, 0}, {0.5f, 0.3f, 1.f}, 1.25f, 1.05f, 0.f, kWhite);
    hull.TaperedBox({0, 0.05f, 0.58f}, {0.5f, 0.3f, 0.2f}, 1.25f, 0.1f, 0.1f, kWhite);
    cabin.Box({0, 0.36f, -0.1f}, {0.34f, 0.3f, 0.36f}, kWhite);
    cabin.Box({0, 0.4f, 0.085f}, {0.3f, 0.14f, 0.02f}, kGlass);
    return {{Tinted(hull, "hull"), Fixed(cabin, "cabin")}, {}};
}

// Markings: a round patch and a straight stripe, 1 unit across.
Model Patch() {
    MeshBuilder b;
    b.Disc({0, 0.f, 0}, 0.5f, 14, kWhite);
    return {{Marking(b, "patch")}, {}};
}

Model Stripe() {
    MeshBuilder b;
    b.Box({0, 0.001f, 0}, {1.f, 0.002f, 1.f}, kWhite);
    return {{Marking(b, "stripe")}, {}};
}

// A brightness between 1 - variation and 1 + variation that changes slowly over the ground (patches
// a few units wide) with a little grain per vertex.
float GroundShade(const Vector3& p, float variation) {
    // Positions are snapped to 1/64 of a unit, so tiny rounding differences at one spot normally
    // give the same grain. Rounding to a signed integer first lets negative coordinates wrap into
    // the hash, while casting a negative float straight to unsigned would be undefined.
    const uint32_t hx = static_cast<uint32_t>(static_cast<int32_t>(std::lround(p.x * 64.f)));
    const uint32_t hz = static_cast<uint32_t>(static_cast<int32_t>(std::lround(p.z * 64.f)));
    // The products are meant to overflow, which is well defined for unsigned numbers. The shifts
    // and the multiplication below mix the high bits into the low 16, the ones used for the grain.
    uint32_t h = hx * 73856093u ^ hz * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Less grain near the centre, where a ring's vertices crowd together and grain would streak.
    const float grain = (static_cast<float>(h & 0xffffu) / 65535.f * 2.f - 1.f) *
                        std::min(1.f, std::sqrt(p.x * p.x + p.z * p.z) / 6.f);
    // A product of sines in x and z with a slanted wave on top, all at different frequencies, so
    // the patches do not line up in a visible grid. The sum stays within -1.5 and 1.5.
    const float patches = std::sin(p.x * 0.41f + 1.7f) * std::sin(p.z * 0.33f + 0.4f) +
                          0.5f * std::sin(p.x * 0.9f - p.z * 0.7f + 2.1f);
    return 1.f + variation * (0.35f * grain + 0.55f * patches);
}

// Builds a disc of coloured bands from the centre outwards, with a rim below it. Segments are held
// to 8 to 128 and ring spacing to at least 0.5, which bounds how fine the mesh can get whatever
// the look asks for.
Model PaintedGround(const GroundLook& look) {
    MeshBuilder top, side;
    const int segments = std::clamp(look.segments, 8, 128);
    const float spacing = std::max(0.5f, look.ringSpacing);
    // A copy, because the list is changed below while the look is constant and is used again if
    // the model is rebuilt.
    std::vector<GroundBand> bands = look.bands;
    // With no bands given, the whole ground becomes a single white one, which then shows the
    // caller's tint.
    if (bands.empty()) bands.push_back({look.radius, kWhite});
    // The last band is stretched or cut to end at the ground's radius, so the surface always meets
    // the rim.
    bands.back().outerRadius = look.radius;
    float inner = 0.f;
    for (const GroundBand& band : bands) {
        const float outer = std::min(band.outerRadius, look.radius);
        // Skips a band that adds no width, such as a repeated radius, one out of order, or one
        // past the edge. With radius 20 and bands ending at 8, 25 and 30, the second is cut to 20
        // and the third is skipped.
        if (outer <= inner) continue;
        // Rounds up, so rings are never wider than the spacing: from 8 to 13 with a spacing of 2
        // gives 3 rings.
        const int rings = std::max(1, static_cast<int>(std::ceil((outer - inner) / spacing)));
        const Color c = band.color;
        const float variation = look.variation;
        // The shade depends only on the vertex's position, so two neighbouring bands get the same
        // brightness along their common edge. Channels are clamped because the factor can push a
        // bright colour above 1.
        top.PaintedRing({0, 0, 0}, inner, outer, segments, rings, [c, variation](const Vector3& p) {
            const float f = GroundShade(p, variation);
            return Color{Clamp01(c.r * f), Clamp01(c.g * f), Clamp01(c.b * f), 1.f};
        });
        inner = outer;
    }
    // The rim's upper edge is at y = 0 with the ground's radius and the same number of segments,
    // so it meets the ground's outline. It flares outwards by a tenth of its depth towards the
    // bottom.
    const float depth = std::max(0.1f, look.rimDepth);
    side.Cylinder({0, -depth * 0.5f, 0}, look.radius + depth * 0.1f, depth, segments, look.rim, {0, 0, 0},
                  look.radius, false);
    // The bands are multiplied by the caller's colour, so white shows them as the look defines
    // them. The rim below is not tinted and keeps its colour.
    Part t = Tinted(top, "ground");
    t.castShadows = false;
    t.outline = false;
    Part r = Fixed(side, "rim");
    r.castShadows = false;
    r.outline = false;
    return {{t, r}, {}};
}

// Models registered at run time (each arena's painted ground), beside the built-in recipes.
std::map<std::string, Recipe>& CustomRecipes() {
    // Created on first use, so a ground can be registered at any time. ClearModelCache leaves this
    // table alone, which lets registered grounds be built again afterwards.
    static std::map<std::string, Recipe> recipes;
    return recipes;
}

// ----- Match pieces scaled by their templates: each fills a unit box around its origin.

// The blade in front of a car with the chainsaw: a bar with teeth along its front edge.
Model Chainsaw() {
    MeshBuilder bar, teeth;
    bar.Box({0, 0, 0}, {1.f, 0.5f, 0.6f}, kWhite);
    for (int i = 0; i < 7; ++i) {
        // Seven teeth from x = -0.42 to 0.42, centred on the bar's front face. The turn of 45
        // degrees points a corner of each forward, about 0.06 past the face.
        const float x = -0.42f + 0.14f * static_cast<float>(i);
        teeth.Box({x, 0, 0.3f}, {0.09f, 0.7f, 0.09f}, kDark, {0, 45.f, 0});
    }
    return {{Tinted(bar, "bar"), Fixed(teeth, "teeth")}, {}};
}

Model BulletShot() {
    MeshBuilder body;
    body.Sphere({0, 0, 0}, 0.5f, 0, kWhite);
    Part p = Tinted(body, "shot");
    p.castShadows = false;
    return {{p}, {}};
}

// The canopy over a falling supply package, its cords reaching down to the package.
Model Parachute() {
    MeshBuilder canopy, cords;
    canopy.Cylinder({0, 0.3f, 0}, 0.55f, 0.18f, 8, kWhite, {0, 0, 0}, 0.35f);
    canopy.Cylinder({0, 0.44f, 0}, 0.22f, 0.08f, 8, kShade, {0, 0, 0}, 0.05f);
    for (int i = 0; i < 4; ++i) {
        const float a = (static_cast<float>(i) * 90.f + 45.f) * Deg2Rad;
        const Vector3 dir(std::cos(a), 0.f, std::sin(a));
        // Each cord starts at the canopy's lower edge, y = 0.3 - 0.09 = 0.21, and draws in to y =
        // -0.5, the bottom of the unit box.
        const Vector3 from = dir * 0.5f + Vector3(0, 0.21f, 0), to = dir * 0.2f + Vector3(0, -0.5f, 0);
        const Vector3 e = EulerAngles(FromToRotation(vec3::up, Normalized(to - from)));
        cords.Box((from + to) * 0.5f, {0.02f, Distance(from, to), 0.02f}, kDark, e);
    }
    return {{Tinted(canopy, "canopy"), Fixed(cords, "cords")}, {}};
}

// The reward chest: a wooden box with metal bands; the lid is its own part, hinged at the back edge,
// so turning the "lid" object about its x axis opens it.
Model Chest() {
    MeshBuilder box, bands, lid, lidBands;
    box.Box({0, 0.25f, 0}, {1.f, 0.5f, 0.66f}, kWhite);
    for (float x : {-0.36f, 0.36f})
        bands.Box({x, 0.25f, 0}, {0.08f, 0.52f, 0.68f}, kMetal);
    bands.Box({0, 0.38f, 0.335f}, {0.14f, 0.16f, 0.04f}, kLight);  // the lock
    // Built with the hinge at the origin: the lid reaches forward (+Z) from the back edge.
    lid.TaperedBox({0, 0.09f, 0.33f}, {1.f, 0.18f, 0.66f}, 1.f, 0.7f, 0.f, kShade);
    // Built in the same hinge space as the lid, so the bands need no offset of their own once they
    // are moved under it.
    for (float x : {-0.36f, 0.36f})
        lidBands.Box({x, 0.095f, 0.33f}, {0.08f, 0.19f, 0.68f}, kMetal);
    Model m{{Tinted(box, "box"), Fixed(bands, "bands"), Tinted(lid, "lid"), Fixed(lidBands, "lidBands")}, {}};
    m.extra = [](GameObject& root, Color) {
        // The two children are found first and moved after the loop, so the child list is not
        // changed while it is being walked.
        Transform* lidPart = nullptr;
        Transform* lidBandsPart = nullptr;
        for (Transform* child : root.transform()->children()) {
            if (child->gameObject()->name == "lid") lidPart = child;
            if (child->gameObject()->name == "lidBands") lidBandsPart = child;
        }
        if (!lidPart) return;
        // The hinge lies at the box's top, y = 0.5, and its back edge, z = -0.66 / 2 = -0.33. The
        // lid's mesh has that line as its origin, so a turn about x swings it open there.
        lidPart->SetLocalPosition({0.f, 0.5f, -0.33f});
        // As a child of the lid the bands turn with it, so callers only have to rotate the one
        // object.
        if (lidBandsPart) lidBandsPart->SetParent(lidPart, false);
    };
    return m;
}

// Shown for unknown names. It is not in Recipes, so HasModel and ModelNames do not report it.
Model PlainBox() {
    MeshBuilder body;
    body.Box({0, 0.5f, 0}, {1.f, 1.f, 1.f}, kWhite);
    return {{Tinted(body, "box")}, {}};
}

// The built-in models by name. The entries in CarModelNames and BallModelNames have to match keys
// here, or GetModel would not treat those models as ones that come in crowds.
const std::map<std::string, Recipe>& Recipes() {
    static const std::map<std::string, Recipe> recipes = {{"buggy", Buggy},
                                                          {"pickup", Pickup},
                                                          {"sports", Sports},
                                                          {"van", Van},
                                                          {"truck", Truck},
                                                          {"jeep", Jeep},
                                                          {"formula", Formula},
                                                          {"bubble", Bubble},
                                                          {"tank", Tank},
                                                          {"hover", Hover},
                                                          {"spiked", Spiked},
                                                          {"smooth", Smooth},
                                                          {"cube", CubeBall},
                                                          {"star", Star},
                                                          {"wheel", WheelBall},
                                                          {"skull", Skull},
                                                          {"donut", Donut},
                                                          {"mine", Mine},
                                                          {"chainLink", ChainLink},
                                                          {"flag", Flag},
                                                          {"drop", Drop},
                                                          {"killZoneRing", KillZoneRing},
                                                          {"ground", Ground},
                                                          {"water", Water},
                                                          {"rock", Rock},
                                                          {"tree", Tree},
                                                          {"crate", Crate},
                                                          {"barrel", Barrel},
                                                          {"ramp", Ramp},
                                                          {"hazard", Hazard},
                                                          {"fence", Fence},
                                                          {"chainsaw", Chainsaw},
                                                          {"bullet", BulletShot},
                                                          {"parachute", Parachute},
                                                          {"chest", Chest},
                                                          {"container", Container},
                                                          {"bollard", Bollard},
                                                          {"pier", Pier},
                                                          {"cliff", Cliff},
                                                          {"bush", Bush},
                                                          {"trafficCone", TrafficCone},
                                                          {"tyreStack", TyreStack},
                                                          {"boat", Boat},
                                                          {"barrier", Barrier},
                                                          {"post", Post},
                                                          {"patch", Patch},
                                                          {"stripe", Stripe}};
    return recipes;
}

// Everything built so far, emptied by ClearModelCache. The maps keep their entries in place when
// others are added, so a reference from GetModel survives later insertions, but not the removal of
// its own entry.
struct Cache {
    std::map<std::string, Model> models;
    std::map<std::tuple<std::string, float, float, float, float>, MaterialPtr> materials;
    std::map<std::tuple<float, float, float>, TexturePtr> flags;
    // Kept apart from models so that an unknown name is never stored there and is looked up afresh
    // each time.
    std::unique_ptr<Model> plain;
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Returns the cached model or builds it on first use. For an unknown name it sets known to false
// and returns the plain box. The reference is good until the cache is cleared or the same name is
// registered again, so callers should not store it.
const Model& GetModel(const std::string& name, bool& known) {
    Cache& cache = TheCache();
    auto it = cache.models.find(name);
    known = true;
    if (it != cache.models.end()) return it->second;
    const Recipe* recipe = nullptr;
    // Built-in recipes come first. A ground registered under a built-in name is stored but never
    // used.
    if (auto builtIn = Recipes().find(name); builtIn != Recipes().end()) recipe = &builtIn->second;
    if (auto custom = CustomRecipes().find(name); !recipe && custom != CustomRecipes().end())
        recipe = &custom->second;
    if (!recipe) {
        known = false;
        if (!cache.plain) cache.plain = std::make_unique<Model>(PlainBox());
        return *cache.plain;
    }
    Model model = (*recipe)();
    // Cars, balls and links come by the dozen in a big match: each gets a low-detail twin of its round
    // parts, built by the same recipe.
    const bool many = name == "chainLink" ||
                      std::count(CarModelNames().begin(), CarModelNames().end(), name) != 0 ||
                      std::count(BallModelNames().begin(), BallModelNames().end(), name) != 0;
    if (many) {
        // A car's wheels and trim: the body alone gives its shape and shadow in a crowd.
        if (std::count(CarModelNames().begin(), CarModelNames().end(), name) != 0)
            for (Part& part : model.parts)
                part.crowdDetail = part.name == "detail";
        // The second run of the recipe gives the same parts in the same order, which is what
        // allows pairing them by index below.
        Model coarse;
        {
            // Applies to meshes built while it is in scope. The extra braces end it straight after
            // the recipe, so later models come out in full detail.
            MeshBuilder::LowDetail scope;
            coarse = (*recipe)();
        }
        for (size_t i = 0; i < model.parts.size() && i < coarse.parts.size(); ++i) {
            Part& part = model.parts[i];
            // Kept when it has at most four fifths of the full mesh's triangles: for a mesh of
            // 100, a coarse one of 80 is used and one of 81 is not. Multiplying both sides keeps
            // the test in whole numbers.
            const MeshPtr& low = coarse.parts[i].mesh;
            // Only where it saves a good share; otherwise the full mesh is drawn at every size.
            if (part.name != coarse.parts[i].name || !low ||
                low->triangleCount() * 5 > part.mesh->triangleCount() * 4)
                continue;
            // Done once before the mesh enters the cache, so each object that uses this coarse
            // mesh gets the smoothed version.
            StoreSmoothNormals::Smooth(*low);
            part.lowDetail = low;
        }
    }
    return cache.models.emplace(name, std::move(model)).first->second;
}

// Hands out one material per shader, exact colour and outline choice. Parts that match share it,
// so changing a returned material changes them all. A part that needs its own, like the flag's
// cloth, must not come through here.
MaterialPtr SharedMaterial(const std::string& shader, Color c, bool outline) {
    // The suffix only separates materials without an outline from those with one in the map. The
    // shader itself is created under its plain name below.
    auto key = std::make_tuple(shader + (outline ? "" : "/flat"), c.r, c.g, c.b, c.a);
    // The lookup inserts an empty entry for a new key, and the reference lets the code below fill
    // it in place.
    auto& slot = TheCache().materials[key];
    if (!slot) {
        slot = Material::Make(c, shader);
        if (!outline) slot->outlineWidth = 0.f;
        // These two shaders never get an outline or a shadow here, even if the part's own settings
        // leave them on.
        if (shader == "Zone" || shader == "Water") {
            slot->outlineWidth = 0.f;
            slot->castShadows = false;
        }
        if (shader == "Zone") slot->receiveShadows = false;
    }
    return slot;
}

// Keeps the outside tint's radius on the ring's size while the ring is shown.
class ZoneTintFollower : public Component {
  public:
    // The ring's mesh has a radius of 0.5, so half the world scale is the radius in world units: a
    // scale of 60 gives 30. ZoneTint::Current is shared, so with two rings the last one updated
    // decides the value.
    void LateUpdate() override {
        ZoneTint& tint = ZoneTint::Current();
        tint.enabled = true;
        tint.radius = transform()->lossyScale().x * 0.5f;
    }
    // Sets the tint as soon as the ring is enabled instead of waiting for the next LateUpdate.
    void OnEnable() override { LateUpdate(); }
    void OnDisable() override { ZoneTint::Current().enabled = false; }
};

}  // namespace

// Paints equal horizontal stripes in list order, starting at row 0. Sizes below 1 are raised to 1,
// and an empty list gives one stripe in the default colour.
TexturePtr MakeFlagTexture(const std::vector<Color>& stripes, int width, int height) {
    auto tex = std::make_shared<Texture>();
    tex->name = "flag";
    tex->width = std::max(1, width);
    tex->height = std::max(1, height);
    tex->repeat = false;
    // Nearest filtering keeps the borders between stripes sharp on such a small picture.
    tex->filterNearest = true;
    tex->pixels.resize(static_cast<size_t>(tex->width) * tex->height * 4);
    // At least 1, because n - 1 below is unsigned and would wrap round to a huge number at zero.
    size_t n = std::max<size_t>(1, stripes.size());
    auto to8 = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); };
    for (int y = 0; y < tex->height; ++y) {
        // Spreads the rows evenly over the stripes. With 3 stripes and 8 rows, rows 0 to 2 get the
        // first, 3 to 5 the second, and 6 and 7 the third.
        size_t band = std::min(n - 1, static_cast<size_t>(y) * n / static_cast<size_t>(tex->height));
        Color c = stripes.empty() ? Color{} : stripes[band];
        for (int x = 0; x < tex->width; ++x) {
            size_t i = (static_cast<size_t>(y) * tex->width + x) * 4;
            tex->pixels[i] = to8(c.r);
            tex->pixels[i + 1] = to8(c.g);
            tex->pixels[i + 2] = to8(c.b);
            // The flag is always opaque: the alpha of the stripe colours is ignored.
            tex->pixels[i + 3] = 255;
        }
    }
    return tex;
}

// Built on the first call and shared by all callers after that. It lives outside the cache, so
// ClearModelCache does not drop it.
TexturePtr GuideLineTexture() {
    static TexturePtr tex = [] {
        auto t = std::make_shared<Texture>();
        t->name = "guideLine";
        t->width = 32;
        t->height = 16;
        t->repeat = true;
        t->pixels.assign(static_cast<size_t>(t->width) * t->height * 4, 0);
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) {
                // A chevron with its tip on the middle row, furthest along +u: it points the way the
                // line runs, from the car to the circle.
                float u = (static_cast<float>(x) + 0.5f) / t->width,
                      v = (static_cast<float>(y) + 0.5f) / t->height;
                // Moving away from the middle row raises d, which shifts the lit strip back along
                // u. On the middle row it covers u = 0.5 to 0.82, and at the top and bottom edges
                // about 0.1 to 0.42, which makes the arrow shape.
                float d = u + std::fabs(v - 0.5f) * 0.8f - 0.2f;
                bool on = d > 0.3f && d < 0.62f;
                size_t i = (static_cast<size_t>(y) * t->width + x) * 4;
                t->pixels[i] = t->pixels[i + 1] = t->pixels[i + 2] = 255;
                // The picture is white throughout and only alpha differs, so the line's own colour
                // shows through. The space between arrows stays faintly visible, so the line looks
                // unbroken.
                t->pixels[i + 3] = on ? 230 : 40;
            }
        return t;
    }();
    return tex;
}

// Adds a root named after the model under the target, with one child per part, and returns that
// root. An unknown name logs a warning and still gives a visible box, so the result can be used
// the same way.
GameObject* CreateModel(GameObject& target, const std::string& model, Color color) {
    bool known = true;
    const Model& m = GetModel(model, known);
    if (!known) Log::Warning(Str("Unknown model '", model, "': showing a plain box"));
    Scene* scene = target.scene();
    GameObject* root = scene->CreateGameObject(model, target.transform());
    // The target's layer is copied to the root and to each child here, so the whole model is on
    // the same layer as its owner.
    root->layer = target.layer;
    for (const Part& part : m.parts) {
        GameObject* child = scene->CreateGameObject(part.name, root->transform());
        child->layer = target.layer;
        auto* r = child->AddComponent<MeshRenderer>();
        r->mesh = part.mesh;
        // Null for parts without a coarse mesh that saves enough, and for models that do not come
        // in crowds.
        r->lowDetailMesh = part.lowDetail;
        r->castShadows = part.castShadows;
        r->crowdDetail = part.crowdDetail;
        if (part.flagCloth) {
            // Cars of one colour share the stripe texture. Alpha is left out of the key because
            // the flag is painted opaque.
            auto key = std::make_tuple(color.r, color.g, color.b);
            auto& tex = TheCache().flags[key];
            if (!tex) {
                Color dark{color.r * 0.55f, color.g * 0.55f, color.b * 0.55f, 1.f};
                // The default flag: the car's colour, white, and a tone at 55 percent of the car's
                // colour.
                tex = MakeFlagTexture({color, kWhite, dark});
            }
            // Each flag gets its own material: its picture is changed per car.
            auto mat = Material::Make(kWhite, "Standard");
            mat->mainTexture = tex;
            mat->outlineWidth = 0.f;
            r->SetSharedMaterial(mat);
        } else {
            // A part that is not tinted gets white, so its vertex colours show as built.
            Color c = part.tinted ? color : kWhite;
            // A caller's alpha fades only the tinted parts. The ring's wall with 0.3 and a caller
            // alpha of 0.5 ends up at 0.15, while a car's wheels stay solid.
            c.a = part.alpha * (part.tinted ? color.a : 1.f);
            r->SetSharedMaterial(SharedMaterial(part.shader, c, part.outline));
            // Opaque parts get the edge shading's smoothed normals and outline scale.
            if (part.shader == "Standard" && c.a >= 0.999f && part.outline)
                child->AddComponent<StoreSmoothNormals>();
        }
    }
    if (model == "killZoneRing") root->AddComponent<ZoneTintFollower>();
    // Runs last, because the hooks search the finished children by name and move them or add
    // components to them.
    if (m.extra) m.extra(*root, color);
    return root;
}

// For callers that do not need the root. The model still hangs under the target.
void AttachModel(GameObject& target, const std::string& model, Color color) {
    CreateModel(target, model, color);
}

// Looks only at the recipe tables, the same two GetModel searches, so it builds nothing.
bool HasModel(const std::string& model) {
    return Recipes().count(model) != 0 || CustomRecipes().count(model) != 0;
}

// Stores a recipe that holds its own copy of the look, so the caller's may go away. The mesh is
// built when the model is first asked for, not here.
void RegisterGroundModel(const std::string& name, const GroundLook& look) {
    CustomRecipes()[name] = [look] { return PaintedGround(look); };
    // Drops a model built from an earlier look of this name, which GetModel would otherwise keep
    // returning. Objects already made are not rebuilt.
    TheCache().models.erase(name);
}

// Besides listing the cars, this tells GetModel which models get coarse meshes and which have a
// "detail" part to drop in a crowd, so a new car must be added here as well as to Recipes.
const std::vector<std::string>& CarModelNames() {
    static const std::vector<std::string> names = {"buggy", "pickup",  "sports", "van",  "truck",
                                                   "jeep",  "formula", "bubble", "tank", "hover"};
    return names;
}

// Also read by GetModel: the balls named here get coarse meshes, but none of their parts is marked
// as crowd trim.
const std::vector<std::string>& BallModelNames() {
    static const std::vector<std::string> names = {"spiked", "smooth", "cube",  "star",
                                                   "wheel",  "skull",  "donut", "mine"};
    return names;
}

// Built-in models only, in the map's alphabetical order. The list is made once, so grounds
// registered at run time do not appear in it.
const std::vector<std::string>& ModelNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (auto& [name, recipe] : Recipes())
            out.push_back(name);
        return out;
    }();
    return names;
}

// Counts the full meshes, not the coarse ones. It builds and caches the model if needed, and an
// unknown name gives the plain box's count without a warning.
size_t ModelTriangles(const std::string& model) {
    bool known = true;
    const Model& m = GetModel(model, known);
    size_t n = 0;
    for (const Part& p : m.parts)
        n += p.mesh->triangleCount();
    return n;
}

// Forgets built models, materials and flag textures, so the next use makes new ones. The recipes
// stay registered. It must not run while a reference from GetModel is still in use, for example
// from a hook called by CreateModel.
void ClearModelCache() {
    Cache& cache = TheCache();
    cache.models.clear();
    cache.materials.clear();
    cache.flags.clear();
    cache.plain.reset();
}

}  // namespace td
