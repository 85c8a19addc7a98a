/*
 * Swaps a label between its template text and the text with values filled in. Awake fills it once;
 * after that Update puts the template back when its countdown ends, and LateUpdate of the same
 * frame reads the label again and expands it. Values come from TextValueRegistry at that moment.
 */
#include "foundation/text_value_extractor.h"

#include <optional>
#include <vector>

#include "foundation/text_holder.h"
#include "foundation/text_value_registry.h"

namespace td {

namespace {
// Empty parts are kept, so n marks give n + 1 parts and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char mark) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(mark, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The number of parts picks the lookup: "Player%gold" reads a static value, "Player%gold%Hero" a
// member on the object Hero. Other counts are unknown.
std::optional<std::string> ResolvePlaceholder(const std::string& inner) {
    std::vector<std::string> parts = Split(inner, '%');
    if (parts.size() == 2) return TextValueRegistry::Read(parts[0], parts[1]);
    if (parts.size() == 3) return TextValueRegistry::Read(parts[0], parts[1], parts[2]);
    return std::nullopt;
}
}  // namespace

// With Shop%coins at 25, "Gold: %%Shop%coins%%!" becomes "Gold: 25!".
std::string TextValueExtractor::Expand(const std::string& text, std::set<std::string>* unknown) {
    static const std::string kMark = "%%";
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t open = text.find(kMark, pos);
        if (open == std::string::npos) break;
        size_t close = text.find(kMark, open + kMark.size());
        if (close == std::string::npos) break;  // an unpaired mark: the rest is copied unchanged
        out.append(text, pos, open - pos);
        std::string inner = text.substr(open + kMark.size(), close - open - kMark.size());
        if (std::optional<std::string> value = ResolvePlaceholder(inner)) {
            out += *value;
        } else {
            out.append(text, open, close + kMark.size() - open);
            if (unknown) unknown->insert(inner);
        }
        // Continues after the closing mark in the source text, so a value that itself contains
        // "%%" is not expanded again.
        pos = close + kMark.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

TextHolder* TextValueExtractor::label() const {
    return dynamic_cast<TextHolder*>(label_.get());
}

void TextValueExtractor::Awake() {
    label_ = dynamic_cast<Component*>(GetComponent<TextHolder>());
    Parse();
}

// parseFrequency has to be at least 1: with 0 the countdown would go to -1 and miss the test for
// zero.
void TextValueExtractor::Update() {
    if (parseLeft == 0) {
        if (TextHolder* text = label()) text->SetText(unparsed);
        parseLeft = parseFrequency;
        parseNow = true;
    }
    parseLeft -= 1;
}

void TextValueExtractor::LateUpdate() {
    if (!parseNow) return;
    parseNow = false;
    Parse();
}

// Takes whatever the label shows as the new template, which is why Update restores the unexpanded
// text first; otherwise the placeholders would be lost after one fill.
void TextValueExtractor::Parse() {
    TextHolder* text = label();
    if (!text) return;
    unparsed = text->GetText();
    std::set<std::string> unknown;
    text->SetText(Expand(unparsed, &unknown));
    // Each unknown placeholder is reported once, not on every refresh.
    for (const std::string& name : unknown)
        if (reported_.insert(name).second)
            Log::Warning(Str("The label on \"", this->name(), "\" shows \"%%", name,
                             "%%\", which is not a known value"));
}

}  // namespace td
