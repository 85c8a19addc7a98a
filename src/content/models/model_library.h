#pragma once
// The game's models, built in code from primitives: cars, balls, chain links, flags, drops, the
// kill-zone ring and arena pieces. Meshes are built once per model name and shared by every object
// that shows the model; the caller's colour paints the model's main parts.
//
// Sizes (before any scaling of the object): cars about 1 unit long facing +Z with the wheels on y = 0;
// balls 1 unit across centred on the origin; a chain link 0.4 long along +Z; the flag's pole 0.6 high
// from y = 0; the kill-zone ring a wall of radius 0.5 from y = 0 to 1 (scale it by the diameter and the
// wall height); "ground" a disc of radius 20 with its top at y = 0; "water" a 60 x 60 wave plane.
#include <string>
#include <vector>

#include "platform/render.h"

namespace td {

// Creates the model's objects as children of `target`, under one child named after the model.
// An unknown name writes a log line and shows a plain box.
void AttachModel(GameObject& target, const std::string& model, Color color);
// The same, answering the model's root object (the child of `target`).
GameObject* CreateModel(GameObject& target, const std::string& model, Color color);

bool HasModel(const std::string& model);
const std::vector<std::string>& CarModelNames();
const std::vector<std::string>& BallModelNames();
const std::vector<std::string>& ModelNames();
// Triangles drawn for one instance of the model (outline and shadow passes not counted).
size_t ModelTriangles(const std::string& model);

// A painted ground disc of `radius` with its top at y = 0: rings of colour from the centre out (paths,
// beaches, painted lines), the shade of each varied a little over the surface, and a side of colour
// `rim` reaching `rimDepth` down.
struct GroundBand {
    float outerRadius = 0.f;
    Color color;
};
struct GroundLook {
    float radius = 20.f;
    std::vector<GroundBand> bands;  // centre out; the last one reaches `radius`
    Color rim{0.6f, 0.6f, 0.6f, 1.f};
    float rimDepth = 1.f;
    float variation = 0.06f;
    int segments = 48;
    float ringSpacing = 1.6f;  // the longest radial step, so the shading varies within a wide ring
};
// Registers the ground model `name`, built when first shown; registering a name again replaces it.
void RegisterGroundModel(const std::string& name, const GroundLook& look);

// A flag picture of horizontal stripes, top first (two or three colours look best).
TexturePtr MakeFlagTexture(const std::vector<Color>& stripes, int width = 32, int height = 20);
// The guide line's picture: light chevrons pointing along +u on a clear ground; scroll it by offsetting.
TexturePtr GuideLineTexture();
// Forgets the shared meshes and materials (tests that count smoothing runs start clean).
void ClearModelCache();

}  // namespace td
