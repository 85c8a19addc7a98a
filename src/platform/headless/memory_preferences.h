#pragma once
// A preferences store that lives in memory only: headless runs, tests, and the fallback of Data when no
// store is bound. The SQLite store keeps its values in one of these and writes them through to its file.
#include <map>
#include <string>
#include <variant>

#include "platform/preferences.h"

namespace td {

class MemoryPreferences : public PreferencesStore {
  public:
    void SetInt(const std::string& key, int32_t value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    std::optional<int32_t> GetInt(const std::string& key) const override;
    std::optional<float> GetFloat(const std::string& key) const override;
    std::optional<std::string> GetString(const std::string& key) const override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

    size_t size() const { return values_.size(); }

  protected:
    using Value = std::variant<int32_t, float, std::string>;
    // One value per key; writing another kind replaces it.
    std::map<std::string, Value> values_;
};

}  // namespace td
