// The CPU side of platform/render.h: mesh helpers, materials, the particle simulation, the 2D command
// queue, rich-text parsing and screen markers. The GPU side lives in platform/gl/.
#include "platform/render.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

#include "platform/json_reader.h"

namespace td {

// ----- Mesh

void Mesh::RecalculateNormals() {
    // Starts each vertex at zero, because the triangles below add into it.
    normals.assign(positions.size(), Vector3(0.f));
    // The t + 2 test ignores one or two leftover indices and, unlike size() - 2, cannot wrap
    // around on an empty list.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The product is left unnormalised: its length is twice the triangle's area, so larger
        // triangles weigh more at a shared vertex.
        Vector3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) {
        Vector3 u = Normalized(n);
        // A vertex with no triangle, or whose triangles cancel out, gets up, so each normal ends
        // with unit length.
        n = SqrMagnitude(u) > 0.f ? u : vec3::up;
    }
    MarkChanged();
}

void Mesh::RecalculateBounds() {
    // An empty mesh gets a zero box at the origin; the loop below needs a first position to start
    // from.
    if (positions.empty()) {
        bounds = Bounds{};
        return;
    }
    Vector3 lo = positions[0], hi = positions[0];
    for (const Vector3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
}

// The optional streams must be empty or hold one entry per position, and the indices must form
// whole triangles that stay in range. An entirely empty mesh passes.
bool Mesh::IsValid() const {
    size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return false;
    if (!colors.empty() && colors.size() != n) return false;
    if (!uv.empty() && uv.size() != n) return false;
    if (!tangents.empty() && tangents.size() != n) return false;
    if (indices.size() % 3 != 0) return false;
    return std::all_of(indices.begin(), indices.end(), [n](uint32_t i) { return i < n; });
}

void Mesh::Append(const Mesh& other) {
    // Taken before the positions grow: with 4 vertices already here, index 2 of the other mesh
    // becomes 6. The bounds are left as they were, so a caller that needs them runs
    // RecalculateBounds afterwards.
    auto base = static_cast<uint32_t>(positions.size());
    // Keeps an optional stream as long as the positions when only one side has it. With 3 vertices
    // lacking uv here and 2 having it there, the result is 3 fallbacks followed by the 2 real
    // values.
    auto fill = [&](auto& mine, const auto& theirs, auto fallback) {
        if (mine.empty() && theirs.empty()) return;
        mine.resize(positions.size(), fallback);
        if (theirs.empty())
            mine.resize(positions.size() + other.positions.size(), fallback);
        else
            mine.insert(mine.end(), theirs.begin(), theirs.end());
    };
    fill(normals, other.normals, vec3::up);
    fill(colors, other.colors, Color{});
    fill(uv, other.uv, Vector2(0.f));
    fill(tangents, other.tangents, Vector4(0.f));
    // Must come after the fill calls, which read positions.size() as the old vertex count.
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    for (uint32_t i : other.indices)
        indices.push_back(base + i);
    MarkChanged();
}

// ----- Texture

namespace {
// Atomic, so textures created on different threads still get different ids.
std::atomic<uint64_t> gNextTextureId{1};
}

Texture::Texture() : id_(gNextTextureId++) {}

// A copy takes an id of its own, so it counts as a separate texture, whereas assignment keeps the
// id and raises the version.
Texture::Texture(const Texture& other)
    : name(other.name),
      width(other.width),
      height(other.height),
      pixels(other.pixels),
      filterNearest(other.filterNearest),
      repeat(other.repeat),
      id_(gNextTextureId++) {}

Texture& Texture::operator=(const Texture& other) {
    // Self-assignment changes no content, so it leaves the version alone and causes no new upload.
    if (this == &other) return *this;
    name = other.name;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    filterNearest = other.filterNearest;
    repeat = other.repeat;
    ++version_;  // same id, new content: the backend uploads it again
    return *this;
}

std::shared_ptr<Texture> Texture::Solid(Color color, int size) {
    auto t = std::make_shared<Texture>();
    // A size of zero or less becomes 1, so there is at least one pixel, stored as four bytes in
    // the order r, g, b, a.
    t->width = t->height = std::max(1, size);
    t->pixels.resize(static_cast<size_t>(t->width) * t->height * 4);
    // Clamping first keeps the value within a byte, and rounding takes 0.5 to 128 where a plain
    // cast would give 127.
    auto to8 = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); };
    for (size_t i = 0; i < t->pixels.size(); i += 4) {
        t->pixels[i] = to8(color.r);
        t->pixels[i + 1] = to8(color.g);
        t->pixels[i + 2] = to8(color.b);
        t->pixels[i + 3] = to8(color.a);
    }
    return t;
}

// ----- Material

void Material::SetFloat(std::string_view name, float value) {
    // A linear search that overwrites an existing name, so each name is stored once and GetFloat
    // has a single match.
    for (auto& [k, v] : floats_)
        if (k == name) {
            v = value;
            return;
        }
    floats_.emplace_back(std::string(name), value);
}

float Material::GetFloat(std::string_view name, float fallback) const {
    for (const auto& [k, v] : floats_)
        if (k == name) return v;
    return fallback;
}

bool Material::HasFloat(std::string_view name) const {
    return std::any_of(floats_.begin(), floats_.end(), [&](const auto& kv) { return kv.first == name; });
}

std::shared_ptr<Material> Material::Make(Color color, std::string shader) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->shader = std::move(shader);
    // The margin below 1 absorbs float error, while an 8-bit alpha of 254, about 0.996, still
    // counts as transparent.
    m->transparent = color.a < 0.999f;
    return m;
}

// ----- Renderers and lights

Material* MeshRenderer::material() {
    // The first call swaps the shared material for a private clone, or a default one if there was
    // none, so edits do not show on other renderers. Later calls return the same one. The renderer
    // keeps ownership; the caller gets a plain pointer.
    if (!ownMaterial_) {
        sharedMaterial = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        ownMaterial_ = true;
    }
    return sharedMaterial.get();
}

void MarkStatic(GameObject& root) {
    // Marks just the renderers found at this moment; one added under root later is not marked by
    // this call.
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true))
        r->isStatic = true;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return Bounds{transform()->position(), Vector3(0.f)};
    return WorldBoundsUnder(transform()->localToWorldMatrix());
}

Bounds MeshRenderer::WorldBoundsUnder(const glm::mat4& m) const {
    Bounds out;
    // Column 3 of the matrix is its translation, so without a mesh the result is a zero-size box
    // at the object's position.
    out.center = Vector3(m[3]);
    if (!mesh) return out;
    // The box around the turned box: its centre moved, and along each world axis the reach of the
    // extents through the absolute rotation and scale. Asked for every renderer in every frame, this is
    // a fraction of turning its eight corners.
    const Vector3& e = mesh->bounds.extents;
    out.center = Vector3(m * glm::vec4(mesh->bounds.center, 1.f));
    // For a quarter turn about Y and extents (2, 1, 0.5), the X reach is 0 * 2 + 0 * 1 + 1 * 0.5 =
    // 0.5 and the Z reach is 2. Absolute values are needed because a negative entry still widens
    // the box.
    for (int i = 0; i < 3; ++i)
        out.extents[i] = std::fabs(m[0][i]) * e.x + std::fabs(m[1][i]) * e.y + std::fabs(m[2][i]) * e.z;
    return out;
}

Light* Light::main() {
    Scene* scene = Scene::Active();
    return scene ? scene->FindObjectOfType<Light>() : nullptr;
}

RenderQuality& RenderQuality::Current() {
    static RenderQuality quality;
    return quality;
}

void RenderQuality::AddTempMaterial(const std::shared_ptr<Material>& material) {
    // Dead entries are swept only once the list reaches 64, which spares a scan on each call.
    // Materials still alive stay, so the list can grow past 64.
    if (tempMaterials.size() >= 64)
        std::erase_if(tempMaterials, [](const std::weak_ptr<Material>& m) { return m.expired(); });
    tempMaterials.push_back(material);
}

ZoneTint& ZoneTint::Current() {
    static ZoneTint tint;
    return tint;
}

RenderStats& RenderStats::Last() {
    static RenderStats stats;
    return stats;
}

const char* RenderPassName(RenderPass pass) {
    // The order must follow the values of RenderPass, since the name is picked by index. A pass
    // added to the enum needs its name at the same place here.
    static constexpr const char* kNames[kRenderPassCount] = {
        "previews",    "prepare",   "shadow",     "opaque",   "outline", "lines",
        "transparent", "particles", "scale_copy", "layer_2d", "present"};
    int i = static_cast<int>(pass);
    return i >= 0 && i < kRenderPassCount ? kNames[i] : "?";
}

// ----- Particles

namespace {
// Particles draw from their own generator so that effects never change the course of a match.
RandomSource& ParticleRandom() {
    static RandomSource source(0x5eed);
    return source;
}
}  // namespace

ParticleSystem::~ParticleSystem() {
    Forget(particles_.size());
}

// Emit raises live_ by one per particle, so whatever removes particles must hand the same number
// back here; otherwise the budget test in Emit would refuse new ones too early.
void ParticleSystem::Forget(size_t count) {
    live_ -= static_cast<int>(count);
}

void ParticleSystem::Play() {
    // The size has to be read before the clear, or the dropped particles would stay in the count.
    Forget(particles_.size());
    particles_.clear();
    elapsed_ = 0.f;
    emitCarry_ = 0.f;
    playing_ = true;
    Emit(settings.burst);
}

void ParticleSystem::Stop() {
    // Ends only the steady emission: Simulate keeps moving the particles already out until they
    // expire.
    playing_ = false;
}

void ParticleSystem::Emit(int count) {
    RandomSource& rnd = ParticleRandom();
    Vector3 origin = transform() ? transform()->position() : Vector3(0.f);
    float s = effectiveScale();
    Vector3 axis = Normalized(settings.direction);
    if (SqrMagnitude(axis) == 0.f) axis = vec3::up;
    Quaternion toAxis = FromToRotation(vec3::up, axis);
    // The spread is the angle from the axis to the edge of the cone: 0 gives a cosine of 1 and a
    // straight jet, 90 a half sphere and 180, with cosine -1, the full sphere.
    float cosMax = std::cos(Clamp(settings.spread, 0.f, 180.f) * Deg2Rad);
    const int budget = RenderQuality::Current().maxParticles;
    // Two limits apply: the system's own maxParticles here and the quality budget inside the loop.
    // A budget of zero or less means no such limit.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < settings.maxParticles; ++i) {
        if (budget > 0 && live_ >= budget) break;
        // A direction uniform on the cap around the axis.
        float z = Lerp(1.f, cosMax, rnd.Value());
        float phi = rnd.Range(0.f, 6.2831853f);
        float r = std::sqrt(std::max(0.f, 1.f - z * z));
        Vector3 dir = toAxis * Vector3(r * std::cos(phi), z, r * std::sin(phi));
        Particle p;
        p.position = origin;
        // Jitter larger than the speed would send particles backwards, so the sum stops at zero;
        // the lifetime below likewise never falls under 0.05.
        p.velocity =
            dir * std::max(0.f, settings.speed + rnd.Range(-settings.speedJitter, settings.speedJitter)) * s;
        p.lifetime =
            std::max(0.05f, settings.lifetime + rnd.Range(-settings.lifetimeJitter, settings.lifetimeJitter));
        particles_.push_back(p);
        ++live_;
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f) return;
    elapsed_ += dt;
    if (playing_ && settings.rate > 0.f && (settings.loop || elapsed_ < settings.duration)) {
        // Carries the fraction over between steps: at a rate of 30 and 1/60 second per step, each
        // step adds 0.5 and every second one emits a particle. Without the carry, none would ever
        // appear.
        emitCarry_ += settings.rate * dt;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
    }
    if (playing_ && !settings.loop && elapsed_ >= settings.duration && settings.rate > 0.f) playing_ = false;
    // The lower limit matters on long steps: drag 5 with dt 0.25 gives -0.25, which would reverse
    // the motion instead of stopping it.
    float damping = std::max(0.f, 1.f - settings.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity is updated before position, so the move below already uses the new velocity.
        // Particles emitted earlier in this same step are aged and moved too.
        p.velocity = p.velocity * damping + settings.gravity * effectiveScale() * dt;
        p.position += p.velocity * dt;
    }
    // erase_if returns how many it removed, which is exactly what Forget has to take off the live
    // count.
    Forget(std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; }));
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

float ParticleSystem::effectiveScale() const {
    // Only the X scale is read, so scaling is treated as uniform; the absolute value keeps a
    // mirrored object from reversing speeds and gravity.
    return scale * (transform() ? std::fabs(transform()->lossyScale().x) : 1.f);
}

// ----- The 2D layer

namespace {
// More than any frame draws: a queue this long means nobody draws the frames, so it is dropped.
constexpr size_t kQueueLimit = 200000;

// While this is false Push discards commands, so the drawing calls need no check of their own.
bool gEnabled = true;

std::vector<Draw2D::Command>& Queue() {
    static std::vector<Draw2D::Command> queue;
    // Checked on each access, reads included, so the queue cannot grow without end when no one
    // calls Clear. The static flag limits the warning to once per run.
    if (queue.size() >= kQueueLimit) {
        static bool warned = false;
        if (!warned) Log::Warning("2D drawing commands pile up with nothing drawing them; dropping them");
        warned = true;
        queue.clear();
    }
    return queue;
}
void Push(Draw2D::Command&& c) {
    if (gEnabled) Queue().push_back(std::move(c));
}
// A command of `kind` over `rect`, to be filled in and pushed.
Draw2D::Command Make(Draw2D::Command::Kind kind, const Rect& rect, int order) {
    Draw2D::Command c;
    c.kind = kind;
    c.rect = rect;
    c.order = order;
    return c;
}
Draw2D::Measurer& MeasurerSlot() {
    static Draw2D::Measurer measurer;
    return measurer;
}
}  // namespace

// Splits the part of r outside the hole into at most four strips and returns how many were written
// to out. For a 10 by 10 rectangle with a centred 6 by 6 hole, these are two of 10 by 2 and two of
// 2 by 6, together 64 = 100 - 36.
int RectOutside(const Rect& r, const Rect& hole, Rect (&out)[4]) {
    const float left = std::max(hole.x, r.x), right = std::min(hole.x + hole.width, r.x + r.width);
    const float top = std::max(hole.y, r.y), bottom = std::min(hole.y + hole.height, r.y + r.height);
    // Without overlap the whole of r comes back as one piece; a hole with negative size also ends
    // here.
    if (right <= left || bottom <= top) {
        out[0] = r;
        return 1;
    }
    // The top and bottom strips take the full width and the side strips just the height between
    // them. No pixel lies in two strips, which would blend a translucent colour twice.
    const Rect strips[4] = {{r.x, r.y, r.width, top - r.y},
                            {r.x, bottom, r.width, r.y + r.height - bottom},
                            {r.x, top, left - r.x, bottom - top},
                            {right, top, r.x + r.width - right, bottom - top}};
    int count = 0;
    // Strips with no area are dropped, so a hole covering all of r returns 0.
    for (const Rect& strip : strips)
        if (strip.width > 0.f && strip.height > 0.f) out[count++] = strip;
    return count;
}

void Draw2D::Quad(const Rect& r, Color color, int order) {
    Command c = Make(Command::Kind::Quad, r, order);
    c.color = color;
    c.color2 = color;
    Push(std::move(c));
}

void Draw2D::RoundedQuad(const Rect& r, Color top, Color bottom, float radius, float softness, int order) {
    Command c = Make(Command::Kind::Quad, r, order);
    c.color = top;
    c.color2 = bottom;
    // A corner cannot be rounder than half the shorter side: on a 100 by 20 quad a radius of 30
    // becomes 10.
    c.radius = std::clamp(radius, 0.f, std::min(r.width, r.height) * 0.5f);
    c.softness = std::max(0.f, softness);
    Push(std::move(c));
}

namespace {
// A rounded quad of one colour drawn only outside `hole`, a rectangle that an opaque fill drawn next
// covers: up to four strips that share the whole quad's rounded shape, so the pixels under the fill
// cost nothing.
void RoundedRing(const Rect& r, const Rect& hole, Color color, float radius, float softness, int order) {
    Rect strips[4];
    const int count = RectOutside(r, hole, strips);
    // One strip as large as r means that nothing was cut away, so a plain quad does the job.
    if (count == 1 && strips[0].width == r.width && strips[0].height == r.height) {
        Draw2D::RoundedQuad(r, color, color, radius, softness, order);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const Rect& strip = strips[i];
        Draw2D::Command c;
        c.kind = Draw2D::Command::Kind::Quad;
        c.rect = strip;
        c.color = c.color2 = color;
        // Limited by the whole rectangle, not the strip: a strip 2 high cut from a 100 by 40 panel
        // must keep a radius of up to 20, or its corners would not match the panel's.
        c.radius = std::clamp(radius, 0.f, std::min(r.width, r.height) * 0.5f);
        c.softness = std::max(0.f, softness);
        c.shape = r;
        c.order = order;
        Push(std::move(c));
    }
}

Rect Inset(const Rect& r, float by) {
    return {r.x + by, r.y + by, r.width - 2.f * by, r.height - 2.f * by};
}
}  // namespace

// Pushes shadow, border and fill from back to front with the same order value. InDrawOrder sorts
// stably, so they stay in that sequence and the fill ends on top.
void Draw2D::Panel(const Rect& r, const PanelStyle& s, int order) {
    if (r.width <= 0.f || r.height <= 0.f) return;
    // An opaque fill hides what lies under its inside (away from its rounded, soft edge).
    const bool opaque = s.top.a >= 0.999f && s.bottom.a >= 0.999f;
    // Zero when the border would be invisible. The limit of half the shorter side keeps the fill
    // inside it from getting a negative size.
    const float w = s.borderWidth > 0.f && s.borderColor.a > 0.f
                        ? std::min(s.borderWidth, std::min(r.width, r.height) * 0.5f)
                        : 0.f;
    // The hole has to stay clear of the rounded corners and the border, plus one unit for the soft
    // edge: radius 8 with border 2 insets by 9.
    const Rect hidden = opaque ? Inset(r, std::max(s.radius, w) + 1.f) : Rect{};
    if (s.shadowBlur > 0.f && s.shadowColor.a > 0.f) {
        const float b = s.shadowBlur;
        // Grows by the blur on each side: a blur of 4 turns 100 by 50 into 108 by 58, with a soft
        // edge 8 wide.
        const Rect shadow{r.x + s.shadowOffset.x - b, r.y + s.shadowOffset.y - b, r.width + 2.f * b,
                          r.height + 2.f * b};
        RoundedRing(shadow, hidden, s.shadowColor, s.radius + b, 2.f * b, order);
    }
    Rect fill = r;
    float radius = s.radius;
    if (w > 0.f) {
        RoundedRing(r, hidden, s.borderColor, s.radius, 1.f, order);
        fill = Inset(r, w);
        // Taking the border width off the radius keeps the inner and outer corners concentric:
        // radius 8 with border 2 leaves 6.
        radius = std::max(0.f, s.radius - w);
    }
    RoundedQuad(fill, s.top, s.bottom, radius, 1.f, order);
}

void Draw2D::Image(const Rect& r, const TexturePtr& texture, Color tint, int order, Rect uv) {
    Command c = Make(Command::Kind::Image, r, order);
    c.texture = texture;
    c.color = tint;
    c.uv = uv;
    Push(std::move(c));
}

void Draw2D::SpriteAt(Sprite sprite, Vector2 center, float halfSize, float degrees, Color tint, int order) {
    Command c = Make(Command::Kind::Sprite,
                     {center.x - halfSize, center.y - halfSize, halfSize * 2.f, halfSize * 2.f}, order);
    c.sprite = static_cast<int>(sprite);
    c.degrees = degrees;
    c.color = tint;
    Push(std::move(c));
}

void Draw2D::Text(std::string_view text, Vector2 topLeft, const TextStyle& style, int order) {
    Command c = Make(Command::Kind::Text, {topLeft.x, topLeft.y, 0, 0}, order);
    // The text is copied because the command outlives this call, while the view may point at a
    // temporary.
    c.text = std::string(text);
    c.style = style;
    Push(std::move(c));
}

Vector2 Draw2D::MeasureText(std::string_view text, const TextStyle& style) {
    if (MeasurerSlot()) return MeasurerSlot()(text, style);
    // A rough estimate for when no measurer is set: 10 bytes at size 20 give 110 by 20. It counts
    // bytes, so a multi-byte UTF-8 character counts more than once.
    return {static_cast<float>(text.size()) * style.size * 0.55f, style.size};
}

// Clips are queued and sorted like drawings, so the order values must keep them around their
// content. A quad of order 5 issued between a push and pop of order 0 sorts after both and is not
// clipped.
void Draw2D::PushClip(const Rect& r, int order) {
    Push(Make(Command::Kind::PushClip, r, order));
}

void Draw2D::PopClip(int order) {
    Push(Make(Command::Kind::PopClip, {}, order));
}

// This is the live queue, not a copy, so further drawing or Clear changes what the caller holds.
const std::vector<Draw2D::Command>& Draw2D::Commands() {
    return Queue();
}

std::vector<Draw2D::Command> Draw2D::InDrawOrder() {
    // Works on a copy, so the queue keeps its call order and its commands until Clear.
    std::vector<Command> cmds = Queue();
    std::stable_sort(cmds.begin(), cmds.end(),
                     [](const Command& a, const Command& b) { return a.order < b.order; });
    return cmds;
}
void Draw2D::Clear() {
    Queue().clear();
}
bool Draw2D::enabled() {
    return gEnabled;
}
void Draw2D::SetEnabled(bool enabled) {
    gEnabled = enabled;
    // Emptied when switching either way, so commands queued before the switch are not drawn after
    // it.
    Queue().clear();
}
void Draw2D::SetMeasurer(Measurer measurer) {
    MeasurerSlot() = std::move(measurer);
}

// ----- Rich text

namespace {
bool ParseColor(std::string_view v, Color& out) {
    static const std::pair<const char*, unsigned> kNamed[] = {
        {"white", 0xffffff}, {"black", 0x000000},  {"red", 0xff0000},    {"green", 0x00ff00},
        {"blue", 0x0000ff},  {"yellow", 0xffff00}, {"orange", 0xffa500}, {"grey", 0x808080},
        {"gray", 0x808080},  {"purple", 0xa020f0}, {"cyan", 0x00ffff},   {"magenta", 0xff00ff}};
    // Strips one pair of quotes. The size test stops a lone quote, which is both first and last
    // character, from counting as a pair.
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        const std::optional<Color> c = json_reader::HexColor(v.substr(1));
        if (c) out = *c;
        return c.has_value();
    }
    for (auto& [name, rgb] : kNamed)
        if (v == name) {
            out = Color::FromHex(rgb);
            return true;
        }
    return false;
}

bool ParsePercent(std::string_view v, float& out) {
    bool percent = !v.empty() && v.back() == '%';
    if (percent) v.remove_suffix(1);
    // Six characters at most keep the number small; longer input is refused instead of converted.
    if (v.empty() || v.size() > 6) return false;
    float value = 0.f;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        value = value * 10.f + static_cast<float>(c - '0');
    }
    // Without a percent sign the value is taken as a size in pixels relative to 24 px text.
    out = percent ? value / 100.f : value / 24.f;
    // Both "150%" and "36" give 1.5. A result of zero or above 10 is refused, and the parser then
    // leaves the tag in the text.
    return out > 0.f && out <= 10.f;
}
}  // namespace

// Makes one pass over the text, gathering plain characters in current. Each accepted colour, size
// or sprite tag flushes them first, so a run has a single style. The two stacks let a closing tag
// return to the enclosing style.
std::vector<RichTextRun> ParseRichText(std::string_view text, Color baseColor) {
    std::vector<RichTextRun> runs;
    // The bottom entry of each stack is the default and is never popped, so back() stays valid
    // even with surplus closing tags.
    std::vector<Color> colors{baseColor};
    std::vector<float> sizes{1.f};
    // A line break is not a run of its own: it waits here and is attached to the next run as its
    // newline flag.
    bool pendingNewline = false;
    std::string current;
    auto flush = [&] {
        // Returning before pendingNewline is touched keeps a break that is followed directly by a
        // tag.
        if (current.empty()) return;
        RichTextRun r;
        r.text = std::move(current);
        r.sizeFactor = sizes.back();
        r.color = colors.back();
        r.newline = pendingNewline;
        pendingNewline = false;
        runs.push_back(std::move(r));
        // A moved-from string has an unspecified value, so it is cleared explicitly before reuse.
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            flush();
            // A break already waiting here means an empty line, which gets an empty run of its
            // own: "a\n\nb" yields "a", "" and "b", the last two flagged as new lines.
            if (pendingNewline) runs.push_back(RichTextRun{"", -1, sizes.back(), colors.back(), true});
            pendingNewline = true;
            ++i;
            continue;
        }
        if (c == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool handled = true;
                Color col;
                float f = 0.f;
                // One to three digits are accepted, which keeps std::stoi within range. Anything
                // else falls through and stays visible as text.
                if (tag.rfind("sprite=", 0) == 0 && tag.size() > 7 && tag.size() < 11 &&
                    std::all_of(tag.begin() + 7, tag.end(), [](char d) { return d >= '0' && d <= '9'; })) {
                    flush();
                    RichTextRun r;
                    r.sprite = std::stoi(std::string(tag.substr(7)));
                    r.sizeFactor = sizes.back();
                    r.color = colors.back();
                    r.newline = pendingNewline;
                    pendingNewline = false;
                    runs.push_back(std::move(r));
                } else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), col)) {
                    flush();
                    colors.push_back(col);
                } else if (tag == "/color") {
                    flush();
                    // A closing tag with nothing open is swallowed without changing the colour.
                    if (colors.size() > 1) colors.pop_back();
                } else if (tag.rfind("size=", 0) == 0 && ParsePercent(tag.substr(5), f)) {
                    flush();
                    sizes.push_back(f);
                } else if (tag == "/size") {
                    flush();
                    if (sizes.size() > 1) sizes.pop_back();
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
                    // Bold and italic are accepted and drawn plain: the game's one font has no variants.
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For an unknown tag only the "<" is copied and the scan goes on right after it, so in "<
        // <b>" the real tag is still recognised.
        current.push_back(c);
        ++i;
    }
    flush();
    return runs;
}

// ----- Screen markers

ScreenMarker ScreenMarker::ForViewport(const Vector3& viewport, int screenWidth, int screenHeight) {
    ScreenMarker m;
    Vector3 p = viewport;
    // Behind the camera the projection mirrors the point; flip it so the arrow points the right way.
    if (p.z < 0.f) {
        p.x = 1.f - p.x;
        p.y = 1.f - p.y;
    }
    float sx = p.x / 1.05f, sy = p.y / 1.05f;
    // The depth test uses the original viewport, because a point behind the camera can land inside
    // the screen range once flipped.
    m.seen = viewport.z >= 0.f && sx >= 0.f && sx <= 1.f && sy >= 0.f && sy <= 1.f;
    Vector2 v((p.x - 0.5f) * 2.f, (p.y - 0.5f) * 2.f);
    // Dividing by the larger component pushes the direction out to the edge of the -1 to 1 square.
    // Viewport (1.5, 0.5) gives (2, 0), then (1, 0).
    float big = std::max(std::fabs(v.x), std::fabs(v.y));
    // A point at the exact centre has no direction; pointing right avoids dividing by zero.
    if (big < 1e-6f)
        v = Vector2(1.f, 0.f);
    else
        v /= big;
    int halfW = screenWidth / 2, halfH = screenHeight / 2;
    // Y is negated because viewport y grows upwards and screen rows grow downwards. The factor
    // 0.95 holds the marker off the edge: direction (1, 0) on 1920 by 1080 lands at (960 + 912,
    // 540).
    m.anchor = Vector2(static_cast<float>(halfW), static_cast<float>(halfH)) +
               Vector2(v.x * static_cast<float>(halfW), -v.y * static_cast<float>(halfH)) * 0.95f;
    m.halfSize = static_cast<float>(screenWidth + screenHeight) / 100.f;
    // The direction is scaled back to screen proportions so the angle is right in pixels: the
    // upper right corner on 1920 by 1080 gives about -29 degrees, not -45.
    m.degrees =
        std::atan2(-v.y * static_cast<float>(screenHeight), v.x * static_cast<float>(screenWidth)) * Rad2Deg;
    return m;
}

ScreenMarker ScreenMarker::Draw(const Vector3& worldPosition, Color tint) {
    Camera* cam = Camera::main();
    // Without a main camera nothing is drawn and a default marker is returned.
    if (!cam) return {};
    ScreenMarker m = ForViewport(cam->WorldToViewportPoint(worldPosition), Screen::width(), Screen::height());
    // The angle is measured with y down (screen rows); the sprite turns counter-clockwise as seen.
    if (!m.seen) Draw2D::SpriteAt(Draw2D::Sprite::Arrow, m.anchor, m.halfSize, -m.degrees, tint, 100);
    return m;
}

}  // namespace td
