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

// A flag picture of horizontal stripes, top first (two or three colours look best).
TexturePtr MakeFlagTexture(const std::vector<Color>& stripes, int width = 32, int height = 20);
// The guide line's picture: light chevrons pointing along +u on a clear ground; scroll it by offsetting.
TexturePtr GuideLineTexture();
// Forgets the shared meshes and materials (tests that count smoothing runs start clean).
void ClearModelCache();

}  // namespace td
