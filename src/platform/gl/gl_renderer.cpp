#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/background_task.h"
#include "platform/engine/startup_phases.h"
#include "platform/gl/floor_shadow_split.h"
#include "platform/gl/font_atlas.h"
#include "platform/gl/gl_shaders.h"
#include "platform/gl/shadow_map.h"
#include "platform/gl/sprite_atlas.h"
#include "platform/gl/ui_atlas.h"

namespace td::gl {

namespace {

struct MeshVertex {
    float pos[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
    float smooth[3];
};
static_assert(sizeof(MeshVertex) == 48);

struct QuadVertex {
    float pos[3];
    float uv[2];
    uint8_t color[4];
    // Rounded quads of the 2D layer: the point relative to the quad's centre and the half size
    // (pixels), then the corner radius and the edge's fade; all zero for a plain quad.
    float shape[4] = {0.f, 0.f, 0.f, 0.f};
    float round[2] = {0.f, 0.f};
};

uint8_t To8(float v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f));
}

GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uniform locations looked up once per program and name.
class Program {
  public:
    GLuint id = 0;
    GLint Loc(const char* name) {
        auto it = locs_.find(name);
        if (it != locs_.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locs_.emplace(name, l);
        return l;
    }
    void Set(const char* n, int v) { glUniform1i(Loc(n), v); }
    void Set(const char* n, float v) { glUniform1f(Loc(n), v); }
    void Set(const char* n, Vector2 v) { glUniform2f(Loc(n), v.x, v.y); }
    void Set(const char* n, Vector3 v) { glUniform3f(Loc(n), v.x, v.y, v.z); }
    void Set(const char* n, Color c) { glUniform4f(Loc(n), c.r, c.g, c.b, c.a); }
    void Set(const char* n, const glm::mat4& m) {
        glUniformMatrix4fv(Loc(n), 1, GL_FALSE, glm::value_ptr(m));
    }

  private:
    std::unordered_map<std::string, GLint> locs_;
};

struct GpuMesh {
    std::weak_ptr<Mesh> source;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    long frameUsed = 0;
    // Every face of the mesh lies square to one normal (the ground, markings on it): its light is
    // worked out once per draw instead of per pixel.
    bool flat = false;
    glm::vec3 flatNormal{0.f, 1.f, 0.f};
};

// Whether every vertex normal is `normal` and every face lies square to it.
bool IsFlat(const Mesh& mesh, glm::vec3& normal) {
    if (mesh.normals.size() != mesh.positions.size() || mesh.normals.empty()) return false;
    normal = mesh.normals[0];
    for (const Vector3& n : mesh.normals)
        if (glm::dot(n, normal) < 0.99999f) return false;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Vector3& a = mesh.positions[mesh.indices[t]];
        const glm::vec3 face =
            glm::cross(mesh.positions[mesh.indices[t + 1]] - a, mesh.positions[mesh.indices[t + 2]] - a);
        const float length = glm::length(face);
        if (length > 1e-8f && std::fabs(glm::dot(face, normal)) < 0.99999f * length) return false;
    }
    return true;
}

struct GpuTexture {
    std::weak_ptr<Texture> source;
    uint64_t version = 0;
    GLuint id = 0;
    long frameUsed = 0;
};

struct GpuTarget {
    std::weak_ptr<RenderTexture> source;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

struct DrawItem {
    MeshRenderer* renderer;
    GpuMesh* mesh;
    Material* material;
    glm::mat4 model;
    float distance;
    float scaleParam;
    float farEdge;  // distance to the far side of the bounding sphere
    float radius;   // of the bounding sphere
    bool outline = true;
};

// Frustum planes from a view-projection matrix (for culling by bounding spheres).
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes)
            p /= glm::length(glm::vec3(p));
    }
    bool Sees(const Vector3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// The vertex layout of meshes, for the bound vertex array and buffer.
void SetMeshLayout() {
    auto attrib = [](GLuint index, GLint size, GLenum type, GLboolean norm, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, norm, sizeof(MeshVertex), reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, pos));
    attrib(1, 3, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, normal));
    attrib(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(MeshVertex, color));
    attrib(3, 2, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, uv));
    attrib(4, 3, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, smooth));
}

// What of the 2D layer hides the 3D picture: the last plain quad of one colour over the whole screen,
// drawn outside any clip, that is opaque (everything before it is hidden), or else a see-through one
// drawn before anything else (the backdrop of a dialog).
struct Cover {
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t index = kNone;
    bool opaque = false;
    bool found() const { return index != kNone; }
};

// A plain quad of one colour over the whole w x h screen.
bool CoversScreen(const Draw2D::Command& c, int w, int h) {
    return c.kind == Draw2D::Command::Kind::Quad && c.radius <= 0.f && c.softness <= 0.f &&
           c.color == c.color2 && c.color.a > 0.f && c.rect.x <= 0.f && c.rect.y <= 0.f &&
           c.rect.x + c.rect.width >= static_cast<float>(w) &&
           c.rect.y + c.rect.height >= static_cast<float>(h);
}

Cover FindCover(const std::vector<Draw2D::Command>& cmds, int w, int h) {
    auto coversScreen = [w, h](const Draw2D::Command& c) { return CoversScreen(c, w, h); };
    Cover cover;
    int clipDepth = 0;
    for (size_t i = 0; i < cmds.size(); ++i) {
        const Draw2D::Command& c = cmds[i];
        if (c.kind == Draw2D::Command::Kind::PushClip) ++clipDepth;
        if (c.kind == Draw2D::Command::Kind::PopClip && clipDepth > 0) --clipDepth;
        if (clipDepth == 0 && c.color.a >= 0.999f && coversScreen(c)) cover = {i, true};
    }
    if (!cover.found() && !cmds.empty() && coversScreen(cmds.front())) cover = {0, false};
    return cover;
}

// How opaque the veil over the whole 3D picture is: the most opaque see-through quad over the whole
// screen outside any clip (a dialog's backdrop; markers drawn under it may come first), 0 for none.
float VeilOpacity(const std::vector<Draw2D::Command>& cmds, int w, int h) {
    float most = 0.f;
    int clipDepth = 0;
    for (const Draw2D::Command& c : cmds) {
        if (c.kind == Draw2D::Command::Kind::PushClip) ++clipDepth;
        if (c.kind == Draw2D::Command::Kind::PopClip && clipDepth > 0) --clipDepth;
        if (clipDepth == 0 && CoversScreen(c, w, h)) most = std::max(most, c.color.a);
    }
    return most;
}

// What an opaque quad of the 2D layer, drawn outside any clip, fills for sure: whatever is drawn under
// it before it, of the 2D layer or the 3D picture, never shows (the inside of a dialog's panel).
struct Occluder {
    size_t index = Cover::kNone;  // the command that fills it
    Rect rect;                    // its part on the picture
    bool found() const { return index != Cover::kNone; }
};

// The opaque panels of the 2D layer from command `first` on, the largest first (of equal ones, the
// earliest).
std::vector<Occluder> FindOccluders(const std::vector<Draw2D::Command>& cmds, size_t first, int w, int h) {
    std::vector<Occluder> found;
    int clipDepth = 0;
    for (size_t i = first; i < cmds.size(); ++i) {
        const Draw2D::Command& c = cmds[i];
        if (c.kind == Draw2D::Command::Kind::PushClip) ++clipDepth;
        if (c.kind == Draw2D::Command::Kind::PopClip && clipDepth > 0) --clipDepth;
        if (clipDepth > 0 || c.kind != Draw2D::Command::Kind::Quad || To8(c.color.a) != 255 ||
            To8(c.color2.a) != 255 || c.shape.width > 0.f)
            continue;
        // A rounded or soft-edged quad is opaque only further in than its corner and its edge's fade
        // (without a fade it is drawn square).
        const float rim = c.softness > 0.f ? std::max(c.radius, c.softness) : 0.f;
        const float x0 = std::max(c.rect.x + rim, 0.f), y0 = std::max(c.rect.y + rim, 0.f);
        const float x1 = std::min(c.rect.x + c.rect.width - rim, static_cast<float>(w)),
                    y1 = std::min(c.rect.y + c.rect.height - rim, static_cast<float>(h));
        if (x1 > x0 && y1 > y0) found.push_back({i, {x0, y0, x1 - x0, y1 - y0}});
    }
    std::stable_sort(found.begin(), found.end(), [](const Occluder& a, const Occluder& b) {
        return a.rect.width * a.rect.height > b.rect.width * b.rect.height;
    });
    return found;
}

// Of the panels, those worth testing each mesh against (small ones hide little), a pixel in from their
// edges so that no box grazing one is taken as hidden.
std::vector<Rect> HidingRects(const std::vector<Occluder>& panels, int w, int h) {
    constexpr size_t kMost = 4;
    std::vector<Rect> rects;
    for (const Occluder& o : panels) {
        if (rects.size() == kMost || o.rect.width * o.rect.height < 0.02f * static_cast<float>(w) * h) break;
        const Rect r{o.rect.x + 1.f, o.rect.y + 1.f, o.rect.width - 2.f, o.rect.height - 2.f};
        if (r.width > 0.f && r.height > 0.f) rects.push_back(r);
    }
    return rects;
}

// Whether the box, seen through viewProj on a w x h picture, lies wholly inside one of `rects` (pixels,
// rows down) where it is on the picture. A box reaching behind the eye is never hidden.
bool HiddenBehind(const std::vector<Rect>& rects, const glm::mat4& viewProj, const Bounds& b, int w, int h) {
    if (rects.empty()) return false;
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner =
            b.center + b.extents * Vector3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
        const glm::vec4 clip = viewProj * glm::vec4(corner, 1.f);
        if (clip.w <= 0.01f) return false;
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w);
        const float y = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(h);
        x0 = i == 0 ? x : std::min(x0, x);
        x1 = i == 0 ? x : std::max(x1, x);
        y0 = i == 0 ? y : std::min(y0, y);
        y1 = i == 0 ? y : std::max(y1, y);
    }
    // The panels are cut to the picture, and so is the box: nothing is drawn beyond it.
    x0 = std::max(x0, 0.f);
    y0 = std::max(y0, 0.f);
    x1 = std::min(x1, static_cast<float>(w));
    y1 = std::min(y1, static_cast<float>(h));
    return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return x0 >= r.x && y0 >= r.y && x1 <= r.x + r.width && y1 <= r.y + r.height;
    });
}

// `r` shrunk by `by` pixels on every side and then to whole pixels: the pixels it surely holds, even
// where its edges pass near pixel centres.
Rect WholePixelsInside(const Rect& r, float by) {
    const float x0 = std::ceil(r.x + by), y0 = std::ceil(r.y + by);
    const float x1 = std::floor(r.x + r.width - by), y1 = std::floor(r.y + r.height - by);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace

struct Renderer::Impl {
    FontAtlas font;
    Program depth, particle, stretch;
    // The 2D layer's programs by kind of quad (see the quad shaders).
    enum QuadKind { kPicture, kPlain, kShape, kQuadKinds };
    // Batches also tell plain quads that cover what lies under them (drawn without blending, which
    // costs the software rasteriser a read of every pixel) from see-through ones.
    static constexpr int kSolid = kQuadKinds;
    Program quads[kQuadKinds];
    // Lit-shader variants by feature bits, and the uniforms every variant shares within one view.
    enum Feature {
        kOutline = 1,
        kUnlit = 2,
        kTexture = 4,
        kShadows = 8,
        kWater = 16,
        kZone = 32,
        kLight2 = 64,
        kFlat = 128,
        kInstanced = 256
    };
    std::map<int, Program> variants;
    struct ViewUniforms {
        glm::mat4 viewProj{1.f}, lightViewProj{1.f};
        Vector3 lightDir{0.f, -1.f, 0.f}, lightColor{1.f}, ambient{0.5f}, groundAmbient{0.35f};
        Vector3 light2Dir{0.f, -1.f, 0.f}, light2Color{0.f};
        Color zoneTint;
        float zoneRadius = 0.f, time = 0.f;
        long token = 0;
    } uniforms;
    std::map<int, long> variantToken;
    Program* Use(int features);
    UiAtlas uiAtlas;
    GLuint uiTex = 0, whiteTex = 0;
    GLuint mainFbo = 0, mainColor = 0, mainDepth = 0;
    // The 3D picture at a reduced size when the quality asks for it; the 2D layer stays sharp.
    RenderTexturePtr scaled = std::make_shared<RenderTexture>();
    int mainW = 0, mainH = 0;
    ShadowMap shadowMap;
    FloorShadowSplit floorSplit;
    GLuint dynVao = 0, dynVbo = 0, dynIbo = 0;     // lines (mesh vertices)
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;  // billboards and 2D
    GLuint instanceVbo = 0;                        // model matrices of instanced draws
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<const RenderTexture*, GpuTarget> targets;
    std::unordered_map<uint64_t, GLuint> targetColorById;
    long frame = 0;
    RenderStats stats;
    // Pass timing for benchmarks: waits for the rasteriser, then books the time since the last mark.
    // Views drawn into textures book nothing inside; their whole cost is booked as previews.
    struct PassClock {
        bool on = false;
        bool suspended = false;
        std::chrono::steady_clock::time_point last;
        void Start() {
            if (!on) return;
            glFinish();
            last = std::chrono::steady_clock::now();
        }
        void Mark(RenderPass pass, RenderStats& s) {
            if (!on || suspended) return;
            glFinish();
            auto now = std::chrono::steady_clock::now();
            s.passMilliseconds[static_cast<int>(pass)] +=
                std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        }
    } clock;

    bool Init(const std::string& fontPath, std::string& error);
    void WarmPrograms(bool lit, bool direct, const std::function<bool()>& more);
    // Uploads the 2D layer's atlas the first time something draws with it.
    void EnsureUiAtlas();
    bool uiAtlasUploaded = false;
    void PrepareText(const std::string& fontPath);
    GpuMesh* Upload(const MeshPtr& mesh);
    GLuint TextureFor(const TexturePtr& t, bool& flipped);
    void EnsureMain(int w, int h);
    GpuTarget* TargetFor(const RenderTexturePtr& rt);
    // `hidden`: pixels (rows top first) that the 2D layer covers with an opaque quad; nothing is
    // shaded there.
    void RenderView(Scene& scene, Camera& cam, int w, int h, GLuint fbo, bool withExtras,
                    uint32_t layerMask = ~0u, const Rect* hidden = nullptr);
    void DrawMesh(GpuMesh* m);
    // `count` copies of a mesh whose model matrices start at `offset` in instanceVbo.
    void DrawInstanced(GpuMesh* m, size_t offset, int count);
    void DrawLines(Scene& scene, const Camera& cam);
    void DrawParticles(Scene& scene, const Camera& cam);
    void QueueLabels(Scene& scene, Camera& cam, int w, int h);
    // Draws `cmds` from `first` on (the commands before it are hidden or already drawn); what
    // `occluder` hides is left out.
    void Draw2DLayer(const std::vector<Draw2D::Command>& cmds, size_t first, const Occluder& occluder, int w,
                     int h, GLuint fbo);
    // Stretches `texture` over the frame buffer, filtered or by repeating pixels.
    void DrawFullScreen(GLuint texture, bool smooth, int w, int h, GLuint fbo);
    // A plain quad of one colour over the whole of a w x h target (the backdrop of a dialog).
    void DrawBackdrop(Color color, int w, int h, GLuint fbo);
    // The state of screen-space quads (no depth, no culling, blended or not) and what undoes it.
    void Begin2D(int w, int h, GLuint fbo, bool blend);
    void End2D();
    void DrawOneQuad(const QuadVertex (&v)[4]);
    // Frames stay in mainFbo for ReadPixels; otherwise a shown frame is drawn straight into the window.
    bool keepFrame = true;
    // Opaque parts of this frame's 2D layer, in the pixels of the 3D picture being drawn.
    std::vector<Rect> hiddenBy;
    void Collect();
    // The font and the 2D layer's atlas baked ahead (Prepare); last, so a renderer that never initialised
    // waits for the worker before the font goes.
    std::future<void> prepared;
    bool textReady = false;  // the font is baked and Draw2D measures with it
    void BakeAtlases(const std::string& fontPath);
};

void Renderer::Impl::BakeAtlases(const std::string& fontPath) {
    if (!font.Load(fontPath)) Log::Warning("Text is not drawn: no font");
    uiAtlas.Build(MakeSpriteAtlas(), font);
}

void Renderer::Impl::PrepareText(const std::string& fontPath) {
    if (textReady) return;
    if (prepared.valid())
        prepared.get();
    else
        BakeAtlases(fontPath);
    textReady = true;
    Draw2D::SetMeasurer([this](std::string_view text, const TextStyle& style) {
        if (!font.loaded()) return Vector2(static_cast<float>(text.size()) * style.size * 0.55f, style.size);
        return font.Measure(text, style);
    });
}

bool Renderer::Impl::Init(const std::string& fontPath, std::string& error) {
    int major = 0, minor = 0;
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        error =
            "this computer's graphics driver does not offer OpenGL 3.3, which Tether Derby needs to draw.";
        return false;
    }
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    std::string why;
    // The check that the lit shader builds uses a variant the lit level's first frame draws with.
    if (Use(kTexture | kShadows | kLight2 | kZone))
        depth.id = Link(shaders::kDepthVertex, shaders::kDepthFragment, why);
    if (depth.id) shadowMap.Init(depth.id);
    auto linkQuad = [&why](const char* defines) {
        const std::string vs = std::string(defines) + shaders::kQuadVertex;
        const std::string fs = std::string(defines) + shaders::kQuadFragment;
        return Link(vs.c_str(), fs.c_str(), why);
    };
    const char* kinds[kQuadKinds] = {"", "#define PLAIN\n", "#define SHAPE\n"};
    bool quadsBuilt = depth.id != 0;
    for (int k = 0; k < kQuadKinds && quadsBuilt; ++k) {
        quads[k].id = linkQuad((std::string("#version 330 core\n#define SCREEN\n") + kinds[k]).c_str());
        quadsBuilt = quads[k].id != 0;
    }
    if (quadsBuilt) particle.id = linkQuad("#version 330 core\n");
    if (particle.id) stretch.id = linkQuad("#version 330 core\n#define COPY\n");
    if (!stretch.id) {
        Log::Error(Str("Shader build failed: ", why));
        error = "the graphics driver could not build the game's shaders.";
        return false;
    }
    StartupPhases::Mark("shaders");
    PrepareText(fontPath);
    // The atlas's pixels go up when something first draws with them (EnsureUiAtlas): the first frame
    // of the menu shows no text or sprite yet, and the upload is a copy of several megabytes.
    glGenTextures(1, &uiTex);
    glBindTexture(GL_TEXTURE_2D, uiTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    StartupPhases::Mark("font_atlas");

    uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    StartupPhases::Mark("sprite_atlas");
    glGenVertexArrays(1, &dynVao);
    glBindVertexArray(dynVao);
    glGenBuffers(1, &dynVbo);
    glGenBuffers(1, &dynIbo);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo);
    SetMeshLayout();

    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &quadVao);
    glBindVertexArray(quadVao);
    glGenBuffers(1, &quadVbo);
    glGenBuffers(1, &quadIbo);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, round)));
    glBindVertexArray(0);

    // While the scene is still being built: the shadow pass's programs, which the first frame of the
    // lit level would otherwise build.
    shadowMap.Warm();
    StartupPhases::Mark("shadow_warmup");
    Log::Info(Str("Renderer: OpenGL ", major, ".", minor, " (",
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ")"));
    return true;
}

void Renderer::Impl::EnsureUiAtlas() {
    if (uiAtlasUploaded) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uiTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, uiAtlas.width(), uiAtlas.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 uiAtlas.pixels().data());
    uiAtlas.ReleasePixels();
    uiAtlasUploaded = true;
    stats.textureUploads++;
}

void Renderer::Impl::WarmPrograms(bool lit, bool direct, const std::function<bool()>& more) {
    // The passes' states (RenderView); llvmpipe builds its setup and pixel programs on a program's first
    // draw in a state. One of each kind of surface first: those share the least between them.
    struct Warm {
        int features;
        bool blend;
        GLenum cull;  // 0: no culling
    };
    const RenderQuality& quality = RenderQuality::Current();
    const bool shadows = quality.shadowsOverride.value_or(quality.shadows);
    const int base = (lit ? (shadows ? kShadows : 0) | kLight2 : kUnlit) | kZone;
    const bool water = lit && quality.blendedWater;
    const std::vector<Warm> warms = {
        {base, false, GL_BACK},
        {base | kTexture, false, GL_BACK},
        {lit ? base | kFlat : base | kWater, false, GL_BACK},
        {kOutline, false, GL_FRONT},
        {base | kWater, water, GL_BACK},
        {kUnlit, true, 0},
        {base | kInstanced, false, GL_BACK},
        {kOutline | kInstanced, false, GL_FRONT},
    };
    GLuint fbo = 0, color = 0, depthBuffer = 0;
    if (!direct) {
        // The frame's own buffers have these formats; the driver's programs depend on them, not the size.
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &color);
        glGenRenderbuffers(1, &depthBuffer);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 8, 8);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // A triangle of no area: the draw builds the programs and leaves no pixel.
    const MeshVertex none[3]{};
    const uint32_t indices[3] = {0, 1, 2};
    const glm::mat4 identity(1.f);
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof none, none, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof identity, &identity, GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    std::set<int> drawn;
    for (const Warm& w : warms) {
        if (!more()) break;
        if (!drawn.insert(w.features).second || !Use(w.features)) continue;
        if (w.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(w.blend ? GL_FALSE : GL_TRUE);
        if (w.cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(w.cull);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (w.features & kInstanced) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            for (GLuint c = 0; c < 4; ++c) {
                glEnableVertexAttribArray(5 + c);
                glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                      reinterpret_cast<void*>(c * sizeof(glm::vec4)));
                glVertexAttribDivisor(5 + c, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
            for (GLuint c = 0; c < 4; ++c)
                glDisableVertexAttribArray(5 + c);
        } else {
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        }
    }
    // Back to the defaults the rest of the renderer expects.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo) {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
        glDeleteRenderbuffers(1, &depthBuffer);
    }
}

Program* Renderer::Impl::Use(int features) {
    Program& p = variants[features];
    if (!p.id) {
        std::string defines = "#version 330 core\n";
        if (features & kOutline) defines += "#define OUTLINE\n";
        if (features & kUnlit) defines += "#define UNLIT\n";
        if (features & kTexture) defines += "#define TEXTURE\n";
        if (features & kShadows) defines += "#define SHADOWS\n";
        if (features & kWater) defines += "#define WATER\n";
        if (features & kZone) defines += "#define ZONE\n";
        if (features & kLight2) defines += "#define LIGHT2\n";
        if (features & kFlat) defines += "#define FLAT\n";
        if (features & kInstanced) defines += "#define INSTANCED\n";
        std::string vs = defines + shaders::kLitVertex, fs = defines + shaders::kLitFragment, why;
        p.id = Link(vs.c_str(), fs.c_str(), why);
        stats.programsBuilt++;
        if (!p.id) {
            Log::Error(Str("Shader variant ", features, " failed: ", why));
            variants.erase(features);
            return nullptr;
        }
    }
    glUseProgram(p.id);
    long& token = variantToken[features];
    if (token != uniforms.token) {
        token = uniforms.token;
        p.Set("uViewProj", uniforms.viewProj);
        // Clip space of the light to texture coordinates and depth in [0, 1].
        const glm::mat4 bias =
            glm::translate(glm::mat4(1.f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.f), glm::vec3(0.5f));
        p.Set("uShadowMatrix", bias * uniforms.lightViewProj);
        p.Set("uLightDir", uniforms.lightDir);
        p.Set("uLightColor", uniforms.lightColor);
        p.Set("uAmbient", uniforms.ambient);
        p.Set("uGroundAmbient", uniforms.groundAmbient);
        p.Set("uLight2Dir", uniforms.light2Dir);
        p.Set("uLight2Color", uniforms.light2Color);
        p.Set("uTime", uniforms.time);
        p.Set("uTex", 0);
        p.Set("uShadowMap", 1);
        p.Set("uZoneTint", uniforms.zoneTint);
        p.Set("uZoneRadius", uniforms.zoneRadius);
    }
    return &p;
}

GpuMesh* Renderer::Impl::Upload(const MeshPtr& mesh) {
    GpuMesh& g = meshes[mesh.get()];
    g.frameUsed = frame;
    auto alive = g.source.lock();
    if (alive == mesh && g.version == mesh->version() && g.vao) return g.count > 0 ? &g : nullptr;
    if (!mesh->IsValid() || mesh->positions.empty()) {
        g.source = mesh;
        g.version = mesh->version();
        g.count = 0;
        return nullptr;
    }
    std::vector<MeshVertex> verts(mesh->positions.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        MeshVertex& v = verts[i];
        const Vector3& p = mesh->positions[i];
        Vector3 n = mesh->normals.empty() ? vec3::up : mesh->normals[i];
        Color c = mesh->colors.empty() ? Color{} : mesh->colors[i];
        Vector2 uv = mesh->uv.empty() ? Vector2(0.f) : mesh->uv[i];
        Vector4 t = mesh->tangents.empty() ? Vector4(0.f) : mesh->tangents[i];
        v = MeshVertex{{p.x, p.y, p.z},
                       {n.x, n.y, n.z},
                       {To8(c.r), To8(c.g), To8(c.b), To8(c.a)},
                       {uv.x, uv.y},
                       {t.x, t.y, t.z}};
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        SetMeshLayout();
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(),
                 GL_STATIC_DRAW);
    stats.meshUploads++;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.source = mesh;
    g.version = mesh->version();
    g.count = static_cast<GLsizei>(mesh->indices.size());
    g.flat = IsFlat(*mesh, g.flatNormal);
    return g.count > 0 ? &g : nullptr;
}

GLuint Renderer::Impl::TextureFor(const TexturePtr& t, bool& flipped) {
    flipped = false;
    if (!t) return whiteTex;
    auto rt = targetColorById.find(t->id());
    if (rt != targetColorById.end()) {
        flipped = true;
        return rt->second;
    }
    if (t->width <= 0 || t->height <= 0 || t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
        return whiteTex;
    GpuTexture& g = textures[t->id()];
    g.frameUsed = frame;
    if (g.id && g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels.data());
    stats.textureUploads++;
    GLint filter = t->filterNearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.source = t;
    g.version = t->version();
    return g.id;
}

void Renderer::Impl::EnsureMain(int w, int h) {
    if (mainFbo && mainW == w && mainH == h) return;
    if (!mainFbo) {
        glGenFramebuffers(1, &mainFbo);
        glGenTextures(1, &mainColor);
        glGenRenderbuffers(1, &mainDepth);
    }
    glBindTexture(GL_TEXTURE_2D, mainColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, mainDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, mainFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mainColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mainDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("The frame buffer is incomplete");
    mainW = w;
    mainH = h;
}

GpuTarget* Renderer::Impl::TargetFor(const RenderTexturePtr& rt) {
    GpuTarget& g = targets[rt.get()];
    int w = std::clamp(rt->width, 1, 4096), h = std::clamp(rt->height, 1, 4096);
    if (g.fbo && g.width == w && g.height == h && g.source.lock() == rt) return &g;
    if (!g.fbo) {
        glGenFramebuffers(1, &g.fbo);
        glGenTextures(1, &g.color);
        glGenRenderbuffers(1, &g.depth);
    }
    glBindTexture(GL_TEXTURE_2D, g.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    g.width = w;
    g.height = h;
    g.source = rt;
    rt->color->width = w;
    rt->color->height = h;
    targetColorById[rt->color->id()] = g.color;
    return &g;
}

void Renderer::Impl::DrawMesh(GpuMesh* m) {
    glBindVertexArray(m->vao);
    glDrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
    stats.triangles += m->count / 3;
}

void Renderer::Impl::DrawInstanced(GpuMesh* m, size_t offset, int count) {
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(5 + c);
        glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<void*>(offset + c * sizeof(glm::vec4)));
        glVertexAttribDivisor(5 + c, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr, count);
    // The mesh's own draws read no matrices from the instance buffer.
    for (GLuint c = 0; c < 4; ++c)
        glDisableVertexAttribArray(5 + c);
    stats.drawCalls++;
    stats.triangles += static_cast<long>(m->count / 3) * count;
}

void Renderer::Impl::RenderView(Scene& scene, Camera& cam, int w, int h, GLuint fbo, bool withExtras,
                                uint32_t layerMask, const Rect* hidden) {
    RenderQuality& quality = RenderQuality::Current();
    glm::mat4 view = cam.viewMatrix();
    glm::mat4 proj = cam.projectionMatrix();
    glm::mat4 viewProj = proj * view;
    Frustum frustum(viewProj);
    Vector3 camPos = cam.transform()->position();

    std::vector<DrawItem> opaque, transparent;
    std::vector<MeshRenderer*> renderers = scene.FindObjectsOfType<MeshRenderer>();
    if (layerMask != ~0u)
        std::erase_if(renderers, [layerMask](MeshRenderer* r) {
            int layer = r->gameObject()->layer;
            return layer < 0 || layer > 31 || ((layerMask >> layer) & 1u) == 0;
        });
    // Radius in pixels per world unit of radius at distance 1.
    const float pixelsAtOne =
        static_cast<float>(h) / (2.f * std::tan(std::clamp(cam.fieldOfView, 1.f, 179.f) * Deg2Rad * 0.5f));
    // Whether a sphere of `radius` at `distance` is smaller on screen than `pixels` of radius.
    const auto under = [pixelsAtOne](float radius, float distance, float pixels) {
        return radius * pixelsAtOne < pixels * std::max(distance, 0.01f);
    };
    for (MeshRenderer* r : renderers) {
        if (!r->mesh || !r->sharedMaterial) continue;
        const glm::mat4 model = r->transform()->localToWorldMatrix();
        Bounds b = r->WorldBoundsUnder(model);
        float radius = glm::length(b.extents) + 0.5f;  // water swell and outlines reach a little out
        if (!frustum.Sees(b.center, radius)) continue;
        if (withExtras) {
            // Water swell and edges reach a little beyond the mesh.
            Bounds reach = b;
            reach.extents += Vector3(0.5f);
            if (HiddenBehind(hiddenBy, viewProj, reach, w, h)) continue;
        }
        const float distance = Distance(camPos, b.center);
        const bool small =
            r->lowDetailMesh && under(glm::length(b.extents), distance, quality.lowDetailPixels);
        GpuMesh* gm = Upload(small ? r->lowDetailMesh : r->mesh);
        if (!gm) continue;
        Material* mat = r->sharedMaterial.get();
        float scaleParam = mat->HasFloat("_Scale") ? mat->GetFloat("_Scale", 1.f) : 1.f;
        DrawItem item{r, gm, mat, model, distance, scaleParam, distance + radius, glm::length(b.extents)};
        const bool blended =
            (mat->transparent || mat->color.a < 0.999f) && (quality.blendedWater || mat->shader != "Water");
        (blended ? transparent : opaque).push_back(item);
    }
    stats.meshRenderers += static_cast<int>(opaque.size() + transparent.size());
    if (quality.crowdMovers > 0) {
        // A crowd: beyond the movers nearest the camera, the simpler mesh and, for the small ones
        // (chain links) and the trim, no edge. Each tiny triangle costs the software rasteriser about
        // as much as the pixels it covers, and a default match stays under the limit, looking as it
        // always did.
        std::vector<DrawItem*> movers;
        for (DrawItem& it : opaque)
            if (!it.renderer->isStatic) movers.push_back(&it);
        const auto limit = static_cast<size_t>(quality.crowdMovers);
        if (movers.size() > limit) {
            const double share = static_cast<double>(limit) / static_cast<double>(movers.size());
            const auto keep =
                static_cast<size_t>(static_cast<double>(limit) * std::pow(share, quality.crowdShrink));
            std::nth_element(movers.begin(), movers.begin() + static_cast<std::ptrdiff_t>(keep), movers.end(),
                             [](const DrawItem* a, const DrawItem* b) { return a->distance < b->distance; });
            for (size_t i = keep; i < movers.size(); ++i) {
                DrawItem& it = *movers[i];
                if (it.renderer->lowDetailMesh)
                    if (GpuMesh* low = Upload(it.renderer->lowDetailMesh)) it.mesh = low;
                if ((quality.crowdBareTrim && it.renderer->crowdDetail) ||
                    under(it.radius, it.distance, quality.crowdOutlinePixels))
                    it.outline = false;
            }
        }
    }
    // Near and small first, the ground (whose sphere reaches furthest) last: pixels already covered
    // fail the depth test before the software rasteriser shades them.
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.farEdge < b.farEdge; });
    // Copies of one mesh in one material (the links of every chain) go out as one instanced draw, at
    // the place of the nearest copy: on a software driver each call costs main-thread time, and with
    // many cars the links alone were most of the calls.
    struct Batch {
        size_t item;    // the first copy in `opaque`
        int count;      // 1: a plain draw
        size_t offset;  // bytes into instanceVbo
    };
    std::vector<Batch> batches;
    {
        std::map<std::tuple<const GpuMesh*, const Material*, bool>, std::vector<size_t>> groups;
        for (size_t i = 0; i < opaque.size(); ++i)
            groups[{opaque[i].mesh, opaque[i].material, opaque[i].outline}].push_back(i);
        std::vector<glm::mat4> matrices;
        std::vector<int> batchOf(opaque.size(), -1);
        std::vector<Batch> grouped;
        for (const auto& [key, members] : groups) {
            // A flat mesh is lit once per draw, from its own matrix: each copy keeps its call.
            if (members.size() < 2 || opaque[members.front()].mesh->flat) continue;
            grouped.push_back(
                {members.front(), static_cast<int>(members.size()), matrices.size() * sizeof(glm::mat4)});
            for (size_t i : members) {
                matrices.push_back(opaque[i].model);
                batchOf[i] = static_cast<int>(grouped.size()) - 1;
            }
        }
        for (size_t i = 0; i < opaque.size(); ++i) {
            if (batchOf[i] < 0)
                batches.push_back({i, 1, 0});
            else if (grouped[static_cast<size_t>(batchOf[i])].item == i)
                batches.push_back(grouped[static_cast<size_t>(batchOf[i])]);
        }
        if (!matrices.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(matrices.size() * sizeof(glm::mat4)),
                         matrices.data(), GL_STREAM_DRAW);
        }
    }
    clock.Mark(RenderPass::Prepare, stats);

    // Shadow map around the point the camera looks at.
    Light* light = Light::main();
    // A second enabled light adds its diffuse share while per-pixel lighting allows two lights.
    Light* light2 = nullptr;
    const bool lit = quality.pixelLightCount > 0;
    if (light && quality.pixelLightCount >= 2)
        for (Light* l : scene.FindObjectsOfType<Light>())
            if (l != light && l->isActiveAndEnabled()) {
                light2 = l;
                break;
            }
    Vector3 lightDir = light ? Normalized(light->direction()) : Normalized(Vector3(0.4f, -1.f, 0.3f));
    // Pictures for textures (item previews) skip the shadow pass: a whole shadow map for a small model.
    bool shadows =
        quality.shadowsOverride.value_or(quality.shadows) && lit && light && light->shadows && withExtras;
    glm::mat4 lightViewProj(1.f);
    GLuint shadowTex = 0;
    // What casts this frame, and how far a shadow map texel reaches on the ground, for the floor split.
    std::vector<Bounds> casterBounds;
    float shadowTexel = 0.f;
    if (shadows) {
        std::vector<ShadowCaster> casters;
        // What moves casts only where its shadow can fall in view: from the object down along the light
        // to the ground (the shadow area's top, else y = 0). Its vertices are moved on the CPU each frame.
        std::vector<ShadowArea*> areas = scene.FindObjectsOfType<ShadowArea>();
        const float floorY = areas.empty() ? 0.f : areas.front()->transform()->position().y;
        for (MeshRenderer* r : renderers) {
            if (!r->mesh || !r->sharedMaterial || !r->castShadows || !r->sharedMaterial->castShadows ||
                r->sharedMaterial->transparent || r->sharedMaterial->color.a < 0.999f)
                continue;
            const Bounds b = r->worldBounds();
            if (!r->isStatic && lightDir.y < -0.05f) {
                const float reach = std::clamp((b.center.y - floorY) / -lightDir.y, 0.f, 30.f);
                if (!frustum.Sees(b.center + lightDir * (reach * 0.5f),
                                  glm::length(b.extents) + reach * 0.5f))
                    continue;
            }
            const MeshPtr& mesh = r->lowDetailMesh ? r->lowDetailMesh : r->mesh;
            // Checked once per mesh version: the shadow map draws the mesh's own arrays.
            if (!Upload(mesh)) continue;
            casters.push_back({r->slot(), r->generation(), r->isStatic, r->transform()->localToWorldMatrix(),
                               b, mesh.get(), mesh->version()});
        }
        Vector3 fwd = cam.transform()->forward();
        float t = fwd.y < -0.05f ? std::clamp(-camPos.y / fwd.y, 0.f, 60.f) : 15.f;
        const ShadowMap::Frame map = shadowMap.Render(
            casters, lightDir, std::clamp(quality.shadowMapSize, 256, 4096), quality.softShadows,
            [&areas]() -> const ShadowArea* { return areas.empty() ? nullptr : areas.front(); },
            camPos + fwd * t, std::max(5.f, quality.shadowDistance * 0.5f));
        stats.drawCalls += map.drawCalls;
        stats.triangles += map.triangles;
        lightViewProj = map.lightViewProj;
        shadowTex = map.texture;
        casterBounds.reserve(casters.size());
        for (const ShadowCaster& c : casters)
            casterBounds.push_back(c.bounds);
        // Square texels, `shadowMapSize` along the map's longer side (the one its matrix scales least).
        const float scaleX =
            glm::length(glm::vec3(lightViewProj[0][0], lightViewProj[1][0], lightViewProj[2][0]));
        const float scaleY =
            glm::length(glm::vec3(lightViewProj[0][1], lightViewProj[1][1], lightViewProj[2][1]));
        shadowTexel = 2.f / std::max(1e-6f, std::min(scaleX, scaleY)) /
                      static_cast<float>(std::clamp(quality.shadowMapSize, 256, 4096));
        clock.Mark(RenderPass::Shadow, stats);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    Color bg = cam.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (hidden && hidden->width > 0.f && hidden->height > 0.f) {
        // Depth alone where the 2D layer will cover the picture: the software rasteriser skips the
        // shading of everything behind it. Half the depth range is nearer than anything in view.
        Begin2D(w, h, fbo, false);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        Program& p = quads[kPlain];
        glUseProgram(p.id);
        p.Set("uScreenSize", Vector2(static_cast<float>(w), static_cast<float>(h)));
        const Rect& r = *hidden;
        DrawOneQuad({{{r.x, r.y, 0.f}, {0.f, 0.f}, {0, 0, 0, 255}},
                     {{r.x + r.width, r.y, 0.f}, {1.f, 0.f}, {0, 0, 0, 255}},
                     {{r.x + r.width, r.y + r.height, 0.f}, {1.f, 1.f}, {0, 0, 0, 255}},
                     {{r.x, r.y + r.height, 0.f}, {0.f, 1.f}, {0, 0, 0, 255}}});
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    Color lc = light ? light->color : Color{1.f, 1.f, 1.f, 1.f};
    float li = light ? light->intensity : 1.f;
    Color amb = light ? light->ambient : Color{0.5f, 0.5f, 0.55f, 1.f};
    ZoneTint& zone = ZoneTint::Current();
    uniforms.viewProj = viewProj;
    uniforms.lightViewProj = lightViewProj;
    uniforms.lightDir = lightDir;
    uniforms.lightColor = Vector3(lc.r, lc.g, lc.b) * li;
    uniforms.ambient = Vector3(amb.r, amb.g, amb.b);
    const Color ground = light ? light->GroundAmbient() : Color{0.35f, 0.35f, 0.385f, 1.f};
    uniforms.groundAmbient = Vector3(ground.r, ground.g, ground.b);
    if (light2) {
        Color c2 = light2->color;
        uniforms.light2Dir = Normalized(light2->direction());
        uniforms.light2Color = Vector3(c2.r, c2.g, c2.b) * light2->intensity;
    }
    uniforms.zoneTint = zone.color;
    uniforms.zoneRadius = zone.radius;
    uniforms.time = Time::time();
    ++uniforms.token;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);

    auto featuresOf = [&](const DrawItem& it, int features) {
        const Material& m = *it.material;
        if (m.mainTexture) features |= kTexture;
        if (!lit || m.shader == "Unlit" || m.shader == "Zone") {
            features |= kUnlit;
        } else {
            if (shadows && m.receiveShadows) features |= kShadows;
            if (light2) features |= kLight2;
            if (it.mesh->flat && m.shader != "Water") features |= kFlat;
        }
        if (m.shader == "Water") features |= kWater;
        // Pictures for screens (previews) stand outside the world: no zone tint there.
        if (zone.enabled && withExtras && m.shader != "Zone") features |= kZone;
        return features;
    };
    // `unshadowed`: the part of a flat mesh no shadow reaches, lit as the shadowed part is where the
    // sun is not blocked.
    auto bindMaterial = [&](const DrawItem& it, bool solid, int features = 0,
                            bool unshadowed = false) -> Program* {
        const Material& m = *it.material;
        features = featuresOf(it, features);
        const bool shadowed = (features & kShadows) != 0;
        if (unshadowed) features &= ~kShadows;
        Program* p = Use(features);
        if (!p) return nullptr;
        if (features & kFlat) {
            // The per-pixel light of the lit shader, for the one normal of a flat mesh. The shadow
            // takes away all but 35 % of the sun's share.
            const glm::vec3 n =
                glm::normalize(glm::inverseTranspose(glm::mat3(it.model)) * it.mesh->flatNormal);
            const glm::vec3 sun = uniforms.lightColor * std::max(glm::dot(n, -uniforms.lightDir), 0.f);
            glm::vec3 shade = glm::mix(uniforms.groundAmbient, uniforms.ambient, 0.5f + 0.5f * n.y);
            if (light2) shade += uniforms.light2Color * std::max(glm::dot(n, -uniforms.light2Dir), 0.f);
            const glm::vec3 flatLight = shade + sun * (shadowed ? 0.35f : 1.f);
            const glm::vec3 flatSun = sun * (shadowed ? 0.65f : 0.f);
            // Unblocked, the shadowed program's light is flatLight + flatSun: the same sum here.
            p->Set("uFlatLight", unshadowed ? flatLight + flatSun : flatLight);
            p->Set("uFlatSun", flatSun);
        }
        if (m.mainTexture) {
            bool flipped = false;
            glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture, flipped));
            p->Set("uTexOffset", m.mainTextureOffset);
            p->Set("uTexScale", m.mainTextureScale);
        }
        Color color = m.color;
        // Water drawn as a solid surface leaves no see-through alpha in the picture.
        if (solid) color.a = 1.f;
        p->Set("uColor", color);
        p->Set("uModel", it.model);
        return p;
    };

    auto draw = [&](const Batch& b) {
        if (b.count > 1)
            DrawInstanced(opaque[b.item].mesh, b.offset, b.count);
        else
            DrawMesh(opaque[b.item].mesh);
    };
    // A level floor that takes shadows: the triangles no shadow reaches skip the shadow lookup.
    auto drawSplitFloor = [&](const DrawItem& it) {
        if ((featuresOf(it, 0) & (kFlat | kShadows)) != (kFlat | kShadows)) return false;
        const glm::vec3 up = glm::inverseTranspose(glm::mat3(it.model)) * it.mesh->flatNormal;
        if (glm::dot(up, up) < 1e-12f || glm::normalize(up).y < 0.9999f) return false;
        const std::shared_ptr<Mesh> mesh = it.mesh->source.lock();
        if (!mesh) return false;
        // Two texels each way, stretched by the slant at which the light meets the ground.
        const float margin = 2.f * shadowTexel / std::max(0.05f, -lightDir.y) + 0.05f;
        if (!floorSplit.Split(*mesh, it.model, casterBounds, lightDir, margin)) return false;
        const std::vector<uint32_t>& order = floorSplit.indices();
        glBindVertexArray(it.mesh->vao);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(order.size() * sizeof(uint32_t)),
                        order.data());
        const auto reached = static_cast<GLsizei>(floorSplit.reachable() * 3);
        const auto rest = static_cast<GLsizei>(order.size()) - reached;
        if (bindMaterial(it, true)) {
            glBindVertexArray(it.mesh->vao);
            glDrawElements(GL_TRIANGLES, reached, GL_UNSIGNED_INT, nullptr);
            stats.drawCalls++;
        }
        if (bindMaterial(it, true, 0, true)) {
            glBindVertexArray(it.mesh->vao);
            glDrawElements(GL_TRIANGLES, rest, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(reached) * sizeof(uint32_t)));
            stats.drawCalls++;
        }
        stats.triangles += static_cast<long>(order.size() / 3);
        stats.unshadowedTriangles += rest / 3;
        return true;
    };
    for (const Batch& b : batches) {
        if (b.count == 1 && opaque[b.item].mesh->flat && drawSplitFloor(opaque[b.item])) continue;
        if (bindMaterial(opaque[b.item], true, b.count > 1 ? kInstanced : 0)) draw(b);
    }
    clock.Mark(RenderPass::Opaque, stats);
    // Edge shading: the back faces of a slightly inflated copy, in the outline colour.
    if (quality.outlines) {
        glCullFace(GL_FRONT);
        for (const Batch& b : batches) {
            const DrawItem& it = opaque[b.item];
            const Material& m = *it.material;
            if (!it.outline || m.outlineWidth <= 0.f || m.shader == "Zone" || m.shader == "Water") continue;
            if (under(it.radius, it.distance, quality.outlineMinPixels)) continue;
            Program* p = Use(kOutline | (b.count > 1 ? kInstanced : 0));
            if (!p) continue;
            p->Set("uModel", it.model);
            p->Set("uOutline", m.outlineWidth / std::max(0.05f, it.scaleParam));
            p->Set("uOutlineColor", m.outlineColor);
            draw(b);
        }
        glCullFace(GL_BACK);
        clock.Mark(RenderPass::Outline, stats);
    }

    if (withExtras) DrawLines(scene, cam);
    clock.Mark(RenderPass::Lines, stats);

    // Transparent surfaces far to near, without writing depth.
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem& it : transparent) {
        if (it.material->shader == "Zone") glDisable(GL_CULL_FACE);
        if (bindMaterial(it, false)) DrawMesh(it.mesh);
        glEnable(GL_CULL_FACE);
    }
    clock.Mark(RenderPass::Transparent, stats);
    if (withExtras) DrawParticles(scene, cam);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    clock.Mark(RenderPass::Particles, stats);
}

void Renderer::Impl::DrawLines(Scene& scene, const Camera& cam) {
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> indices;
    Vector3 camPos = cam.transform()->position();
    struct Span {
        LineRenderer* line;
        GLsizei first, count;
    };
    std::vector<Span> spans;
    for (LineRenderer* l : scene.FindObjectsOfType<LineRenderer>()) {
        if (l->positions.size() < 2) continue;
        auto first = static_cast<GLsizei>(indices.size());
        float along = 0.f;
        glm::mat4 m = l->useWorldSpace ? glm::mat4(1.f) : l->transform()->localToWorldMatrix();
        for (size_t i = 0; i + 1 < l->positions.size(); ++i) {
            Vector3 a = Vector3(m * glm::vec4(l->positions[i], 1.f));
            Vector3 b = Vector3(m * glm::vec4(l->positions[i + 1], 1.f));
            Vector3 dir = Normalized(b - a);
            Vector3 side = l->flat ? glm::cross(dir, vec3::up) : glm::cross(dir, Normalized(camPos - a));
            side = Normalized(side) * (l->width * 0.5f);
            if (l->flat) {
                a.y += 0.01f;
                b.y += 0.01f;
            }
            float len = Distance(a, b) / std::max(0.01f, l->textureLength);
            auto base = static_cast<uint32_t>(verts.size());
            Color c = l->color;
            uint8_t col[4] = {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
            Vector3 pts[4] = {a - side, a + side, b + side, b - side};
            float us[4] = {along, along, along + len, along + len};
            float vs[4] = {0.f, 1.f, 1.f, 0.f};
            for (int k = 0; k < 4; ++k)
                verts.push_back(MeshVertex{{pts[k].x, pts[k].y, pts[k].z},
                                           {0, 1, 0},
                                           {col[0], col[1], col[2], col[3]},
                                           {us[k], vs[k]},
                                           {0, 0, 0}});
            uint32_t q[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            indices.insert(indices.end(), q, q + 6);
            along += len;
        }
        spans.push_back({l, first, static_cast<GLsizei>(indices.size()) - first});
    }
    if (spans.empty()) return;
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const Span& s : spans) {
        const Material* m = s.line->material.get();
        bool textured = m && m->mainTexture;
        Program* p = Use(kUnlit | (textured ? kTexture : 0));
        if (!p) continue;
        p->Set("uModel", glm::mat4(1.f));
        if (textured) {
            bool flipped = false;
            glBindTexture(GL_TEXTURE_2D, TextureFor(m->mainTexture, flipped));
            p->Set("uTexOffset", m->mainTextureOffset);
            p->Set("uTexScale", m->mainTextureScale);
        }
        p->Set("uColor", m ? m->color : Color{});
        glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(s.first) * sizeof(uint32_t)));
        stats.drawCalls++;
        stats.triangles += s.count / 3;
    }
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawParticles(Scene& scene, const Camera& cam) {
    std::vector<QuadVertex> normal, additive;
    Quaternion rot = cam.transform()->rotation();
    Vector3 right = rot * vec3::right, up = rot * vec3::up, forward = rot * vec3::forward;
    const Vector3 camPos = cam.transform()->position();
    // No billboard grows beyond this share of the view's height: the smoke of a grown car would
    // otherwise cover the screen many times over and the frame would slow down with every kill.
    const float tanHalf = std::tan(std::clamp(cam.fieldOfView, 1.f, 179.f) * Deg2Rad * 0.5f);
    const float maxShare = std::max(0.f, RenderQuality::Current().maxParticleSize);
    const Rect soft = uiAtlas.SpriteUv(static_cast<int>(Draw2D::Sprite::Circle));
    for (ParticleSystem* ps : scene.FindObjectsOfType<ParticleSystem>()) {
        const ParticleSettings& s = ps->settings;
        auto& out = s.additive ? additive : normal;
        const float scale = ps->effectiveScale() * 0.5f;
        for (const auto& p : ps->particles()) {
            float t = Clamp01(p.age / p.lifetime);
            float size = Lerp(s.startSize, s.endSize, t) * scale;
            const float depth = glm::dot(p.position - camPos, forward);
            size = std::min(size, maxShare * std::max(depth, 0.f) * tanHalf);
            if (size <= 0.f) continue;
            Color c{Lerp(s.startColor.r, s.endColor.r, t), Lerp(s.startColor.g, s.endColor.g, t),
                    Lerp(s.startColor.b, s.endColor.b, t), Lerp(s.startColor.a, s.endColor.a, t)};
            uint8_t col[4] = {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
            Vector3 corners[4] = {p.position + (-right - up) * size, p.position + (right - up) * size,
                                  p.position + (right + up) * size, p.position + (-right + up) * size};
            const float u0 = soft.x, u1 = soft.x + soft.width, v0 = soft.y, v1 = soft.y + soft.height;
            float uvs[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            for (int k = 0; k < 4; ++k)
                out.push_back(QuadVertex{{corners[k].x, corners[k].y, corners[k].z},
                                         {uvs[k][0], uvs[k][1]},
                                         {col[0], col[1], col[2], col[3]}});
            stats.particles++;
        }
    }
    if (normal.empty() && additive.empty()) return;
    EnsureUiAtlas();
    glUseProgram(particle.id);
    particle.Set("uViewProj", cam.projectionMatrix() * cam.viewMatrix());
    particle.Set("uTex", 0);
    glBindTexture(GL_TEXTURE_2D, uiTex);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    auto draw = [&](const std::vector<QuadVertex>& v) {
        if (v.empty()) return;
        std::vector<uint32_t> idx;
        for (uint32_t q = 0; q < v.size() / 4; ++q) {
            uint32_t b = q * 4;
            uint32_t six[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            idx.insert(idx.end(), six, six + 6);
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(QuadVertex)), v.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
    };
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw(normal);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw(additive);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::QueueLabels(Scene& scene, Camera& cam, int w, int h) {
    float tanHalf = std::tan(std::clamp(cam.fieldOfView, 1.f, 179.f) * Deg2Rad * 0.5f);
    struct Pending {
        WorldLabel* label;
        Vector3 vp;
    };
    std::vector<Pending> list;
    for (WorldLabel* l : scene.FindObjectsOfType<WorldLabel>()) {
        if (l->text.empty()) continue;
        Vector3 vp = cam.WorldToViewportPoint(l->transform()->position() + l->offset);
        if (vp.z <= cam.nearClipPlane()) continue;
        // A tag whose object is off screen is not drawn (its car has an edge marker instead).
        if (vp.x < -0.02f || vp.x > 1.02f || vp.y < -0.02f || vp.y > 1.02f) continue;
        list.push_back({l, vp});
    }
    // Far labels first so near ones are drawn over them.
    std::sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) { return a.vp.z > b.vp.z; });
    // In a crowd only the nearest ones: tags beyond them overlap into clutter, and each costs text.
    const int most = RenderQuality::Current().maxLabels;
    if (most > 0 && list.size() > static_cast<size_t>(most)) list.erase(list.begin(), list.end() - most);
    for (const Pending& p : list) {
        float px = p.label->worldHeight * static_cast<float>(h) / (2.f * tanHalf * p.vp.z);
        px = std::clamp(px, p.label->minPixels, std::max(p.label->minPixels, p.label->maxPixels));
        TextStyle style;
        style.size = px;
        style.color = p.label->color;
        style.align = TextAlign::Center;
        style.richText = p.label->richText;
        style.outline = p.label->outline;
        Vector2 at(p.vp.x * static_cast<float>(w), (1.f - p.vp.y) * static_cast<float>(h) - px);
        // Kept inside the screen: the tag of a car at the edge stays readable.
        const float half = Draw2D::MeasureText(p.label->text, style).x * 0.5f;
        at.x = std::clamp(at.x, std::min(half, static_cast<float>(w) * 0.5f),
                          std::max(static_cast<float>(w) - half, static_cast<float>(w) * 0.5f));
        at.y = std::clamp(at.y, 0.f, std::max(0.f, static_cast<float>(h) - px));
        Draw2D::Text(p.label->text, at, style, kWorldLabelOrder);
        stats.labels++;
    }
}

void Renderer::Impl::Begin2D(int w, int h, GLuint fbo, bool blend) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
}

void Renderer::Impl::End2D() {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void Renderer::Impl::DrawOneQuad(const QuadVertex (&v)[4]) {
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
}

void Renderer::Impl::DrawFullScreen(GLuint texture, bool smooth, int w, int h, GLuint fbo) {
    Begin2D(w, h, fbo, false);
    glUseProgram(stretch.id);
    stretch.Set("uViewProj", glm::mat4(1.f));
    stretch.Set("uTex", 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A quad with a bare fetch: under the software rasteriser the driver's blit costs more, nearest
    // or filtered.
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Corners in clip space; rows of a frame buffer run up like clip space, so no flip.
    DrawOneQuad({{{-1.f, 1.f, 0.f}, {0.f, 1.f}, {255, 255, 255, 255}},
                 {{1.f, 1.f, 0.f}, {1.f, 1.f}, {255, 255, 255, 255}},
                 {{1.f, -1.f, 0.f}, {1.f, 0.f}, {255, 255, 255, 255}},
                 {{-1.f, -1.f, 0.f}, {0.f, 0.f}, {255, 255, 255, 255}}});
    End2D();
}

void Renderer::Impl::DrawBackdrop(Color color, int w, int h, GLuint fbo) {
    Begin2D(w, h, fbo, true);
    Program& p = quads[kPlain];
    glUseProgram(p.id);
    p.Set("uScreenSize", Vector2(static_cast<float>(w), static_cast<float>(h)));
    const uint8_t c[4] = {To8(color.r), To8(color.g), To8(color.b), To8(color.a)};
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    DrawOneQuad({{{0.f, 0.f, 0.f}, {0.f, 0.f}, {c[0], c[1], c[2], c[3]}},
                 {{fw, 0.f, 0.f}, {1.f, 0.f}, {c[0], c[1], c[2], c[3]}},
                 {{fw, fh, 0.f}, {1.f, 1.f}, {c[0], c[1], c[2], c[3]}},
                 {{0.f, fh, 0.f}, {0.f, 1.f}, {c[0], c[1], c[2], c[3]}}});
    End2D();
}

void Renderer::Impl::Draw2DLayer(const std::vector<Draw2D::Command>& cmds, size_t first,
                                 const Occluder& occluder, int w, int h, GLuint fbo) {
    if (first >= cmds.size()) return;
    // Drawn before the occluder, what lies inside it never shows, and a backdrop over the whole screen
    // need not blend the pixels under it (a fifth of the dialog's cost at full size).
    const size_t hiddenBefore = occluder.found() && occluder.index >= first ? occluder.index : 0;
    const Rect hole = WholePixelsInside(occluder.rect, 0.f);
    auto inside = [](const Rect& a, const Rect& b) {
        return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
    };
    // Quads gather into batches of one program, texture and clip. A quad may join an earlier batch
    // when it overlaps nothing drawn after that batch: blending over pixels nobody else touches gives
    // the same picture in any order, and each change of program or texture costs the software driver
    // far more than the quads themselves.
    struct Batch {
        GLuint texture;
        int kind;  // a QuadKind or kSolid
        int clip;  // index into `clips`, -1 for none
        std::vector<QuadVertex> verts;
        // Boxes of what the batch covers, one per command (a text is one box).
        std::vector<Rect> boxes;
        size_t lastCommand;
    };
    std::vector<Batch> batches;
    std::vector<Rect> clips;
    std::vector<int> clipStack;
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    auto grow = [](Rect& a, const Rect& b) {
        const float x1 = std::max(a.x + a.width, b.x + b.width),
                    y1 = std::max(a.y + a.height, b.y + b.height);
        a.x = std::min(a.x, b.x);
        a.y = std::min(a.y, b.y);
        a.width = x1 - a.x;
        a.height = y1 - a.y;
    };
    size_t command = 0;
    auto add = [&](GLuint texture, int kind, const QuadVertex(&v)[4]) {
        Rect box{v[0].pos[0], v[0].pos[1], 0.f, 0.f};
        for (const QuadVertex& q : v)
            grow(box, {q.pos[0], q.pos[1], 0.f, 0.f});
        // Off the screen (a screen sliding in starts below it): nothing to draw. Left out, it costs
        // the driver nothing either; the first frame would otherwise build the 2D layer's shaders
        // for a menu that is not on it yet.
        if (!overlaps(box, {0.f, 0.f, static_cast<float>(w), static_cast<float>(h)})) return;
        if (command < hiddenBefore && inside(box, occluder.rect)) return;
        const int clip = clipStack.empty() ? -1 : clipStack.back();
        Batch* into = nullptr;
        for (size_t i = batches.size(); i-- > 0;) {
            Batch& b = batches[i];
            if (b.texture == texture && b.kind == kind && b.clip == clip) {
                into = &b;
                break;
            }
            if (std::any_of(b.boxes.begin(), b.boxes.end(), [&](const Rect& r) { return overlaps(r, box); }))
                break;
        }
        if (!into) into = &batches.emplace_back(Batch{texture, kind, clip, {}, {}, 0});
        into->verts.insert(into->verts.end(), v, v + 4);
        if (!into->boxes.empty() && into->lastCommand == command)
            grow(into->boxes.back(), box);
        else
            into->boxes.push_back(box);
        into->lastCommand = command;
    };
    auto push = [&](GLuint texture, int kind, const Rect& r, const Rect& uv, Color c, float degrees,
                    const Draw2D::Command* shape = nullptr) {
        uint8_t col[4] = {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
        // A gradient quad gives its two lower corners the bottom colour.
        const Color c2 = shape ? shape->color2 : c;
        uint8_t col2[4] = {To8(c2.r), To8(c2.g), To8(c2.b), To8(c2.a)};
        Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        Vector2 corners[4] = {{-r.width * 0.5f, -r.height * 0.5f},
                              {r.width * 0.5f, -r.height * 0.5f},
                              {r.width * 0.5f, r.height * 0.5f},
                              {-r.width * 0.5f, r.height * 0.5f}};
        float uvs[4][2] = {{uv.x, uv.y},
                           {uv.x + uv.width, uv.y},
                           {uv.x + uv.width, uv.y + uv.height},
                           {uv.x, uv.y + uv.height}};
        float cs = std::cos(degrees * Deg2Rad), sn = std::sin(degrees * Deg2Rad);
        QuadVertex quad[4];
        for (int k = 0; k < 4; ++k) {
            Vector2 d = corners[k];
            // Counter-clockwise as seen, with rows running down.
            Vector2 p = centre + Vector2(d.x * cs + d.y * sn, -d.x * sn + d.y * cs);
            const uint8_t* cc = k >= 2 ? col2 : col;
            QuadVertex v{{p.x, p.y, 0.f}, {uvs[k][0], uvs[k][1]}, {cc[0], cc[1], cc[2], cc[3]}};
            if (shape && (shape->radius > 0.f || shape->softness > 0.f)) {
                // Measured from the centre of the whole shape, of which this quad may be a strip.
                const Rect& whole = shape->shape.width > 0.f ? shape->shape : r;
                const Vector2 wholeCentre(whole.x + whole.width * 0.5f, whole.y + whole.height * 0.5f);
                v.shape[0] = p.x - wholeCentre.x;
                v.shape[1] = p.y - wholeCentre.y;
                v.shape[2] = whole.width * 0.5f;
                v.shape[3] = whole.height * 0.5f;
                v.round[0] = shape->radius;
                v.round[1] = shape->softness;
            }
            quad[k] = v;
        }
        add(texture, kind, quad);
    };
    for (command = first; command < cmds.size(); ++command) {
        const Draw2D::Command& c = cmds[command];
        using K = Draw2D::Command::Kind;
        switch (c.kind) {
            case K::Quad: {
                const bool solid = To8(c.color.a) == 255 && To8(c.color2.a) == 255;
                const float rim = std::max(c.radius, c.softness);
                const bool backdrop = c.rect.x <= 0.f && c.rect.y <= 0.f &&
                                      c.rect.x + c.rect.width >= static_cast<float>(w) &&
                                      c.rect.y + c.rect.height >= static_cast<float>(h);
                if (c.softness <= 0.f && command < hiddenBefore && backdrop && c.color == c.color2 &&
                    clipStack.empty() && hole.width > 0.f && hole.height > 0.f) {
                    // The occluder's edges held at whole pixels: the strips meet it without a seam.
                    Rect strips[4];
                    const int count = RectOutside(c.rect, hole, strips);
                    for (int i = 0; i < count; ++i)
                        push(whiteTex, solid ? kSolid : kPlain, strips[i], {0, 0, 1, 1}, c.color, 0.f, &c);
                } else if (c.softness <= 0.f) {
                    push(whiteTex, solid ? kSolid : kPlain, c.rect, {0, 0, 1, 1}, c.color, 0.f, &c);
                } else if (!solid || c.shape.width > 0.f || c.rect.width <= 2.f * rim ||
                           c.rect.height <= 2.f * rim) {
                    push(whiteTex, kShape, c.rect, {0, 0, 1, 1}, c.color, 0.f, &c);
                } else {
                    // An opaque rounded quad is fully covered further than its corner radius and its
                    // edge's fade inside its edge: only the rim around that pays for the rounded shape.
                    const Rect& r = c.rect;
                    auto piece = [&](int kind, const Rect& part) {
                        Draw2D::Command p = c;
                        p.rect = part;
                        p.shape = r;
                        const float top = (part.y - r.y) / r.height,
                                    bottom = (part.y + part.height - r.y) / r.height;
                        auto mix = [&c](float t) {
                            return Color{Lerp(c.color.r, c.color2.r, t), Lerp(c.color.g, c.color2.g, t),
                                         Lerp(c.color.b, c.color2.b, t), Lerp(c.color.a, c.color2.a, t)};
                        };
                        p.color = mix(top);
                        p.color2 = mix(bottom);
                        push(whiteTex, kind, part, {0, 0, 1, 1}, p.color, 0.f, &p);
                    };
                    const float inner = r.height - 2.f * rim;
                    piece(kShape, {r.x, r.y, r.width, rim});
                    piece(kShape, {r.x, r.y + rim + inner, r.width, rim});
                    piece(kShape, {r.x, r.y + rim, rim, inner});
                    piece(kShape, {r.x + r.width - rim, r.y + rim, rim, inner});
                    piece(kSolid, {r.x + rim, r.y + rim, r.width - 2.f * rim, inner});
                }
                break;
            }
            case K::Image: {
                bool flipped = false;
                GLuint tex = TextureFor(c.texture, flipped);
                Rect uv = c.uv;
                if (flipped) uv = {uv.x, 1.f - uv.y, uv.width, -uv.height};
                push(tex, kPicture, c.rect, uv, c.color, 0.f);
                break;
            }
            case K::Sprite:
                push(uiTex, kPicture, c.rect, uiAtlas.SpriteUv(c.sprite), c.color, c.degrees);
                break;
            case K::Text: {
                if (!font.loaded()) break;
                std::vector<GlyphQuad> glyphs = font.Layout(c.text, {c.rect.x, c.rect.y}, c.style);
                if (c.style.outline.a > 0.f) {
                    const float o = std::max(1.f, c.style.size * kOutlineShare);
                    const Vector2 offsets[4] = {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
                    // Where the offset is not held at a pixel, glyphs at the text's own size take their
                    // outline from the atlas: one quad instead of four copies.
                    const float baked =
                        c.style.size * kOutlineShare >= 1.f ? c.style.size / font.emPixels() : 0.f;
                    for (const GlyphQuad& g : glyphs) {
                        if (g.sprite >= 0) continue;
                        Color oc = c.style.outline;
                        oc.a *= g.color.a;
                        const float scale = uiAtlas.ScreenPerAtlasPixel(g.uv, g.screen.height);
                        if (baked > 0.f && std::fabs(scale - baked) <= baked * 0.01f) {
                            // Two of the copies overlap along most of an outline: blended, they cover
                            // 1 - (1 - a)² of what lies below.
                            oc.a = 1.f - (1.f - oc.a) * (1.f - oc.a);
                            const float m = uiAtlas.outlineMargin() * scale;
                            const Rect r{g.screen.x - m, g.screen.y - m, g.screen.width + 2.f * m,
                                         g.screen.height + 2.f * m};
                            push(uiTex, kPicture, r, uiAtlas.OutlineUv(g.uv, uiAtlas.outlineMargin()), oc,
                                 0.f);
                            continue;
                        }
                        for (const Vector2& off : offsets) {
                            Rect r = g.screen;
                            r.x += off.x;
                            r.y += off.y;
                            push(uiTex, kPicture, r, uiAtlas.GlyphUv(g.uv), oc, 0.f);
                        }
                    }
                }
                for (const GlyphQuad& g : glyphs)
                    push(uiTex, kPicture, g.screen,
                         g.sprite >= 0 ? uiAtlas.SpriteUv(g.sprite) : uiAtlas.GlyphUv(g.uv), g.color, 0.f);
                break;
            }
            case K::PushClip:
                clips.push_back(c.rect);
                clipStack.push_back(static_cast<int>(clips.size()) - 1);
                break;
            case K::PopClip:
                if (!clipStack.empty()) clipStack.pop_back();
                break;
        }
    }
    if (batches.empty()) return;

    // Every batch's quads in one upload; each batch draws its own range.
    std::vector<QuadVertex> verts;
    std::vector<uint32_t> idx;
    for (const Batch& b : batches) {
        for (size_t q = 0; q < b.verts.size() / 4; ++q) {
            const auto base = static_cast<uint32_t>(verts.size() + q * 4);
            const uint32_t six[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            idx.insert(idx.end(), six, six + 6);
        }
        verts.insert(verts.end(), b.verts.begin(), b.verts.end());
    }
    Begin2D(w, h, fbo, true);
    for (Program& p : quads) {
        glUseProgram(p.id);
        p.Set("uScreenSize", Vector2(static_cast<float>(w), static_cast<float>(h)));
        p.Set("uTex", 0);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(QuadVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STREAM_DRAW);
    if (std::any_of(batches.begin(), batches.end(), [this](const Batch& b) { return b.texture == uiTex; }))
        EnsureUiAtlas();
    int program = -1, clip = -1;
    GLuint texture = 0;
    size_t at = 0;  // first index of the batch
    for (const Batch& b : batches) {
        if (b.kind != program) {
            glUseProgram(quads[b.kind == kSolid ? kPlain : b.kind].id);
            if (b.kind == kSolid)
                glDisable(GL_BLEND);
            else if (program == kSolid)
                glEnable(GL_BLEND);
        }
        if (b.texture != texture) glBindTexture(GL_TEXTURE_2D, b.texture);
        if (b.clip != clip) {
            if (b.clip < 0) {
                glDisable(GL_SCISSOR_TEST);
            } else {
                const Rect& c = clips[static_cast<size_t>(b.clip)];
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(c.x), static_cast<GLint>(static_cast<float>(h) - c.y - c.height),
                          static_cast<GLsizei>(std::max(0.f, c.width)),
                          static_cast<GLsizei>(std::max(0.f, c.height)));
            }
        }
        program = b.kind;
        texture = b.texture;
        clip = b.clip;
        const size_t count = b.verts.size() / 4 * 6;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(at * sizeof(uint32_t)));
        at += count;
        stats.drawCalls++;
    }
    End2D();
}

void Renderer::Impl::Collect() {
    // Forget GPU copies of meshes and textures nobody has drawn for a while.
    if (frame % 120 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired() || frame - it->second.frameUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.source.expired() || frame - it->second.frameUsed > 600) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets.begin(); it != targets.end();) {
        if (it->second.source.expired()) {
            glDeleteFramebuffers(1, &it->second.fbo);
            glDeleteTextures(1, &it->second.color);
            glDeleteRenderbuffers(1, &it->second.depth);
            for (auto c = targetColorById.begin(); c != targetColorById.end();)
                c = c->second == it->second.color ? targetColorById.erase(c) : std::next(c);
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

void Renderer::Prepare(const std::string& fontPath) {
    impl_->prepared = RunInBackground([d = impl_.get(), fontPath] { d->BakeAtlases(fontPath); });
}

void Renderer::PrepareText(const std::string& fontPath) {
    impl_->PrepareText(fontPath);
}

bool Renderer::Init(const std::string& fontPath, std::string& error) {
    return impl_->Init(fontPath, error);
}

void Renderer::WarmPrograms(bool lit, bool direct, const std::function<bool()>& more) {
    impl_->WarmPrograms(lit, direct, more);
}

void Renderer::Render(Scene& scene, int width, int height, bool present) {
    Impl& d = *impl_;
    auto start = std::chrono::steady_clock::now();
    width = std::max(1, width);
    height = std::max(1, height);
    ++d.frame;
    d.stats = RenderStats{};
    d.clock.on = RenderStats::timePasses;
    d.clock.Start();
    // A frame for the window alone goes straight into it: no full-frame copy at the end.
    const bool direct = present && !d.keepFrame;
    if (!direct) d.EnsureMain(width, height);
    const GLuint out = direct ? 0 : d.mainFbo;

    // Cameras that draw into textures go first, so the frame can show their pictures.
    Camera* mainCam = nullptr;
    d.clock.suspended = true;
    for (Camera* cam : scene.FindObjectsOfType<Camera>()) {
        CameraTarget* target = cam->GetComponent<CameraTarget>();
        if (target && target->isActiveAndEnabled() && target->target) {
            GpuTarget* g = d.TargetFor(target->target);
            cam->SetAspectOverride(static_cast<float>(g->width) / static_cast<float>(g->height));
            d.RenderView(scene, *cam, g->width, g->height, g->fbo, false, target->layerMask);
            continue;
        }
        if (!mainCam || cam->depth < mainCam->depth) mainCam = cam;
    }
    d.clock.suspended = false;
    d.clock.Mark(RenderPass::Previews, d.stats);
    // Labels first: whether the 2D layer hides the 3D picture depends on everything it draws.
    if (mainCam) d.QueueLabels(scene, *mainCam, width, height);
    const std::vector<Draw2D::Command> cmds = Draw2D::InDrawOrder();
    const Cover cover = FindCover(cmds, width, height);
    const std::vector<Occluder> panels =
        FindOccluders(cmds, cover.opaque ? cover.index + 1 : 0, width, height);
    const Occluder occluder = panels.empty() ? Occluder{} : panels.front();
    size_t first2D = 0;
    const std::vector<Rect> opaque2D = HidingRects(panels, width, height);
    if (mainCam && !cover.opaque) {
        const RenderQuality& quality = RenderQuality::Current();
        float renderScale = std::clamp(quality.renderScaleOverride.value_or(quality.renderScale), 0.25f, 1.f);
        const float veil = VeilOpacity(cmds, width, height);
        const bool veiled = veil > 0.f && veil >= quality.veilOpacity;
        if (veiled) renderScale = std::min(renderScale, std::clamp(quality.veiledRenderScale, 0.25f, 1.f));
        if (renderScale < 0.999f) {
            d.scaled->width =
                std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * renderScale)));
            d.scaled->height =
                std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * renderScale)));
            GpuTarget* g = d.TargetFor(d.scaled);
            d.hiddenBy.clear();
            const float sx = static_cast<float>(g->width) / static_cast<float>(width),
                        sy = static_cast<float>(g->height) / static_cast<float>(height);
            // A pixel in from each side: the stretch's filter reaches one pixel of the reduced picture out.
            for (const Rect& r : opaque2D)
                d.hiddenBy.push_back(
                    {r.x * sx + 1.f, r.y * sy + 1.f, r.width * sx - 2.f, r.height * sy - 2.f});
            // A reduced pixel reaches a pixel and a half around it once stretched.
            const Rect hidden = WholePixelsInside({occluder.rect.x * sx, occluder.rect.y * sy,
                                                   occluder.rect.width * sx, occluder.rect.height * sy},
                                                  1.5f);
            d.RenderView(scene, *mainCam, g->width, g->height, g->fbo, true, ~0u,
                         occluder.found() ? &hidden : nullptr);
            if (cover.found()) {
                // A backdrop drawn first darkens the reduced picture before it is stretched: the
                // same pixels for a fraction of the work.
                d.DrawBackdrop(cmds[cover.index].color, g->width, g->height, g->fbo);
                first2D = cover.index + 1;
            }
            d.DrawFullScreen(g->color, veiled ? quality.veiledSmoothStretch : quality.smoothStretch, width,
                             height, out);
            d.clock.Mark(RenderPass::ScaleCopy, d.stats);
        } else {
            d.hiddenBy = opaque2D;
            const Rect hidden = WholePixelsInside(occluder.rect, 1.f);
            d.RenderView(scene, *mainCam, width, height, out, true, ~0u,
                         occluder.found() ? &hidden : nullptr);
        }
        d.hiddenBy.clear();
    } else {
        // No camera, or an opaque quad over the whole screen hides the 3D picture: not drawn at all.
        const Color bg = cover.opaque ? cmds[cover.index].color : Color{0.1f, 0.1f, 0.12f, 1.f};
        if (cover.opaque) first2D = cover.index + 1;
        glBindFramebuffer(GL_FRAMEBUFFER, out);
        glViewport(0, 0, width, height);
        glClearColor(bg.r, bg.g, bg.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    d.Draw2DLayer(cmds, first2D, occluder, width, height, out);
    Draw2D::Clear();
    d.clock.Mark(RenderPass::Layer2D, d.stats);
    if (present && !direct) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.mainFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        d.clock.Mark(RenderPass::Present, d.stats);
    }
    d.Collect();
    d.stats.frameMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    RenderStats::Last() = d.stats;
}

void Renderer::SetKeepFrame(bool keep) {
    impl_->keepFrame = keep;
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    Impl& d = *impl_;
    if (!d.mainFbo) return false;
    width = d.mainW;
    height = d.mainH;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.mainFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * row,
                    raw.data() + static_cast<size_t>(height - 1 - y) * row, row);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

void Renderer::Finish() {
    glFinish();
}

std::string Renderer::glVersion() const {
    const GLubyte* v = glGetString(GL_VERSION);
    return v ? reinterpret_cast<const char*>(v) : "";
}

}  // namespace td::gl
