#pragma once
// GameQualitySettings: the two graphics levels the player picks with the settings toggle. High draws
// lit materials, shadows and every light; low draws everything unlit without shadows. The choice is
// stored ("LOW") and applied again whenever the component starts.
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"

namespace td {

enum class LightQuality { UNLIT = 0, LIT = 1, PHYSICAL = 2 };
enum class ShadowQuality { NONE = 0, LOW = 1, HIGH = 2 };

class GameQualitySettings : public Component {
  public:
    // The last one started; the shared operations work on its materials.
    static inline GameQualitySettings* i = nullptr;
    // Whether a start applies the low level: the command line's level, else the stored choice.
    static bool StartsLow();

    // The toggle's tick, shown while the level is high.
    Ref<Image> checkImage;
    LightQuality lightQualityInitial = LightQuality::PHYSICAL;
    ShadowQuality shadowQualityInitial = ShadowQuality::LOW;
    // Materials whose shader follows the light level; empty at start means the scene's lit ones.
    std::vector<MaterialPtr> affectedMaterials;
    bool low = false;
    // Shadow map sides for the two shadow levels (texels).
    int highShadowMapSize = 1024;
    int lowShadowMapSize = 512;
    // What a level draws besides its light and shadows. The low level is for machines that cannot
    // keep the frame rate, so it also gives up the edge shading, the water's blending and some smoke.
    struct LevelLook {
        bool outlines = true;
        float outlineMinPixels = 0.f;
        bool blendedWater = true;
        int maxParticles = 400;  // 0 for no limit
        float renderScale = 1.f;
        bool smoothStretch = true;
        // Cars, balls and links smaller on screen than this radius (pixels) show their simpler mesh.
        float lowDetailPixels = 0.f;
        // Name tags shown at once (the nearest); 0 for all. Above a default match's car count.
        int maxLabels = 0;
        // Moving renderers drawn in full at once (the nearest); 0 for all. Beyond them the simpler
        // mesh, and no edge under crowdOutlinePixels of radius. Above a default match's nine cars.
        int crowdMovers = 0;
        float crowdOutlinePixels = 0.f;
        // How fast the movers drawn in full fall as the crowd grows past crowdMovers (0: they do not),
        // and whether the crowd's trim goes without its edge.
        float crowdShrink = 0.f;
        bool crowdBareTrim = false;
        // The 3D picture's render scale behind a dialog's backdrop at least veilOpacity opaque.
        float veiledRenderScale = 1.f;
        float veilOpacity = 1.f;
        bool veiledSmoothStretch = true;
    };
    LevelLook highLook;
    LevelLook lowLook{true, 10.f, false, 200, 1.f, true, 0.f, 0};

    // The settings' on/off toggles slide at this speed (per second): the toolkit's own value.
    static inline float& animationSpeed = Switch::animationSpeed;
    static inline LightQuality lightQuality = LightQuality::PHYSICAL;
    static inline ShadowQuality shadowQuality = ShadowQuality::HIGH;
    static inline bool isHigh = true;
    // Per-object material copies that follow the light level too; the render settings keep the list.
    static inline std::vector<std::weak_ptr<Material>>& tempMatrials = RenderQuality::Current().tempMaterials;

    // Flips between high and low, stores the choice and forgets pooled effects made for the old level.
    void SwapQuality();
    static void SetLightQuality(LightQuality quality);
    static void SetShadowQuality(ShadowQuality quality);
    // The shader name materials get for a light level.
    static const char* ShaderFor(LightQuality quality);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static void ApplyHigh();
    static void ApplyLow();
    static void ApplyLook(const LevelLook& look);
    void Apply();
};

}  // namespace td
