/*
 * Turns JSON text into registered object templates and a list of entries that name them. Each
 * value goes through a small typed reader that falls back to a default, and most numbers are then
 * held within limits. Templates are registered while parsing, so the returned entries refer to
 * names already in place; the objects themselves are built later, when a template's builder runs.
 * The floating-text template is registered separately and needs no catalogue.
 */
#include "presentation/effect_catalogue.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/json_reader.h"
#include "platform/render.h"
#include "presentation/particle_template_obj.h"
#include "ui/text_float.h"

namespace td {

namespace {
using nlohmann::json;

// A missing key or a value of another type gives the default; whole numbers are accepted too.
float F(const json& j, const char* k, float d) {
    return j.contains(k) && j[k].is_number() ? j[k].get<float>() : d;
}
// Stricter than the float reader: a value written as 8.0 is not an integer to the JSON library, so
// it gives the default.
int I(const json& j, const char* k, int d) {
    return j.contains(k) && j[k].is_number_integer() ? j[k].get<int>() : d;
}
bool B(const json& j, const char* k, bool d) {
    return j.contains(k) && j[k].is_boolean() ? j[k].get<bool>() : d;
}

// Accepts an array of 3 or 4 numbers, "#rrggbb" or "#rrggbbaa"; everything else gives the default
// whole, never a partly read colour. Array components are taken as they stand, without limits.
Color C(const json& j, const char* k, Color d) {
    if (!j.contains(k)) return d;
    const json& v = j[k];
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (const auto& x : v)
            if (!x.is_number()) return d;
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() == 4 ? v[3].get<float>() : 1.f};
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            unsigned long n = 0;
            for (size_t i = 1; i < s.size(); ++i) {
                char ch = s[i];
                int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                            : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                            : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                     : -1;
                // One character that is not a hex digit rejects the whole string.
                if (digit < 0) return d;
                n = n * 16 + static_cast<unsigned long>(digit);
            }
            // The last two digits are alpha: "#ff800080" splits into colour 0xff8000 and alpha
            // 128/255, about 0.5.
            if (s.size() == 9)
                return Color::FromHex(static_cast<unsigned>(n >> 8), static_cast<float>(n & 0xff) / 255.f);
            return Color::FromHex(static_cast<unsigned>(n));
        }
    }
    return d;
}

// All or nothing: a wrong length or a single non-number keeps the whole default.
Vector3 V(const json& j, const char* k, Vector3 d) {
    if (!j.contains(k) || !j[k].is_array() || j[k].size() != 3) return d;
    for (const auto& x : j[k])
        if (!x.is_number()) return d;
    return {j[k][0].get<float>(), j[k][1].get<float>(), j[k][2].get<float>()};
}

// Starts from the struct's own defaults, so an entry needs only the keys it changes. The limits
// bound what one emitter can ask for: a burst of 9999 becomes 512 and one of -3 becomes 0.
ParticleSettings Settings(const json& e) {
    ParticleSettings s;
    s.duration = std::max(0.f, F(e, "duration", s.duration));
    s.loop = B(e, "loop", s.loop);
    s.burst = std::clamp(I(e, "burst", s.burst), 0, 512);
    s.rate = std::clamp(F(e, "rate", s.rate), 0.f, 1000.f);
    s.lifetime = std::clamp(F(e, "lifetime", s.lifetime), 0.05f, 30.f);
    s.lifetimeJitter = std::max(0.f, F(e, "lifetimeJitter", s.lifetimeJitter));
    s.speed = F(e, "speed", s.speed);
    s.speedJitter = std::max(0.f, F(e, "speedJitter", s.speedJitter));
    s.spread = std::clamp(F(e, "spread", s.spread), 0.f, 180.f);
    s.direction = V(e, "direction", s.direction);
    s.gravity = V(e, "gravity", s.gravity);
    s.drag = std::clamp(F(e, "drag", s.drag), 0.f, 50.f);
    s.startSize = std::max(0.f, F(e, "startSize", s.startSize));
    s.endSize = std::max(0.f, F(e, "endSize", s.endSize));
    s.startColor = C(e, "startColor", s.startColor);
    s.endColor = C(e, "endColor", s.endColor);
    s.additive = B(e, "additive", s.additive);
    s.maxParticles = std::clamp(I(e, "maxParticles", s.maxParticles), 1, 1024);
    return s;
}

void RegisterEffect(const std::string& templateName, const std::string& effectName, float destroyAfter,
                    std::vector<ParticleSettings> emitters) {
    // The builder captures copies, so it does not depend on the caller's locals, which are gone
    // once parsing ends.
    Templates::Register(templateName, [effectName, destroyAfter, emitters](GameObject& root) {
        auto* obj = root.AddComponent<ParticleTemplateObj>();
        obj->destroyAfter = destroyAfter;
        obj->effectName = effectName;
        for (size_t i = 0; i < emitters.size(); ++i) {
            // Each emitter gets a child object of its own, so one effect can combine several
            // particle systems.
            GameObject* child = root.scene()->CreateGameObject(Str("emitter", i), root.transform());
            child->AddComponent<ParticleSystem>()->settings = emitters[i];
        }
    });
}
}  // namespace

std::vector<ParticleTemplate> ParseEffectCatalogue(const std::string& text, const std::string& source) {
    std::vector<ParticleTemplate> out;
    std::string why;
    // A failed parse becomes a null value, which the next test refuses together with documents of
    // the wrong shape.
    const json doc = json_reader::Parse(text, &why).value_or(json());
    if (!doc.is_object() || !doc.contains("effects") || !doc["effects"].is_array()) {
        Log::Error(Str("The effect catalogue '", source, "' is damaged",
                       why.empty() ? std::string() : Str(" (", why, ")"), "; no effects will show"));
        return out;
    }
    for (const json& e : doc["effects"]) {
        // The order matters: the type is checked before the name is read as a string, because the
        // library throws on a mismatch.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            e["name"].get<std::string>().empty()) {
            Log::Warning(Str("An effect in '", source, "' has no name; skipped"));
            continue;
        }
        std::string name = e["name"].get<std::string>();
        // Items that are not objects are dropped, and a value that is not an array gives an empty
        // list; the effect is then still registered, with no emitters.
        auto emittersOf = [](const json& list) {
            std::vector<ParticleSettings> v;
            if (list.is_array())
                for (const json& em : list)
                    if (em.is_object()) v.push_back(Settings(em));
            return v;
        };
        float destroyAfter = std::clamp(F(e, "destroyAfter", 1.f), 0.05f, 60.f);
        ParticleTemplate t;
        t.templateName = name;
        t.object = "effect." + name;
        RegisterEffect(t.object, name, destroyAfter, emittersOf(e.value("emitters", json::array())));
        // Even an empty array counts as a version of its own, which then shows nothing; leaving
        // the key out means there is none.
        if (e.contains("noLight") && e["noLight"].is_array()) {
            t.hasNoLightVersion = true;
            t.objectNoLight = "effect." + name + ".noLight";
            RegisterEffect(t.objectNoLight, name, destroyAfter, emittersOf(e["noLight"]));
        }
        out.push_back(t);
    }
    return out;
}

std::vector<ParticleTemplate> LoadEffectCatalogue(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Error(Str("The effect catalogue '", path, "' is missing; no effects will show"));
        return {};
    }
    // An empty file passes through here as empty text and is reported by the parser as damaged,
    // not as missing.
    std::stringstream buf;
    buf << in.rdbuf();
    return ParseEffectCatalogue(buf.str(), path);
}

void RegisterTextFloatTemplate() {
    Templates::Register("textFloat", [](GameObject& root) {
        auto* label = root.AddComponent<WorldLabel>();
        label->richText = true;
        label->worldHeight = 0.6f;
        label->minPixels = 16.f;
        label->maxPixels = 44.f;
        label->color = Color::FromHex(0xffe14d);
        root.AddComponent<TextFloat>();
    });
}

}  // namespace td
