/*
 * Switches the picture between a high and a low level by writing to the shared RenderQuality and
 * to the shader names of materials. Start collects the materials, picks the level and publishes
 * the object through i before applying it; SwapQuality later flips the level and saves it. The
 * setters read their lists and looks through i and use defaults while it is null.
 */
#include "presentation/game_quality_settings.h"

#include <algorithm>

#include "foundation/data.h"
#include "presentation/particle_manager.h"

namespace td {

const char* GameQualitySettings::ShaderFor(LightQuality quality) {
    switch (quality) {
        case LightQuality::UNLIT:
            return "Unlit";
        case LightQuality::LIT:
        case LightQuality::PHYSICAL:
            return "Standard";
    }
    // Reached only by a value outside the listed enumerators.
    return "Unlit";
}

void GameQualitySettings::SetLightQuality(LightQuality quality) {
    // Stored first, because SetShadowQuality below reads it.
    lightQuality = quality;
    const char* shader = ShaderFor(quality);
    if (i)
        for (const MaterialPtr& m : i->affectedMaterials)
            if (m) m->shader = shader;
    // The shadow level depends on the light level.
    SetShadowQuality(shadowQuality);
    // The list holds weak references, so it keeps no material alive; entries whose material is
    // gone are removed here to stop it growing.
    std::erase_if(tempMatrials, [](const std::weak_ptr<Material>& m) { return m.expired(); });
    for (const auto& weak : tempMatrials)
        if (auto m = weak.lock()) m->shader = shader;
}

void GameQualitySettings::SetShadowQuality(ShadowQuality quality) {
    // The forced NONE is also stored, so going back to a lit level does not bring the earlier
    // shadows back; they must be set again.
    if (lightQuality == LightQuality::UNLIT) quality = ShadowQuality::NONE;
    shadowQuality = quality;
    RenderQuality& render = RenderQuality::Current();
    render.shadows = quality != ShadowQuality::NONE;
    // Hard shadows only: one comparison per pixel is what a software rasteriser can afford.
    render.softShadows = false;
    // With shadows off, the map size keeps its last value.
    if (quality != ShadowQuality::NONE) {
        const bool high = quality == ShadowQuality::HIGH;
        render.shadowMapSize = i ? (high ? i->highShadowMapSize : i->lowShadowMapSize) : (high ? 1024 : 512);
    }
}

// Copies a look into the shared settings and pulls numbers into range on the way: a render scale
// of 0.1 becomes 0.25, and a negative count becomes 0.
void GameQualitySettings::ApplyLook(const LevelLook& look) {
    RenderQuality& render = RenderQuality::Current();
    render.outlines = look.outlines;
    render.outlineMinPixels = std::max(0.f, look.outlineMinPixels);
    render.blendedWater = look.blendedWater;
    render.maxParticles = std::max(0, look.maxParticles);
    render.renderScale = std::clamp(look.renderScale, 0.25f, 1.f);
    render.smoothStretch = look.smoothStretch;
    render.lowDetailPixels = std::max(0.f, look.lowDetailPixels);
    render.maxLabels = std::max(0, look.maxLabels);
    render.crowdMovers = std::max(0, look.crowdMovers);
    render.crowdOutlinePixels = std::max(0.f, look.crowdOutlinePixels);
    render.crowdShrink = std::clamp(look.crowdShrink, 0.f, 2.f);
    render.crowdBareTrim = look.crowdBareTrim;
    render.veiledRenderScale = std::clamp(look.veiledRenderScale, 0.25f, 1.f);
    render.veilOpacity = Clamp01(look.veilOpacity);
    render.veiledSmoothStretch = look.veiledSmoothStretch;
}

void GameQualitySettings::ApplyHigh() {
    isHigh = true;
    // Light goes before shadows: coming from the low level, the reverse order would turn HIGH into
    // NONE.
    SetLightQuality(LightQuality::PHYSICAL);
    SetShadowQuality(ShadowQuality::HIGH);
    RenderQuality::Current().pixelLightCount = 4;
    ApplyLook(i ? i->highLook : LevelLook{});
}

void GameQualitySettings::ApplyLow() {
    isHigh = false;
    // Also switches shadows off, through SetShadowQuality.
    SetLightQuality(LightQuality::UNLIT);
    RenderQuality::Current().pixelLightCount = 0;
    ApplyLook(i ? i->lowLook : GameQualitySettings{}.lowLook);
}

void GameQualitySettings::Apply() {
    if (low)
        ApplyLow();
    else
        ApplyHigh();
}

bool GameQualitySettings::StartsLow() {
    const std::optional<bool> forced = RenderQuality::Current().lowOverride;
    // An override wins over the saved choice; with neither, the game starts high.
    return forced ? *forced : Data::GetInt("LOW", 0) == 1;
}

void GameQualitySettings::Start() {
    // Without a list from the scene, the lit materials of what the scene shows follow the level.
    if (affectedMaterials.empty())
        for (MeshRenderer* r : gameObject()->scene()->FindObjectsOfType<MeshRenderer>(true))
            if (r->sharedMaterial && r->sharedMaterial->shader == "Standard")
                affectedMaterials.push_back(r->sharedMaterial);
    // Renderers can share a material, and unique drops only neighbouring duplicates, so the
    // pointers are sorted first.
    std::sort(affectedMaterials.begin(), affectedMaterials.end());
    affectedMaterials.erase(std::unique(affectedMaterials.begin(), affectedMaterials.end()),
                            affectedMaterials.end());
    low = StartsLow();
    // Must precede Apply, which reaches the material list and the looks through i.
    i = this;
    Apply();
}

void GameQualitySettings::SwapQuality() {
    low = !low;
    Apply();
    Data::Set("LOW", low ? 1 : 0);
    Data::Set("player_changed_settings", 1);
    // Pooled effects were made for the other level.
    ParticleManager::ClearPool();
}

void GameQualitySettings::Update() {
    if (Image* tick = checkImage.get()) tick->SetEnabled(isHigh);
}

void GameQualitySettings::OnDestroy() {
    // Only the object now published clears the pointer, so destroying another one leaves it in
    // place.
    if (i == this) i = nullptr;
}

}  // namespace td
