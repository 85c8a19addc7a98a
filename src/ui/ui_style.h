#pragma once
// UIStyle: the one set of style values every screen draws with (data/ui/style.json): named colours,
// named font sizes, the looks of panels, buttons and chips (corner radius, gradient, border, drop
// shadow), the tints of a button's states and the keyboard focus ring.
//
// Layouts name these values instead of repeating them: "color": "primary", "fontSize": "title",
// "look": "button". Code asks UIStyle::Current().ColorOf("primary") and friends. Unknown names fall
// back to the given default and are logged once.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace td {

class Label;

// How a panel, a button or a chip is drawn. Lengths are canvas units (scaled with the canvas).
struct UILook {
    std::string fill;      // a colour name or #hex; empty keeps the layout's colour
    float radius = 0.f;    // corner radius
    float gradient = 0.f;  // top lighter and bottom darker by this share
    float border = 0.f;    // width of the inner border line
    std::string borderColor = "#FFFFFF26";
    float shadow = 0.f;        // blur of the drop shadow; 0 for none
    float shadowOffset = 0.f;  // how far the shadow falls below
    std::string shadowColor = "#00000066";
    bool fade = false;  // the look of a dialog's backdrop: drawn over the whole screen
};

struct UIStyle {
    std::map<std::string, std::string> colors;
    std::map<std::string, float> fontSizes;
    std::map<std::string, UILook> looks;
    // Button states as tints of the button's colour.
    std::string hoverTint = "#F0F0F0";
    std::string pressedTint = "#B8B8B8";
    std::string disabledTint = "#8A8A8A90";
    // The ring drawn around the control the keyboard or gamepad is on.
    std::string focusColor = "#FFD166";
    float focusWidth = 6.f;
    float focusRadius = 24.f;

    // The set in use; the default set until Load.
    static UIStyle& Current();
    // Reads data/ui/style.json into the set in use; a missing or damaged file keeps the defaults.
    static void Load(const std::string& path);
    // Load, unless this file was the last one loaded.
    static void LoadOnce(const std::string& path);

    // A colour by name ("primary") or as "#RRGGBB" / "#RRGGBBAA".
    std::optional<Color> FindColor(const std::string& nameOrHex) const;
    Color ColorOf(const std::string& nameOrHex, Color fallback = {1.f, 1.f, 1.f, 1.f}) const;
    std::optional<float> FindFontSize(const std::string& name) const;
    const UILook* FindLook(const std::string& name) const;
};

// A price the player can or cannot pay: the price label and the button it sits on, in the style's
// colours (`fill` when affordable, the dim secondary colour when not).
void ShowAffordable(Label* price, bool affordable, const std::string& fill = "accent");

// A toggle's state as its label says it: "ON" or "OFF" in the style's on and off colours.
void ShowOnOff(Label* label, bool on);

void from_json(const nlohmann::json& j, UILook& look);
void from_json(const nlohmann::json& j, UIStyle& style);

}  // namespace td
