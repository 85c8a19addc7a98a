#include "content/ui_layout_loader.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json_reader.h"
#include "ui/animate_ui.h"
#include "ui/ui_style.h"

namespace td {

namespace {
std::map<std::string, UILayoutLoader::PanelFactory>& PanelTypes() {
    static std::map<std::string, UILayoutLoader::PanelFactory> types;
    return types;
}

using nlohmann::json;

constexpr int kMaxDepth = 48;  // deeper nesting is a damaged file, not a screen

// Reads the fields of one element, logging what is malformed.
class Reader {
  public:
    Reader(const json& element, std::string where) : e_(element), where_(std::move(where)) {}

    bool Has(const char* key) const { return e_.contains(key); }
    void Bad(const char* key, const char* want) const {
        Log::Warning(Str("UI layout: ", where_, ": \"", key, "\" should be ", want, "; default kept"));
    }
    template <typename T>
    void Number(const char* key, T& out) const {
        if (!Has(key)) return;
        if (e_[key].is_number())
            out = e_[key].get<T>();
        else
            Bad(key, "a number");
    }
    void Bool(const char* key, bool& out) const {
        if (!Has(key)) return;
        if (e_[key].is_boolean())
            out = e_[key].get<bool>();
        else
            Bad(key, "true or false");
    }
    void String(const char* key, std::string& out) const {
        if (!Has(key)) return;
        if (e_[key].is_string())
            out = e_[key].get<std::string>();
        else
            Bad(key, "a text");
    }
    void Vec2(const char* key, Vector2& out) const {
        if (!Has(key)) return;
        const json& v = e_[key];
        if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
            out = {v[0].get<float>(), v[1].get<float>()};
        else
            Bad(key, "two numbers");
    }
    // Optional setter form for properties.
    std::optional<Vector2> Vec2(const char* key) const {
        if (!Has(key)) return std::nullopt;
        Vector2 v(0.f);
        const json& j = e_[key];
        if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
            v = {j[0].get<float>(), j[1].get<float>()};
            return v;
        }
        Bad(key, "two numbers");
        return std::nullopt;
    }
    // A font size, or the name of one of the style's sizes ("title").
    void FontSize(const char* key, float& out) const {
        if (Has(key) && e_[key].is_string()) {
            if (auto size = UIStyle::Current().FindFontSize(e_[key].get<std::string>()))
                out = *size;
            else
                Bad(key, "a number or a font size of the style");
            return;
        }
        Number(key, out);
    }
    void ColorField(const char* key, Color& out) const {
        if (!Has(key)) return;
        const json& v = e_[key];
        if (v.is_string() && v.get<std::string>().rfind('#', 0) != 0) {
            // A colour of the style, by name.
            if (auto c = UIStyle::Current().FindColor(v.get<std::string>())) {
                out = *c;
                return;
            }
        } else if (v.is_string()) {
            const std::string s = v.get<std::string>();
            bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                       s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (hex) {
                auto byte = [&](size_t at) {
                    return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.f;
                };
                out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
                return;
            }
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            bool numbers = true;
            for (const json& c : v)
                numbers = numbers && c.is_number();
            if (numbers) {
                out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                       v.size() == 4 ? v[3].get<float>() : 1.f};
                return;
            }
        }
        Bad(key, "\"#RRGGBB\", \"#RRGGBBAA\", [r, g, b, a] or a colour of the style");
    }
    bool Numbers(const char* key, size_t count, std::vector<float>& out) const {
        if (!Has(key)) return false;
        const json& v = e_[key];
        bool ok = v.is_array() && v.size() == count;
        for (size_t i = 0; ok && i < count; ++i)
            ok = v[i].is_number();
        if (!ok) {
            Bad(key, Str(count, " numbers").c_str());
            return false;
        }
        out.clear();
        for (const json& n : v)
            out.push_back(n.get<float>());
        return true;
    }
    const json* Object(const char* key) const {
        if (!Has(key)) return nullptr;
        if (e_[key].is_object()) return &e_[key];
        Bad(key, "an object");
        return nullptr;
    }
    const std::string& where() const { return where_; }

  private:
    const json& e_;
    std::string where_;
};

struct PendingChildren {
    AnimateUI* panel;
    std::vector<std::string> names;
};

struct Builder {
    Scene& scene;
    std::vector<PendingChildren> panelChildren;
    std::vector<std::pair<ScrollView*, std::string>> scrollContents;

    SpritePtr SpriteNamed(const std::string& name, const Reader& r) {
        if (name == "coin") return Sprite::Builtin(Draw2D::Sprite::Coin, name);
        if (name == "video") return Sprite::Builtin(Draw2D::Sprite::Video, name);
        if (name == "arrow") return Sprite::Builtin(Draw2D::Sprite::Arrow, name);
        if (name == "circle") return Sprite::Builtin(Draw2D::Sprite::Circle, name);
        static const std::pair<const char*, Draw2D::Sprite> icons[] = {
            {"key", Draw2D::Sprite::Key},
            {"shield", Draw2D::Sprite::Shield},
            {"machinegun", Draw2D::Sprite::MachineGun},
            {"chainsaw", Draw2D::Sprite::Chainsaw},
            {"settings", Draw2D::Sprite::Settings},
            {"sound", Draw2D::Sprite::Sound},
            {"music", Draw2D::Sprite::Music}};
        for (const auto& [icon, sprite] : icons)
            if (name == icon) return Sprite::Builtin(sprite, name);
        Log::Warning(Str("UI layout: ", r.where(), ": unknown sprite \"", name, "\""));
        return nullptr;
    }

    void ApplyRect(RectTransform& rt, const Reader& r) {
        bool stretch = false;
        r.Bool("stretch", stretch);
        if (stretch) rt.Stretch();
        r.Vec2("anchorMin", rt.anchorMin);
        r.Vec2("anchorMax", rt.anchorMax);
        r.Vec2("pivot", rt.pivot);
        r.Vec2("anchoredPosition", rt.anchoredPosition);
        r.Vec2("sizeDelta", rt.sizeDelta);
        if (auto v = r.Vec2("offsetMin")) rt.SetOffsetMin(*v);
        if (auto v = r.Vec2("offsetMax")) rt.SetOffsetMax(*v);
        if (auto s = r.Vec2("scale")) rt.transform()->SetLocalScale({s->x, s->y, 1.f});
    }

    // The style's look for a panel, a button or a chip: colour (unless the layout gives one), corners,
    // gradient, border and shadow.
    void ApplyLook(Image& img, const Reader& r) {
        std::string name;
        r.String("look", name);
        if (name.empty()) return;
        const UIStyle& style = UIStyle::Current();
        const UILook* look = style.FindLook(name);
        if (!look) {
            Log::Warning(Str("UI layout: ", r.where(), ": the style has no look \"", name, "\""));
            return;
        }
        if (!look->fill.empty() && !r.Has("color")) img.color = style.ColorOf(look->fill, img.color);
        img.cornerRadius = look->radius;
        img.gradient = look->gradient;
        img.borderWidth = look->border;
        img.borderColor = style.ColorOf(look->borderColor, img.borderColor);
        img.shadowBlur = look->shadow;
        img.shadowOffset = look->shadowOffset;
        img.shadowColor = style.ColorOf(look->shadowColor, img.shadowColor);
        img.coversScreen = look->fade;
    }

    Image* AddImage(GameObject* go, const Reader& r) {
        auto* img = go->AddComponent<Image>();
        r.ColorField("color", img->color);
        ApplyLook(*img, r);
        r.Bool("raycastTarget", img->raycastTarget);
        std::string sprite;
        r.String("sprite", sprite);
        if (!sprite.empty()) img->sprite = SpriteNamed(sprite, r);
        std::string type;
        r.String("imageType", type);
        if (type == "Filled") img->type = Image::Type::Filled;
        r.Number("fillAmount", img->fillAmount);
        r.Bool("preserveAspect", img->preserveAspect);
        return img;
    }

    Label* AddLabel(GameObject* go, const Reader& r) {
        auto* l = go->AddComponent<Label>();
        r.String("text", l->text);
        r.ColorField("color", l->color);
        r.ColorField("outline", l->outline);
        r.FontSize("fontSize", l->fontSize);
        r.Bool("richText", l->richText);
        r.Bool("wordWrap", l->wordWrap);
        r.Bool("raycastTarget", l->raycastTarget);
        std::string align;
        r.String("align", align);
        if (align == "left") l->alignment = Label::HorizontalAlign::Left;
        if (align == "right") l->alignment = Label::HorizontalAlign::Right;
        if (align == "center") l->alignment = Label::HorizontalAlign::Center;
        std::string valign;
        r.String("valign", valign);
        if (valign == "top") l->verticalAlignment = Label::VerticalAlign::Top;
        if (valign == "bottom") l->verticalAlignment = Label::VerticalAlign::Bottom;
        if (valign == "middle") l->verticalAlignment = Label::VerticalAlign::Middle;
        return l;
    }

    GameObject* Element(const json& e, Transform* parent, int depth, const std::string& path) {
        if (!e.is_object()) {
            Log::Warning(Str("UI layout: ", path, ": an element should be an object; skipped"));
            return nullptr;
        }
        std::string name = "Element";
        std::string type = "Empty";
        Reader r(e, path);
        r.String("name", name);
        r.String("type", type);
        Reader named(e, path + "/" + name);
        GameObject* go = scene.CreateGameObject(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        ApplyRect(*rt, named);

        if (type == "Canvas") {
            auto* c = go->AddComponent<Canvas>();
            if (const json* cj = named.Object("canvas")) {
                Reader cr(*cj, named.where() + "/canvas");
                cr.Vec2("referenceResolution", c->referenceResolution);
                cr.Number("matchWidthOrHeight", c->matchWidthOrHeight);
                cr.Number("sortingOrder", c->sortingOrder);
                std::string mode;
                cr.String("screenMatchMode", mode);
                if (mode == "MatchWidthOrHeight") c->screenMatchMode = Canvas::MatchMode::MatchWidthOrHeight;
                if (mode == "Shrink") c->screenMatchMode = Canvas::MatchMode::Shrink;
                if (mode == "Expand") c->screenMatchMode = Canvas::MatchMode::Expand;
            }
        } else if (type == "Image") {
            AddImage(go, named);
        } else if (type == "Label") {
            AddLabel(go, named);
        } else if (type == "Button") {
            AddImage(go, named);
            auto* b = go->AddComponent<Button>();
            const UIStyle& style = UIStyle::Current();
            b->highlightedColor = style.ColorOf(style.hoverTint, b->highlightedColor);
            b->pressedColor = style.ColorOf(style.pressedTint, b->pressedColor);
            b->disabledColor = style.ColorOf(style.disabledTint, b->disabledColor);
            named.Bool("interactable", b->interactable);
        } else if (type == "ScrollView") {
            if (named.Has("color")) AddImage(go, named);
            go->AddComponent<RectMask>();
            auto* sv = go->AddComponent<ScrollView>();
            named.Bool("horizontal", sv->horizontal);
            named.Bool("vertical", sv->vertical);
            named.Number("scrollSensitivity", sv->scrollSensitivity);
            named.Bool("inertia", sv->inertia);
            std::string content;
            named.String("content", content);
            scrollContents.push_back({sv, content});
        } else if (type == "VerticalLayout") {
            if (named.Has("color")) AddImage(go, named);
            auto* v = go->AddComponent<VerticalLayout>();
            named.Number("spacing", v->spacing);
            ReadPadding(named, v->paddingLeft, v->paddingRight, v->paddingTop, v->paddingBottom);
            named.Bool("controlChildWidth", v->controlChildWidth);
            named.Bool("fitHeight", v->fitHeight);
        } else if (type == "GridLayout") {
            if (named.Has("color")) AddImage(go, named);
            auto* g = go->AddComponent<GridLayout>();
            named.Vec2("cellSize", g->cellSize);
            named.Vec2("spacing", g->spacing);
            ReadPadding(named, g->paddingLeft, g->paddingRight, g->paddingTop, g->paddingBottom);
            named.Number("constraintCount", g->constraintCount);
            named.Bool("fitHeight", g->fitHeight);
        } else if (type == "TextInput") {
            AddImage(go, named);
            auto* input = go->AddComponent<TextInput>();
            named.Number("characterLimit", input->characterLimit);
            named.Bool("interactable", input->interactable);
            named.String("text", input->text);
            input->textComponent = TextChild(go, name + "Text", "", named);
            GameObject* caret = scene.CreateGameObject(name + "Caret", input->textComponent->transform());
            caret->AddComponent<RectTransform>();
            input->caret = caret->AddComponent<Image>();
            named.ColorField("textColor", input->caret->color);
            input->caret->raycastTarget = false;
            std::string hint;
            named.String("placeholder", hint);
            input->placeholder = TextChild(go, name + "Placeholder", hint, named);
            if (Label* p = input->placeholder.get()) p->color.a *= 0.5f;
        } else if (type == "Switch") {
            AddImage(go, named);
            auto* bar = go->AddComponent<Scrollbar>();
            named.Number("handleSize", bar->size);
            GameObject* handle = scene.CreateGameObject(name + "Handle", go->transform());
            handle->AddComponent<RectTransform>();
            auto* hi = handle->AddComponent<Image>();
            hi->color = {1.f, 1.f, 1.f, 1.f};
            bar->handleRect = handle->GetComponent<RectTransform>();
            auto* sw = go->AddComponent<Switch>();
            named.Bool("value", sw->value);
            bar->value = sw->value ? 1.f : 0.f;
            bar->UpdateHandle();
        } else if (type != "Empty") {
            Log::Warning(
                Str("UI layout: ", named.where(), ": unknown type \"", type, "\"; an empty rectangle"));
        }

        if (const json* gj = named.Object("group")) {
            Reader gr(*gj, named.where() + "/group");
            auto* g = go->AddComponent<CanvasGroup>();
            gr.Number("alpha", g->alpha);
            gr.Bool("interactable", g->interactable);
            gr.Bool("blocksRaycasts", g->blocksRaycasts);
            gr.Bool("ignoreParentGroups", g->ignoreParentGroups);
        }
        if (const json* pj = named.Object("panel")) Panel(go, Reader(*pj, named.where() + "/panel"), *pj);

        if (e.contains("children")) {
            const json& children = e["children"];
            if (!children.is_array()) {
                named.Bad("children", "a list");
            } else if (depth + 1 > kMaxDepth) {
                Log::Warning(Str("UI layout: ", named.where(), ": nested too deeply; children skipped"));
            } else {
                for (size_t i = 0; i < children.size(); ++i)
                    Element(children[i], go->transform(), depth + 1, named.where());
            }
        }
        bool active = true;
        named.Bool("active", active);
        if (!active) go->SetActive(false);
        return go;
    }

    // "padding": [left, right, top, bottom]
    void ReadPadding(const Reader& r, float& left, float& right, float& top, float& bottom) {
        std::vector<float> v;
        if (!r.Numbers("padding", 4, v)) return;
        left = v[0];
        right = v[1];
        top = v[2];
        bottom = v[3];
    }

    Ref<Label> TextChild(GameObject* parent, const std::string& name, const std::string& text,
                         const Reader& r) {
        GameObject* go = scene.CreateGameObject(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->Stretch();
        rt->SetOffsetMin({16.f, 0.f});
        rt->SetOffsetMax({-16.f, 0.f});
        auto* l = go->AddComponent<Label>();
        l->text = text;
        l->richText = false;
        l->alignment = Label::HorizontalAlign::Left;
        l->wordWrap = false;
        r.FontSize("fontSize", l->fontSize);
        r.ColorField("textColor", l->color);
        return l;
    }

    void Panel(GameObject* go, const Reader& r, const json& pj) {
        std::string component;
        r.String("component", component);
        AnimateUI* p = nullptr;
        if (!component.empty()) {
            auto it = PanelTypes().find(component);
            if (it != PanelTypes().end() && it->second)
                p = it->second(*go);
            else
                Log::Warning(Str("UI layout: ", r.where(), ": unknown panel component \"", component, "\""));
        }
        if (!p) p = go->AddComponent<AnimateUI>();
        r.String("soleCategory", p->soleCategory);
        r.Bool("allowBack", p->allowBack);
        r.Bool("startOpen", p->startOpen);
        r.Bool("forceStayOpen", p->forceStayOpen);
        r.Number("animationTimeMultipler", p->animationTimeMultipler);
        r.Number("alphaFadeAlpha", p->alphaFadeAlpha);
        std::string anim;
        r.String("animationType", anim);
        static const std::pair<const char*, AnimType> kTypes[] = {{"Scale", AnimType::Scale},
                                                                  {"ScaleX", AnimType::ScaleX},
                                                                  {"ScaleY", AnimType::ScaleY},
                                                                  {"HideLeft", AnimType::HideLeft},
                                                                  {"HideRight", AnimType::HideRight},
                                                                  {"HideTop", AnimType::HideTop},
                                                                  {"HideBottom", AnimType::HideBottom},
                                                                  {"AlphaFade", AnimType::AlphaFade},
                                                                  {"None", AnimType::None}};
        if (!anim.empty()) {
            bool known = false;
            for (auto& [n, t] : kTypes)
                if (anim == n) {
                    p->animationType = t;
                    known = true;
                }
            if (!known)
                r.Bad("animationType",
                      "one of Scale, ScaleX, ScaleY, HideLeft, HideRight, HideTop, HideBottom, AlphaFade, "
                      "None");
        }
        if (pj.contains("childUIs")) {
            PendingChildren pending{p, {}};
            if (pj["childUIs"].is_array())
                for (const json& n : pj["childUIs"])
                    if (n.is_string()) pending.names.push_back(n.get<std::string>());
            panelChildren.push_back(std::move(pending));
        }
    }

    void Resolve(GameObject* root) {
        for (auto& pending : panelChildren)
            for (const std::string& n : pending.names) {
                auto* child = UILayoutLoader::Find<AnimateUI>(root, n);
                if (child)
                    pending.panel->childUIs.push_back(child);
                else
                    Log::Warning(Str("UI layout: panel ", pending.panel->gameObject()->name,
                                     ": no child panel \"", n, "\""));
            }
        for (auto& [view, name] : scrollContents) {
            GameObject* content = nullptr;
            if (!name.empty()) content = UILayoutLoader::FindObject(view->gameObject(), name);
            if (!content && view->transform()->childCount() > 0)
                content = view->transform()->GetChild(0)->gameObject();
            if (content) view->content = content->GetComponent<RectTransform>();
        }
    }
};

}  // namespace

GameObject* UILayoutLoader::FindObject(GameObject* root, std::string_view name) {
    GameObject* found = nullptr;
    if (!root) return nullptr;
    root->VisitHierarchy(true, [&](const GameObject& o) {
        if (o.name == name) found = const_cast<GameObject*>(&o);
        return found == nullptr;
    });
    return found;
}

GameObject* UILayoutLoader::Build(Scene& scene, const json& layout, Transform* parent) {
    Builder b{scene, {}, {}};
    // Components wake once the whole tree stands, so they see their final parents and fields.
    scene.BeginConstruction();
    GameObject* root = b.Element(layout, parent, 0, "layout");
    if (root) b.Resolve(root);
    scene.EndConstruction();
    return root;
}

GameObject* UILayoutLoader::LoadFile(Scene& scene, const std::string& path, Transform* parent) {
    json_reader::FileRead read = json_reader::ReadFile(path);
    if (read.status == json_reader::ReadStatus::Missing) {
        Log::Warning(Str("UI layout: cannot read ", path));
        return nullptr;
    }
    if (read.status != json_reader::ReadStatus::Read || !read.value.is_object()) {
        Log::Warning(Str("UI layout: ", path, " is not a JSON object",
                         read.why.empty() ? std::string() : Str(" (", read.why, ")")));
        return nullptr;
    }
    // Layouts name the values of the style beside them.
    UIStyle::LoadOnce((std::filesystem::path(path).parent_path() / "style.json").string());
    return Build(scene, read.value, parent);
}

void UILayoutLoader::RegisterPanelType(const std::string& name, PanelFactory make) {
    PanelTypes()[name] = std::move(make);
}

}  // namespace td
