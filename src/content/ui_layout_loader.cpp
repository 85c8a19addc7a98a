/*
 * Builds a tree of game objects from a JSON layout, giving each element a RectTransform and the
 * component its type names. BuildTree uses a Builder in two passes: Element creates the objects
 * depth first, then Resolve looks up child panels and scroll contents by name, since these may
 * refer to objects created later. Colours, font sizes and looks come from the current UIStyle, so
 * LoadFile asks for the style before it builds. Panel components must be registered before a
 * layout that names them is built, or the element falls back to a plain AnimateUI.
 */
#include "content/ui_layout_loader.h"

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json_reader.h"
#include "ui/animate_ui.h"
#include "ui/ui_style.h"

namespace td {

// How layouts name the values of the toolkit's enumerations, and which fields of the toolkit's objects
// an element sets under their own names (or under the key before them).
TD_JSON_ENUM(Label::HorizontalAlign, {"left", Label::HorizontalAlign::Left},
             {"center", Label::HorizontalAlign::Center}, {"right", Label::HorizontalAlign::Right})
TD_JSON_ENUM(Label::VerticalAlign, {"top", Label::VerticalAlign::Top},
             {"middle", Label::VerticalAlign::Middle}, {"bottom", Label::VerticalAlign::Bottom})
TD_JSON_ENUM(Canvas::MatchMode, {"MatchWidthOrHeight", Canvas::MatchMode::MatchWidthOrHeight},
             {"Expand", Canvas::MatchMode::Expand}, {"Shrink", Canvas::MatchMode::Shrink})
TD_JSON_ENUM(Image::Type, {"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled})
TD_JSON_ENUM(AnimType, {"Scale", AnimType::Scale}, {"ScaleX", AnimType::ScaleX}, {"ScaleY", AnimType::ScaleY},
             {"HideLeft", AnimType::HideLeft}, {"HideRight", AnimType::HideRight},
             {"HideTop", AnimType::HideTop}, {"HideBottom", AnimType::HideBottom},
             {"AlphaFade", AnimType::AlphaFade}, {"None", AnimType::None})

TD_JSON_FIELDS(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta)
TD_JSON_FIELDS(Canvas, referenceResolution, screenMatchMode, matchWidthOrHeight, sortingOrder)
TD_JSON_FIELDS(CanvasGroup, alpha, interactable, blocksRaycasts, ignoreParentGroups)
TD_JSON_FIELDS(Image, raycastTarget, (imageType, type), fillAmount, preserveAspect)
TD_JSON_FIELDS(Label, text, richText, wordWrap, raycastTarget, (align, alignment),
               (valign, verticalAlignment))
TD_JSON_FIELDS(Button, interactable)
TD_JSON_FIELDS(ScrollView, horizontal, vertical, scrollSensitivity, inertia)
TD_JSON_FIELDS(VerticalLayout, spacing, controlChildWidth, fitHeight)
TD_JSON_FIELDS(GridLayout, cellSize, spacing, constraintCount, fitHeight)
TD_JSON_FIELDS(TextInput, characterLimit, interactable, text)
TD_JSON_FIELDS(Scrollbar, (handleSize, size))
TD_JSON_FIELDS(Switch, value)
TD_JSON_FIELDS(AnimateUI, soleCategory, allowBack, startOpen, forceStayOpen, animationTimeMultipler,
               alphaFadeAlpha, animationType)

namespace {
// A static inside the function is made on first use, so panel types can be registered even from
// static initialisers in other source files, whatever order those run in.
std::map<std::string, UILayoutLoader::PanelFactory>& PanelTypes() {
    static std::map<std::string, UILayoutLoader::PanelFactory> types;
    return types;
}

using json_reader::Json;
using json_reader::Read;
using json_reader::ReportProblem;

// Element calls itself for each level, so the limit also bounds the stack. The root has depth 0,
// and elements at depth 48 are the last to be built.
constexpr int kMaxDepth = 48;  // deeper nesting is a damaged file, not a screen

// A colour, or the name of one of the style's colours.
void ReadColor(const Json& e, const char* key, Color& out) {
    // Searching backwards from position 0 tests the first character alone, so text starting with #
    // is not looked up as a name. A name the style does not have also goes on to Read, as an
    // ordinary colour value.
    auto it = e.find(key);
    if (it != e.end() && it->is_string() && it->get_ref<const std::string&>().rfind('#', 0) != 0)
        if (auto c = UIStyle::Current().FindColor(it->get<std::string>())) {
            out = *c;
            return;
        }
    Read(e, key, out);
}

// A font size, or the name of one of the style's sizes ("title").
void ReadFontSize(const Json& e, const char* key, float& out) {
    // Text ends here even when the name is unknown: the problem is reported and out keeps its
    // value, because Read below is for plain numbers.
    auto it = e.find(key);
    if (it != e.end() && it->is_string()) {
        if (auto size = UIStyle::Current().FindFontSize(it->get<std::string>()))
            out = *size;
        else
            json_reader::ReportBadValue(key, "is no font size of the style");
        return;
    }
    Read(e, key, out);
}

// "padding": [left, right, top, bottom]
template <typename Container>
void ReadPadding(const Json& e, Container& c) {
    // Read works on a copy that starts with the container's values, so the container keeps its own
    // padding whenever Read returns false.
    std::array<float, 4> p{c.paddingLeft, c.paddingRight, c.paddingTop, c.paddingBottom};
    if (!Read(e, "padding", p)) return;
    c.paddingLeft = p[0];
    c.paddingRight = p[1];
    c.paddingTop = p[2];
    c.paddingBottom = p[3];
}

// The childUIs names of one panel, held until the whole tree exists. The place is stored as text
// because the path has been unwound by the time Resolve reports a name it cannot find.
struct PendingChildren {
    AnimateUI* panel;
    std::string where;
    std::vector<std::string> names;
};

// The state of one BuildTree call. Element fills the two lists as it meets names that cannot be
// looked up yet, and Resolve empties their meaning into the components once the root is done.
// Element also pushes and pops the path, which has to stay balanced because Where reads it.
struct Builder {
    Scene& scene;
    std::vector<PendingChildren> panelChildren;
    std::vector<std::pair<ScrollView*, std::string>> scrollContents;
    std::vector<std::string> path;  // names of the elements around the one being built

    // The path Menu, Shop gives "Menu.Shop".
    std::string Where() const {
        std::string where;
        for (const std::string& name : path)
            where += (where.empty() ? "" : ".") + name;
        return where;
    }

    // Names match exactly. An unknown one is reported and gives null, so the image is built
    // without a sprite and the rest of the layout goes on.
    SpritePtr SpriteNamed(const std::string& name) {
        static const std::pair<const char*, Draw2D::Sprite> kSprites[] = {
            {"coin", Draw2D::Sprite::Coin},
            {"video", Draw2D::Sprite::Video},
            {"arrow", Draw2D::Sprite::Arrow},
            {"circle", Draw2D::Sprite::Circle},
            {"key", Draw2D::Sprite::Key},
            {"shield", Draw2D::Sprite::Shield},
            {"machinegun", Draw2D::Sprite::MachineGun},
            {"chainsaw", Draw2D::Sprite::Chainsaw},
            {"settings", Draw2D::Sprite::Settings},
            {"sound", Draw2D::Sprite::Sound},
            {"music", Draw2D::Sprite::Music}};
        for (const auto& [sprite, builtin] : kSprites)
            if (name == sprite) return Sprite::Builtin(builtin, name);
        ReportProblem("sprite", Str("names no sprite (\"", name, "\"); none drawn"));
        return nullptr;
    }

    void ApplyRect(RectTransform& rt, const Json& e) {
        // Stretch goes first so that anchors, sizes and positions given beside it are written over
        // its result; the offsets are then applied on top of both.
        if (json_reader::Get(e, "stretch", false)) rt.Stretch();
        json_reader::ReadValue(e, rt);
        Vector2 v(0.f);
        if (Read(e, "offsetMin", v)) rt.SetOffsetMin(v);
        if (Read(e, "offsetMax", v)) rt.SetOffsetMax(v);
        // Layouts give the scale as two numbers, and z stays at 1.
        if (Read(e, "scale", v)) rt.transform()->SetLocalScale({v.x, v.y, 1.f});
    }

    // The style's look for a panel, a button or a chip: colour (unless the layout gives one), corners,
    // gradient, border and shadow.
    void ApplyLook(Image& img, const Json& e) {
        const std::string name = json_reader::Get<std::string>(e, "look", "");
        if (name.empty()) return;
        const UIStyle& style = UIStyle::Current();
        const UILook* look = style.FindLook(name);
        // An unknown look is reported and leaves the image as it was, so a mistyped name costs the
        // styling but not the element.
        if (!look) {
            ReportProblem("look", Str("names no look of the style (\"", name, "\")"));
            return;
        }
        if (!look->fill.empty() && !e.contains("color")) img.color = style.ColorOf(look->fill, img.color);
        // From here on the look's values are written without asking the layout, so a look that
        // leaves out a border or a shadow also resets it on the image.
        img.cornerRadius = look->radius;
        img.gradient = look->gradient;
        img.borderWidth = look->border;
        img.borderColor = style.ColorOf(look->borderColor, img.borderColor);
        img.shadowBlur = look->shadow;
        img.shadowOffset = look->shadowOffset;
        img.shadowColor = style.ColorOf(look->shadowColor, img.shadowColor);
        img.coversScreen = look->fade;
    }

    // Shared by images, buttons, text inputs, switches and the backdrops of containers, so all of
    // these accept the same keys for colour, look and sprite.
    Image* AddImage(GameObject* go, const Json& e) {
        auto* img = go->AddComponent<Image>();
        ReadColor(e, "color", img->color);
        ApplyLook(*img, e);
        // The image's own type is read from the key imageType, because type already names the kind
        // of element.
        json_reader::ReadValue(e, *img);
        const std::string sprite = json_reader::Get<std::string>(e, "sprite", "");
        if (!sprite.empty()) img->sprite = SpriteNamed(sprite);
        return img;
    }

    Label* AddLabel(GameObject* go, const Json& e) {
        auto* l = go->AddComponent<Label>();
        json_reader::ReadValue(e, *l);
        ReadColor(e, "color", l->color);
        ReadColor(e, "outline", l->outline);
        ReadFontSize(e, "fontSize", l->fontSize);
        return l;
    }

    // An image under the container when the layout gives it a colour.
    void Backdrop(GameObject* go, const Json& e) {
        // The colour key alone decides, so a container with a look but no colour gets no image.
        if (e.contains("color")) AddImage(go, e);
    }

    // Creates one object and, by calling itself, everything below it. Null comes back just for a
    // value that is not an object; an unknown type still yields an empty rectangle, so its
    // children are built and can be found by name.
    GameObject* Element(const Json& e, Transform* parent, int depth) {
        if (!e.is_object()) {
            ReportProblem("children[]", "should be an object; skipped");
            return nullptr;
        }
        const std::string name = json_reader::Get<std::string>(e, "name", "Element");
        const std::string type = json_reader::Get<std::string>(e, "type", "Empty");
        // The path is popped by hand before the return, while the key scope lasts until the
        // function ends. A new early return after this point would have to pop the path too, or
        // later places would be reported wrongly.
        path.push_back(name);
        json_reader::KeyScope where(name);
        GameObject* go = scene.CreateGameObject(name, parent);
        ApplyRect(*go->AddComponent<RectTransform>(), e);

        if (type == "Canvas") {
            Read(e, "canvas", *go->AddComponent<Canvas>());
        } else if (type == "Image") {
            AddImage(go, e);
        } else if (type == "Label") {
            AddLabel(go, e);
        } else if (type == "Button") {
            AddImage(go, e);
            auto* b = go->AddComponent<Button>();
            const UIStyle& style = UIStyle::Current();
            // The tints come from the style for all buttons alike; interactable is the one field a
            // layout sets on the Button itself.
            b->highlightedColor = style.ColorOf(style.hoverTint, b->highlightedColor);
            b->pressedColor = style.ColorOf(style.pressedTint, b->pressedColor);
            b->disabledColor = style.ColorOf(style.disabledTint, b->disabledColor);
            json_reader::ReadValue(e, *b);
        } else if (type == "ScrollView") {
            Backdrop(go, e);
            go->AddComponent<RectMask>();
            auto* sv = go->AddComponent<ScrollView>();
            json_reader::ReadValue(e, *sv);
            // The content is usually a child that does not exist yet, so its name is kept for
            // Resolve.
            scrollContents.push_back({sv, json_reader::Get<std::string>(e, "content", "")});
        } else if (type == "VerticalLayout") {
            Backdrop(go, e);
            auto* v = go->AddComponent<VerticalLayout>();
            json_reader::ReadValue(e, *v);
            ReadPadding(e, *v);
        } else if (type == "GridLayout") {
            Backdrop(go, e);
            auto* g = go->AddComponent<GridLayout>();
            json_reader::ReadValue(e, *g);
            ReadPadding(e, *g);
        } else if (type == "TextInput") {
            AddImage(go, e);
            auto* input = go->AddComponent<TextInput>();
            json_reader::ReadValue(e, *input);
            // Text, caret and placeholder are made here and not listed as children in the layout.
            // Their colour comes from textColor, because color already belongs to the background
            // image of the input.
            input->textComponent = TextChild(go, name + "Text", "", e);
            GameObject* caret = scene.CreateGameObject(name + "Caret", input->textComponent->transform());
            caret->AddComponent<RectTransform>();
            input->caret = caret->AddComponent<Image>();
            ReadColor(e, "textColor", input->caret->color);
            // Keeps the caret from taking a click that is meant for the input around it.
            input->caret->raycastTarget = false;
            input->placeholder =
                TextChild(go, name + "Placeholder", json_reader::Get<std::string>(e, "placeholder", ""), e);
            // The placeholder shares font size and colour with the typed text, and half the alpha
            // sets it apart: 0.8 becomes 0.4.
            if (Label* p = input->placeholder.get()) p->color.a *= 0.5f;
        } else if (type == "Switch") {
            AddImage(go, e);
            // A switch is shown by a scrollbar with its handle at one end or the other. Both
            // components read the same element, the bar taking its handle size and the switch its
            // value.
            auto* bar = go->AddComponent<Scrollbar>();
            json_reader::ReadValue(e, *bar);
            GameObject* handle = scene.CreateGameObject(name + "Handle", go->transform());
            handle->AddComponent<RectTransform>();
            auto* hi = handle->AddComponent<Image>();
            hi->color = {1.f, 1.f, 1.f, 1.f};
            bar->handleRect = handle->GetComponent<RectTransform>();
            auto* sw = go->AddComponent<Switch>();
            json_reader::ReadValue(e, *sw);
            // The bar follows the switch, so its value is set after the switch has read its own.
            // UpdateHandle comes last, as it needs both the handle and the value in place.
            bar->value = sw->value ? 1.f : 0.f;
            bar->UpdateHandle();
        } else if (type != "Empty") {
            ReportProblem("type", Str("is \"", type, "\", an unknown type; an empty rectangle"));
        }

        // Group and panel do not depend on the type, so any element can fade or open as a panel,
        // even an empty one.
        if (e.contains("group")) Read(e, "group", *go->AddComponent<CanvasGroup>());
        if (e.contains("panel")) Panel(go, e["panel"]);

        if (e.contains("children")) {
            const Json& children = e["children"];
            if (!children.is_array()) {
                ReportProblem("children", "should be a list; skipped");
            } else if (depth + 1 > kMaxDepth) {
                // Just the children are left out; the element itself stays, and so does the rest
                // of the layout.
                ReportProblem("children", "nested too deeply; children skipped");
            } else {
                for (const Json& child : children)
                    Element(child, go->transform(), depth + 1);
            }
        }
        // An inactive element is still built in full, so its parts are there when something
        // switches it on later.
        if (!json_reader::Get(e, "active", true)) go->SetActive(false);
        path.pop_back();
        return go;
    }

    // Makes a label that fills the parent except for 16 units at the left and right. Rich text is
    // off so that typed characters appear as they are and are not read as markup.
    Ref<Label> TextChild(GameObject* parent, const std::string& name, const std::string& text,
                         const Json& e) {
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
        ReadFontSize(e, "fontSize", l->fontSize);
        ReadColor(e, "textColor", l->color);
        return l;
    }

    // Adds the AnimateUI or the registered component that stands in for it, then queues the names
    // of its child panels.
    void Panel(GameObject* go, const Json& pj) {
        json_reader::KeyScope where("panel");
        if (!pj.is_object()) {
            ReportProblem(nullptr, "should be an object; a plain panel");
            // Even a malformed panel gets its component, so another panel that names this element
            // as a child can still find one.
            go->AddComponent<AnimateUI>();
            return;
        }
        const std::string component = json_reader::Get<std::string>(pj, "component", "");
        AnimateUI* p = nullptr;
        if (!component.empty()) {
            auto it = PanelTypes().find(component);
            if (it != PanelTypes().end() && it->second)
                p = it->second(*go);
            else
                ReportProblem("component", Str("is \"", component, "\", an unknown panel component"));
        }
        // Reached with null when no component is named, when the name is unknown or has an empty
        // factory, and when a factory returns null.
        if (!p) p = go->AddComponent<AnimateUI>();
        // The fields are read through the AnimateUI type, so fields that a registered component
        // adds of its own are not filled here.
        json_reader::ReadValue(pj, *p);
        // For the element Shop inside Menu, the place is stored as "Menu.Shop.panel.childUIs".
        PendingChildren pending{p, Where() + ".panel.childUIs", {}};
        if (Read(pj, "childUIs", pending.names)) panelChildren.push_back(std::move(pending));
    }

    // Runs once the root element is complete. Child panels are searched from the root, so a panel
    // can name one in any branch, before or after itself. Names without a match are reported and
    // left out, and the others keep the order of the layout.
    void Resolve(GameObject* root) {
        for (auto& pending : panelChildren)
            for (const std::string& n : pending.names) {
                if (auto* child = UILayoutLoader::Find<AnimateUI>(root, n))
                    pending.panel->childUIs.push_back(child);
                else
                    ReportProblem(pending.where.c_str(), Str("names no panel \"", n, "\""));
            }
        // The search starts at the view itself and not at the root, so several views can each have
        // a child called Content. With no name or no match the first child is used, and a view
        // without children is left as it is.
        for (auto& [view, name] : scrollContents) {
            GameObject* content = nullptr;
            if (!name.empty()) content = UILayoutLoader::FindObject(view->gameObject(), name);
            if (!content && view->transform()->childCount() > 0)
                content = view->transform()->GetChild(0)->gameObject();
            if (content) view->content = content->GetComponent<RectTransform>();
        }
    }
};

// The tree of a layout, its log lines under the file named around it.
GameObject* BuildTree(Scene& scene, const Json& layout, Transform* parent) {
    Builder b{scene, {}, {}, {}};
    // Components wake once the whole tree stands, so they see their final parents and fields.
    scene.BeginConstruction();
    GameObject* root = b.Element(layout, parent, 0);
    // Names are resolved before construction ends, so child panels and scroll contents are in
    // place when the components wake. A null root skips this step, but the construction still has
    // to be closed.
    if (root) b.Resolve(root);
    scene.EndConstruction();
    return root;
}

}  // namespace

// Returns the first match in visiting order, so with duplicate names the later ones are not
// reached. A null root gives null.
GameObject* UILayoutLoader::FindObject(GameObject* root, std::string_view name) {
    GameObject* found = nullptr;
    if (!root) return nullptr;
    // Returning false ends the visit once something is found. The visitor hands out const objects,
    // and the cast gives back the access the caller already had through root.
    root->VisitHierarchy(true, [&](const GameObject& o) {
        if (o.name == name) found = const_cast<GameObject*>(&o);
        return found == nullptr;
    });
    return found;
}

// For a layout already in memory. Problems are logged under a general label for want of a path,
// and no style file is loaded, so the style current at the time applies.
GameObject* UILayoutLoader::Build(Scene& scene, const nlohmann::json& layout, Transform* parent) {
    json_reader::FileScope file("UI layout");
    return BuildTree(scene, layout, parent);
}

GameObject* UILayoutLoader::LoadFile(Scene& scene, const std::string& path, Transform* parent) {
    json_reader::FileRead read = json_reader::ReadFile(path);
    if (read.status == json_reader::ReadStatus::Missing) {
        Log::Warning(Str("UI layout: cannot read ", path));
        return nullptr;
    }
    // A file can parse well and still hold a list or a number at the top; there may then be no
    // reason to quote, so the brackets are optional.
    if (read.status != json_reader::ReadStatus::Read || !read.value.is_object()) {
        Log::Warning(Str("UI layout: ", path, " is not a JSON object",
                         read.why.empty() ? std::string() : Str(" (", read.why, ")")));
        return nullptr;
    }
    // Layouts name the values of the style beside them.
    UIStyle::LoadOnce((std::filesystem::path(path).parent_path() / "style.json").string());
    // Opened after the style is loaded, so problems in style.json are not logged under the
    // layout's path, and kept until BuildTree has returned, as its reports rely on it.
    json_reader::FileScope file(path);
    return BuildTree(scene, read.value, parent);
}

// Registering a name again replaces the earlier factory for layouts built from then on; panels
// already built are not touched. An empty factory is stored too, and Panel treats it like an
// unknown component.
void UILayoutLoader::RegisterPanelType(const std::string& name, PanelFactory make) {
    PanelTypes()[name] = std::move(make);
}

}  // namespace td
