/*
 * Keeps preferences in a map from key to a variant of integer, float or string. Setters overwrite
 * whatever the key held, and getters answer only when the stored kind is the one asked for.
 */
#include "platform/headless/memory_preferences.h"

namespace td {

void MemoryPreferences::SetInt(const std::string& key, int32_t value) {
    values_[key] = value;
}
void MemoryPreferences::SetFloat(const std::string& key, float value) {
    values_[key] = value;
}
void MemoryPreferences::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
}

std::optional<int32_t> MemoryPreferences::GetInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // get_if yields null for another kind, so nothing is converted: after SetInt("a", 1),
    // GetFloat("a") is empty, not 1.0.
    if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<float> MemoryPreferences::GetFloat(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* v = std::get_if<float>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<std::string> MemoryPreferences::GetString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::nullopt;
}

bool MemoryPreferences::HasKey(const std::string& key) const {
    // True for a value of whichever kind, so a typed getter may still come back empty.
    return values_.count(key) != 0;
}
void MemoryPreferences::DeleteKey(const std::string& key) {
    values_.erase(key);
}
void MemoryPreferences::DeleteAll() {
    values_.clear();
}

}  // namespace td
