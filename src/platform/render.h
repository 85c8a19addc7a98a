#pragma once
// Drawing as game code sees it: meshes, materials, renderers, lights, lines, labels over objects,
// particles, render textures, quality settings and the immediate 2D layer. Everything here is plain
// data on the CPU; a backend (platform/gl/) turns it into pictures in the Draw phase, and headless runs
// simply never draw it. No graphics-library type appears here.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace td {

// ---------------------------------------------------------------------------------------------------
// Meshes and textures

// An indexed triangle mesh. Front faces are wound so that cross(b - a, c - a) points outwards.
// `tangents` is the smoothed-normals channel of the edge shading (xyz = smoothed normal, w = 0).
struct Mesh {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;  // per vertex; empty means white
    std::vector<Vector2> uv;
    std::vector<Vector4> tangents;
    std::vector<uint32_t> indices;
    // A mesh whose data the program may not read back (the smoothing step refuses it).
    bool readable = true;
    Bounds bounds;

    // Face normals averaged per vertex (vertices are shared only where the builder shares them).
    void RecalculateNormals();
    void RecalculateBounds();
    // Tells the backend to upload the data again; call after editing the arrays.
    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }
    size_t triangleCount() const { return indices.size() / 3; }
    // Indices inside the vertex range, arrays of matching lengths.
    bool IsValid() const;

    // Appends another mesh (already in this mesh's space).
    void Append(const Mesh& other);

  private:
    uint64_t version_ = 1;
};
using MeshPtr = std::shared_ptr<Mesh>;

// An RGBA8 picture in memory, or the colour target of a render texture (then `pixels` stays empty and
// the backend owns the picture).
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, rows top first
    bool filterNearest = false;
    bool repeat = true;
    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }
    uint64_t id() const { return id_; }

    Texture();
    // A copy is a new picture for the backend (its own id).
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    static std::shared_ptr<Texture> Solid(Color color, int size = 4);

  private:
    uint64_t version_ = 1;
    uint64_t id_;
};
using TexturePtr = std::shared_ptr<Texture>;

// A picture rendered by a camera each frame (item previews). The backend keeps the GPU side.
struct RenderTexture {
    int width = 256;
    int height = 256;
    bool depth = true;
    TexturePtr color = std::make_shared<Texture>();  // draw this in the 2D layer
};
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// ---------------------------------------------------------------------------------------------------
// Materials

// Shaders by name: "Standard" (flat lit, shadows, outline), "Unlit", "Transparent" (lit, alpha blended,
// no outline), "Zone" (unlit, alpha blended, both sides), "Water" (lit, gentle swell, alpha).
// An unknown name draws as "Standard".
class Material {
  public:
    std::string shader = "Standard";
    Color color{1.f, 1.f, 1.f, 1.f};
    TexturePtr mainTexture;
    Vector2 mainTextureOffset{0.f};
    Vector2 mainTextureScale{1.f};
    // Blended and drawn after the solid objects; a colour with alpha below 1 is drawn so as well.
    bool transparent = false;
    bool castShadows = true;
    bool receiveShadows = true;
    // Edge shading: outline width in world units at scale 1 ("_Scale" divides it); 0 turns it off.
    float outlineWidth = 0.025f;
    Color outlineColor{0.08f, 0.08f, 0.1f, 1.f};

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.f) const;
    bool HasFloat(std::string_view name) const;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
    static std::shared_ptr<Material> Make(Color color, std::string shader = "Standard");

  private:
    std::vector<std::pair<std::string, float>> floats_;
};
using MaterialPtr = std::shared_ptr<Material>;

// ---------------------------------------------------------------------------------------------------
// Components the renderer draws

class MeshRenderer : public Component {
  public:
    MeshPtr mesh;
    // A simpler version of `mesh` (same size and place), drawn while the object's radius on screen is
    // under the quality's lowDetailPixels, and drawn into the sun's shadow map, which is too coarse to
    // show the difference. Null: `mesh` everywhere.
    MeshPtr lowDetailMesh;
    // Trim (a car's wheels and fittings, a flag's pole): among the movers of a crowd beyond those
    // drawn in full it may go without its edge (crowdBareTrim); the body beside it keeps its own.
    bool crowdDetail = false;
    MaterialPtr sharedMaterial;
    bool castShadows = true;
    // Stays where it is (the arena's ground, obstacles, scenery and props): its shadow is drawn once
    // into a cached map, which is drawn again only when such a renderer goes, moves or appears.
    bool isStatic = false;

    // The renderer's own material: copies the shared one on first use, like giving it its own copy.
    Material* material();
    bool hasOwnMaterial() const { return ownMaterial_; }
    void SetSharedMaterial(MaterialPtr m) {
        sharedMaterial = std::move(m);
        ownMaterial_ = false;
    }

    // The mesh's bounds in world space (box around the transformed corners). Utilities that need
    // "the size of what is drawn" use this; subclasses may override it.
    virtual Bounds worldBounds() const;
    // The same for a localToWorld matrix the caller has already worked out.
    Bounds WorldBoundsUnder(const glm::mat4& localToWorld) const;

  private:
    bool ownMaterial_ = false;
};

// Marks every renderer of `root` and its children, inactive ones too, as staying where it is.
void MarkStatic(GameObject& root);

// Where play happens: a round area whose disc is centred on the object (the ground's top) and the
// height above it that what moves reaches. The sun's cached shadow map is fitted to it; without one
// the map is fitted to the static casters.
class ShadowArea : public Component {
  public:
    float radius = 20.f;
    float height = 3.f;
};

enum class LightType { Directional };

class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Color color{1.f, 0.97f, 0.92f, 1.f};
    float intensity = 1.f;
    // Hemisphere ambient: `ambient` lights faces turned to the sky, `groundAmbient` faces turned to
    // the ground; without a ground colour it is 70 % of the sky's.
    Color ambient{0.45f, 0.48f, 0.55f, 1.f};
    std::optional<Color> groundAmbient;
    Color GroundAmbient() const {
        return groundAmbient.value_or(Color{ambient.r * 0.7f, ambient.g * 0.7f, ambient.b * 0.7f, 1.f});
    }
    bool shadows = true;
    // The light shines along the object's forward axis.
    Vector3 direction() const { return transform()->forward(); }
    // The enabled light of the active scene (first found), or null.
    static Light* main();
};

class LineRenderer : public Component {
  public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    float width = 0.2f;
    Color color{1.f, 1.f, 1.f, 1.f};
    MaterialPtr material;  // texture and offset scroll along the line; null draws plain colour
    // The texture repeats once per `textureLength` units of line.
    float textureLength = 1.f;
    // Lifted slightly above the ground and laid flat (true) or turned to face the camera.
    bool flat = true;
};

// Text over an object that always faces the screen: name tags, floating coin texts.
class WorldLabel : public Component {
  public:
    std::string text;
    bool richText = false;     // false shows the text literally (names the player typed)
    float worldHeight = 0.5f;  // height of a line in world units at the object's place
    float minPixels = 11.f;    // never smaller on screen than this
    float maxPixels = 40.f;
    Color color{1.f, 1.f, 1.f, 1.f};
    Color outline{0.f, 0.f, 0.f, 0.85f};
    Vector3 offset{0.f};  // world offset from the object's position
};

// A particle system: spawns billboards in bursts or at a rate and moves them on the game clock.
struct ParticleSettings {
    float duration = 1.f;  // seconds the emitter emits
    bool loop = false;
    int burst = 10;    // particles at the start
    float rate = 0.f;  // particles per second while emitting
    float lifetime = 0.8f;
    float lifetimeJitter = 0.2f;
    float speed = 3.f;
    float speedJitter = 1.f;
    float spread = 180.f;  // degrees around `direction`; 180 is a sphere
    Vector3 direction{0.f, 1.f, 0.f};
    Vector3 gravity{0.f, -6.f, 0.f};
    float drag = 0.5f;
    float startSize = 0.3f;
    float endSize = 0.05f;
    Color startColor{1.f, 0.8f, 0.3f, 1.f};
    Color endColor{0.4f, 0.4f, 0.4f, 0.f};
    bool additive = false;
    int maxParticles = 64;
};

class ParticleSystem : public Component {
  public:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0.f;
        float lifetime = 1.f;
    };
    ParticleSettings settings;
    // Sizes, speeds and gravity scale with this and with the object's scale (effects on grown cars).
    float scale = 1.f;
    float effectiveScale() const;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the particles by dt (Update calls it with the frame time).
    void Simulate(float dt);

    void OnEnable() override { Play(); }
    void Update() override;
    ~ParticleSystem() override;
    // Particles alive in every system together; emitters stop adding while the quality's budget is full.
    static int LiveParticles() { return live_; }

  private:
    void Emit(int count);
    void Forget(size_t count);
    static inline int live_ = 0;
    std::vector<Particle> particles_;
    float elapsed_ = 0.f;
    float emitCarry_ = 0.f;
    bool playing_ = false;
};

// A camera component beside a Camera that renders into a texture instead of the screen.
class CameraTarget : public Component {
  public:
    RenderTexturePtr target;
    // Layers this camera draws (bit n for layer n): item previews show only their own layer.
    uint32_t layerMask = 0xffffffffu;
};

// The tint of everything outside the safe circle around the world origin (the kill zone's outside).
struct ZoneTint {
    bool enabled = false;
    float radius = 10.f;
    Color color{1.f, 0.35f, 0.6f, 0.25f};  // alpha is the strength
    static ZoneTint& Current();
};

// ---------------------------------------------------------------------------------------------------
// Quality

struct RenderQuality {
    bool shadows = true;
    // A command-line override of `shadows` for measurements; the quality switch leaves it alone.
    std::optional<bool> shadowsOverride;
    // A command-line choice of the graphics level (true: low) that wins over the stored one, unstored.
    std::optional<bool> lowOverride;
    // Lights drawn per pixel: 0 draws every material unlit; the second light needs 2 or more.
    int pixelLightCount = 4;
    // Linear filtering of the shadow comparison (softer edge, more work per pixel) or one hard lookup.
    bool softShadows = false;
    int shadowMapSize = 1024;     // texels per side; clamped to [256, 4096]
    float shadowDistance = 40.f;  // world units covered around the camera's focus
    bool outlines = true;
    // Objects smaller than this in the drawn 3D picture (radius in its pixels, so a reduced render
    // scale counts) get no edge: a chain link's edge is a few pixels, yet costs its triangles twice.
    float outlineMinPixels = 0.f;
    // Objects with a low-detail mesh draw it while their radius in the drawn 3D picture is under this
    // many pixels: the software driver sets up every triangle on the main thread, however small.
    float lowDetailPixels = 0.f;
    // Labels over objects drawn at once, the nearest to the camera; 0 for no limit.
    int maxLabels = 0;
    // In a crowd only this many moving renderers in view (cars' parts, links, balls), the nearest to
    // the camera, draw in full; 0 for no limit. Beyond them a renderer draws its low-detail mesh, and
    // one smaller than crowdOutlinePixels (radius in the drawn picture) no edge: at 64 cars the links
    // alone were a third of all triangles, each set up twice.
    int crowdMovers = 0;
    float crowdOutlinePixels = 0.f;
    // The more movers in view past crowdMovers, the fewer draw in full: crowdMovers times
    // (crowdMovers / movers) to this power, so the full-detail work falls as the crowd grows instead
    // of staying at the limit; 0 keeps crowdMovers.
    float crowdShrink = 0.f;
    // The crowd's trim (MeshRenderer::crowdDetail) draws without edge; it still casts its shadow,
    // most of a low car's.
    bool crowdBareTrim = false;
    // The 3D picture is drawn at this fraction of the window's size and stretched (0.25 to 1); text
    // and the 2D layer stay at full size. Software rendering is bound by pixels on few cores.
    float renderScale = 1.f;
    // The reduced picture stretched with filtering (smooth) or by repeating pixels (blocky, cheaper).
    bool smoothStretch = true;
    // Behind a dialog's see-through backdrop over the whole screen at least veilOpacity opaque, the
    // 3D picture is drawn at no more than this render scale: under a dark veil a softer picture
    // hardly shows, and a crowd fighting on behind the dialog costs full-size pixels otherwise.
    float veiledRenderScale = 1.f;
    float veilOpacity = 1.f;
    // That picture stretched with filtering or by repeating pixels (under the veil the blocks hardly
    // show, and the filtered stretch costs as much as the pixels it saved).
    bool veiledSmoothStretch = true;
    // A command-line choice of renderScale for measurements; the quality levels leave it alone.
    std::optional<float> renderScaleOverride;
    // Water blended over what lies below it; false draws it as a solid surface (no blending work).
    bool blendedWater = true;
    // The largest particle on screen, as a share of the view's height (effects of grown cars).
    float maxParticleSize = 0.5f;
    // Particles alive at once in all effects; 0 for no limit. Each blended billboard costs pixels, and
    // with many cars the kills come so fast that smoke would cover the screen several times over.
    int maxParticles = 0;
    bool vsync = true;
    int frameRateCap = 0;  // frames per second; 0 for none
    // Materials copied for single objects; the quality switch updates them along with the shared ones.
    std::vector<std::weak_ptr<Material>> tempMaterials;
    // Adds to tempMaterials, forgetting copies that are gone, so the list does not grow with play time.
    void AddTempMaterial(const std::shared_ptr<Material>& material);

    static RenderQuality& Current();
};

// ---------------------------------------------------------------------------------------------------
// The 2D layer: immediate calls during the frame, drawn over the 3D picture in call order (then by
// `order`), cleared after drawing. Coordinates are pixels of the drawable from the top-left corner.

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};
// The parts of `r` outside `hole` as up to four strips (above, below, left and right of it) written to
// `out`; returns their count. All of `r` when the two do not meet.
int RectOutside(const Rect& r, const Rect& hole, Rect (&out)[4]);

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    float size = 24.f;  // pixel height of a line
    Color color{1.f, 1.f, 1.f, 1.f};
    // With maxWidth, lines align inside [x, x + maxWidth]; without, Center centres them on x and
    // Right ends them at x.
    TextAlign align = TextAlign::Left;
    bool richText = true;               // false: tags are shown as typed (player names)
    Color outline{0.f, 0.f, 0.f, 0.f};  // alpha 0: no outline
    float maxWidth = 0.f;               // wraps at spaces when positive
};

// One run of laid-out rich text: a piece of text or a sprite, with its size factor and colour.
struct RichTextRun {
    std::string text;
    int sprite = -1;  // >= 0: the sprite with that index instead of text
    float sizeFactor = 1.f;
    Color color{1.f, 1.f, 1.f, 1.f};
    bool newline = false;  // a line break before this run
};

// Splits text with the tags <sprite=N>, <size=P%>, </size>, <color=#RRGGBB>, <color=#RRGGBBAA>,
// <color=name>, </color>, <b>, </b> into runs. Unknown or broken tags are kept as text.
std::vector<RichTextRun> ParseRichText(std::string_view text, Color baseColor);

// 2D layer orders of what belongs to the world rather than to a screen: name tags, then edge-of-screen
// markers and the joystick, all below every canvas (canvases draw at their sorting order, 0 and up).
constexpr int kWorldLabelOrder = -1000;
constexpr int kWorldMarkerOrder = -500;

// The look of a panel drawn by Draw2D::Panel: rounded corners, a vertical gradient, an inner border and
// a soft drop shadow, all drawn in the 2D layer's one batch (no extra passes).
struct PanelStyle {
    Color top{1.f, 1.f, 1.f, 1.f};
    Color bottom{1.f, 1.f, 1.f, 1.f};
    float radius = 0.f;       // pixels
    float borderWidth = 0.f;  // pixels; a line of borderColor inside the edge
    Color borderColor{1.f, 1.f, 1.f, 0.f};
    float shadowBlur = 0.f;          // pixels; 0 draws no shadow
    Vector2 shadowOffset{0.f, 0.f};  // pixels, rows running down
    Color shadowColor{0.f, 0.f, 0.f, 0.45f};
};

class Draw2D {
  public:
    // Built-in sprites (also <sprite=N> in rich text): the first four, then icons drawn in code.
    enum class Sprite {
        Coin = 0,
        Video = 1,
        Arrow = 2,
        Circle = 3,
        Key = 4,
        Shield = 5,
        MachineGun = 6,
        Chainsaw = 7,
        Settings = 8,
        Sound = 9,
        Music = 10
    };

    static void Quad(const Rect& r, Color color, int order = 0);
    // A rounded rectangle with a gradient from `top` to `bottom` and corner radius `radius`, its edge
    // faded over `softness` pixels (1 gives a clean edge; larger values give a shadow's blur).
    static void RoundedQuad(const Rect& r, Color top, Color bottom, float radius, float softness = 1.f,
                            int order = 0);
    // A panel: its shadow, border and gradient fill, as rounded quads.
    static void Panel(const Rect& r, const PanelStyle& style, int order = 0);
    static void Image(const Rect& r, const TexturePtr& texture, Color tint = {}, int order = 0,
                      Rect uv = {0, 0, 1, 1});
    // Draws a built-in sprite in the square around `center`, rotated by `degrees` (counter-clockwise
    // on screen) about its centre.
    static void SpriteAt(Sprite sprite, Vector2 center, float halfSize, float degrees, Color tint = {},
                         int order = 0);
    static void Text(std::string_view text, Vector2 topLeft, const TextStyle& style, int order = 0);
    // Size of the text in pixels as Text would draw it.
    static Vector2 MeasureText(std::string_view text, const TextStyle& style);
    // Clips later calls of the same frame and the same `order` to a rectangle until PopClip.
    static void PushClip(const Rect& r, int order = 0);
    static void PopClip(int order = 0);

    // The backend's side: the queued commands of this frame.
    struct Command {
        enum class Kind { Quad, Image, Sprite, Text, PushClip, PopClip } kind = Kind::Quad;
        Rect rect;
        Rect uv{0, 0, 1, 1};
        Color color;
        // Quads only: the colour at the bottom edge (a vertical gradient from `color`), the corner
        // radius and the edge's fade in pixels; a plain quad has color2 == color and both zero.
        Color color2;
        float radius = 0.f;
        float softness = 0.f;
        // Quads only: the rounded rectangle whose part this quad draws (a strip of a shadow around an
        // opaque panel); zero width means the quad's own rectangle.
        Rect shape;
        TexturePtr texture;
        int sprite = 0;
        float degrees = 0.f;
        std::string text;
        TextStyle style;
        int order = 0;
    };
    static const std::vector<Command>& Commands();
    // The commands as they are drawn: by `order`, in call order within one order. A clip sorts with
    // its order like any call, so it still encloses the calls it was pushed around.
    static std::vector<Command> InDrawOrder();
    static void Clear();
    // Whether the frame's commands are kept (the default). Runs that draw nothing turn it off: calls are
    // then dropped, and callers may skip working out what they would have drawn.
    static bool enabled();
    static void SetEnabled(bool enabled);
    // Measuring needs the font; the backend installs it. Without one a glyph is size * 0.55 wide.
    using Measurer = std::function<Vector2(std::string_view, const TextStyle&)>;
    static void SetMeasurer(Measurer measurer);
};

// Screen-space markers for things outside the view (cars, drops): the anchor and angle of an arrow at
// the screen edge for a viewport position, with W and H the screen size in pixels. `seen` is false when
// the marker should be drawn.
struct ScreenMarker {
    bool seen = true;
    Vector2 anchor{0.f};  // pixels from the top-left corner
    float halfSize = 0.f;
    // The arrow's turn from pointing right, in degrees measured with rows running down (so -90 points
    // up the screen).
    float degrees = 0.f;

    static ScreenMarker ForViewport(const Vector3& viewport, int screenWidth, int screenHeight);
    // Computes the marker for a world point and draws the arrow sprite when it is off screen.
    static ScreenMarker Draw(const Vector3& worldPosition, Color tint = {1.f, 1.f, 1.f, 1.f});
};

// Headless runs draw nothing: this fills the scene's Draw slot with a hook that only forgets the
// frame's 2D commands, so they do not pile up. Returns the hook's token.
int InstallNullRenderer(Scene& scene);

// ---------------------------------------------------------------------------------------------------
// Frame statistics the backend fills after each draw (tests and the shadow benchmark read them).
// The passes of a frame, in the order they run. The zone's outside tint is part of the opaque pass
// (the lit shader applies it), so it has no pass of its own; "transparent" holds the zone's wall.
enum class RenderPass {
    Previews,     // cameras that draw into textures (item previews)
    Prepare,      // finding, culling and sorting what to draw (main thread only)
    Shadow,       // the shadow map
    Opaque,       // solid surfaces
    Outline,      // edge shading
    Lines,        // line renderers (the guide line)
    Transparent,  // blended surfaces: the zone wall, water
    Particles,    // billboards
    ScaleCopy,    // stretching a reduced 3D picture to the full size
    Layer2D,      // labels over objects and the 2D layer
    Present,      // copying the frame to the window
    Count
};
constexpr int kRenderPassCount = static_cast<int>(RenderPass::Count);
// Names as benchmarks print them.
const char* RenderPassName(RenderPass pass);

struct RenderStats {
    int drawCalls = 0;
    long triangles = 0;
    int meshRenderers = 0;
    int labels = 0;
    int particles = 0;
    // Triangles of level floors drawn without the shadow lookup, as no shadow can reach them.
    long unshadowedTriangles = 0;
    // Work done for the first time this frame (the frame log points at spikes with them): shader
    // programs linked, meshes and textures sent to the driver.
    int programsBuilt = 0;
    int meshUploads = 0;
    int textureUploads = 0;
    double frameMilliseconds = 0.0;
    // Wall time of each pass, filled only while timePasses is on: the backend waits for the
    // rasteriser after every pass, which costs a little overlap, so it is for benchmarks only.
    double passMilliseconds[kRenderPassCount] = {};
    static inline bool timePasses = false;
    static RenderStats& Last();
};

}  // namespace td
