/*
 * Turns a JSON file into the shared style set and answers lookups of colours, font sizes and looks
 * by name. Load replaces the values behind Current(), so later lookups see the new ones. The two
 * helpers at the end recolour labels and buttons from the same set.
 */
#include "ui/ui_style.h"

#include <fstream>

#include "platform/json_reader.h"
#include "platform/ui.h"

namespace td {

// The field names double as JSON keys, so renaming a field also renames its key in the style file.
// A key left out takes the default-constructed struct's value.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UILook, fill, radius, gradient, border, borderColor, shadow,
                                                shadowOffset, shadowColor, fade)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UIStyle, colors, fontSizes, looks, hoverTint, pressedTint,
                                                disabledTint, focusColor, focusWidth, focusRadius)

UIStyle& UIStyle::Current() {
    static UIStyle style;
    return style;
}

void UIStyle::LoadOnce(const std::string& path) {
    static std::string last;
    if (path == last) return;
    // Remembered before loading, so a missing or damaged file is not read and logged again on
    // every call with the same path.
    last = path;
    Load(path);
}

void UIStyle::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Log::Warning(Str("No style file ", path, ": the screens use the default look"));
        return;
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        if (!j.is_object()) throw std::runtime_error("not an object");
        // get builds a complete new UIStyle first; if a value has the wrong type it throws here
        // and the set in use stays as it was.
        Current() = j.get<UIStyle>();
    } catch (const std::exception& e) {
        Log::Warning(
            Str("The style file ", path, " is damaged (", e.what(), "): the screens use the default look"));
    }
}

namespace {
// "#RRGGBB" or "#RRGGBBAA"; without the '#' it is a name.
std::optional<Color> ParseHex(const std::string& s) {
    if (s.empty() || s[0] != '#') return std::nullopt;
    return json_reader::HexColor(std::string_view(s).substr(1));
}
}  // namespace

std::optional<Color> UIStyle::FindColor(const std::string& nameOrHex) const {
    if (auto c = ParseHex(nameOrHex)) return c;
    auto it = colors.find(nameOrHex);
    if (it == colors.end()) return std::nullopt;
    // The stored value must itself be hex: a name that points to another name yields nothing.
    return ParseHex(it->second);
}

Color UIStyle::ColorOf(const std::string& nameOrHex, Color fallback) const {
    if (auto c = FindColor(nameOrHex)) return *c;
    Log::Warning(Str("Style: no colour \"", nameOrHex, "\""));
    return fallback;
}

std::optional<float> UIStyle::FindFontSize(const std::string& name) const {
    auto it = fontSizes.find(name);
    if (it == fontSizes.end()) return std::nullopt;
    return it->second;
}

const UILook* UIStyle::FindLook(const std::string& name) const {
    auto it = looks.find(name);
    // Points into the map, so look it up again after a Load instead of keeping it.
    return it == looks.end() ? nullptr : &it->second;
}

void ShowAffordable(Label* price, bool affordable, const std::string& fill) {
    if (!price) return;
    const UIStyle& style = UIStyle::Current();
    // The present colour is the fallback, so a name missing from the style leaves the label as it
    // is.
    price->color = style.ColorOf(affordable ? "text" : "textDim", price->color);
    if (Transform* parent = price->transform()->parent())
        if (auto* button = parent->gameObject()->GetComponent<Image>())
            button->color = style.ColorOf(affordable ? fill : "secondary", button->color);
}

void ShowOnOff(Label* label, bool on) {
    if (!label) return;
    label->text = on ? "ON" : "OFF";
    label->color = UIStyle::Current().ColorOf(on ? "on" : "off", label->color);
}

}  // namespace td
