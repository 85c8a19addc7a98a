#pragma once
// SaveManager: the document store. One document of named values in memory, loaded from savePath in the
// data folder when the first copy wakes up, and written back when the game goes to the background or
// quits, when a caller asks (ForceSyncMemoryFile), and when S is pressed. Writes between those moments
// live in memory only.
#include <memory>
#include <string>

#include "platform/document.h"
#include "platform/engine.h"

namespace td {

class SaveManager : public SingletonComponent<SaveManager> {
  public:
    // The document's file name in the data folder.
    static constexpr const char* savePath = "td.json";

    // The program sets the data folder at start-up, before the first scene.
    static void SetDataFolder(const std::string& folder);
    static const std::string& DataFolder();

    // The document (null on a second copy, which destroys itself).
    std::unique_ptr<Document> memoryFile;

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    bool isKeyExist(const std::string& key) const;

    void SaveValue(const std::string& key, int32_t value);
    void SaveValue(const std::string& key, const std::string& value);
    void SaveValue(const std::string& key, const char* value);
    void SaveValue(const std::string& key, DateTime value);
    // Any other value with a JSON form, such as a list of records.
    template <typename T>
    void SaveValue(const std::string& key, const T& value) {
        if (memoryFile) memoryFile->SaveJson(key, nlohmann::json(value));
    }

    int32_t LoadValue(const std::string& key, int32_t defaultValue) const;
    std::string LoadValue(const std::string& key, const std::string& defaultValue) const;
    std::string LoadValue(const std::string& key, const char* defaultValue) const;
    DateTime LoadValue(const std::string& key, DateTime defaultValue) const;
    // A value stored in another form than T reads as missing.
    template <typename T>
    T LoadValue(const std::string& key, const T& defaultValue) const {
        const nlohmann::json* v = memoryFile ? memoryFile->Find(key) : nullptr;
        if (!v) return defaultValue;
        try {
            return v->get<T>();
        } catch (const nlohmann::json::exception&) {
            return defaultValue;
        }
    }
    std::string LoadStringValue(const std::string& key, const std::string& defaultValue) const;

    // Writes the whole document to its file; false (logged) when it could not.
    bool ForceSyncMemoryFile();
    bool ExistsSaveFile() const;

    // The full path of the document file ("" without a data folder).
    static std::string FilePath();
};

}  // namespace td
