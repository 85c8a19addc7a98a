#pragma once
// The platform preferences store: typed values (32-bit integers, 32-bit floats, texts) by text key, the
// three kinds kept apart. Backends: platform/store/ (SQLite file), platform/headless/ (in memory).
#include <cstdint>
#include <optional>
#include <string>

namespace td {

class PreferencesStore {
  public:
    virtual ~PreferencesStore() = default;
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    // Nothing when the key is missing or holds another kind.
    virtual std::optional<int32_t> GetInt(const std::string& key) const = 0;
    virtual std::optional<float> GetFloat(const std::string& key) const = 0;
    virtual std::optional<std::string> GetString(const std::string& key) const = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Writes between BeginBatch and the matching CommitBatch go to the file as one transaction (nested
    // batches join the outer one); with `durable` the commit reaches the disk before CommitBatch returns.
    // Stores without a file ignore both.
    virtual void BeginBatch() {}
    virtual void CommitBatch(bool durable) { (void)durable; }
};

}  // namespace td
