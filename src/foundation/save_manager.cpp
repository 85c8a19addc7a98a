/*
 * Passes typed reads and writes to one in-memory Document and decides when that document reaches
 * the disk. Awake creates and loads it; the pause, quit and key handlers all end in
 * ForceSyncMemoryFile. Until Awake has run there is no document: loads then give the caller's
 * default and saves are dropped. The data folder must be set before Awake, because the document
 * receives its path there.
 */
#include "foundation/save_manager.h"

#include "platform/input.h"

namespace td {

namespace {
std::string& Folder() {
    static std::string folder;
    return folder;
}
}  // namespace

void SaveManager::SetDataFolder(const std::string& folder) {
    Folder() = folder;
}
const std::string& SaveManager::DataFolder() {
    return Folder();
}

std::string SaveManager::FilePath() {
    return Folder().empty() ? "" : Folder() + "/" + savePath;
}

void SaveManager::Awake() {
    // A later scene's copy leaves the first one and its document alone.
    if (!RegisterInstance(/*persistent=*/true)) return;
    // Created before the folder check, so saving and loading still work in memory when there is no
    // folder to load from.
    memoryFile = std::make_unique<Document>(FilePath());
    if (Folder().empty()) {
        Log::Warning("SaveManager: no data folder is set; the document stays in memory");
        return;
    }
    memoryFile->Load();
}

void SaveManager::Update() {
    if (Input::GetKeyDown(KeyCode::S)) ForceSyncMemoryFile();
}

void SaveManager::OnApplicationPause(bool paused) {
    if (paused) ForceSyncMemoryFile();
}

void SaveManager::OnApplicationQuit() {
    ForceSyncMemoryFile();
}

bool SaveManager::isKeyExist(const std::string& key) const {
    return memoryFile && memoryFile->HasKey(key);
}

void SaveManager::SaveValue(const std::string& key, int32_t value) {
    if (memoryFile) memoryFile->SaveInt(key, value);
}
void SaveManager::SaveValue(const std::string& key, const std::string& value) {
    if (memoryFile) memoryFile->SaveString(key, value);
}
// String literals come here and not to the JSON template. A null pointer is ignored and leaves the
// stored value as it was.
void SaveManager::SaveValue(const std::string& key, const char* value) {
    if (memoryFile && value) memoryFile->SaveString(key, value);
}
void SaveManager::SaveValue(const std::string& key, DateTime value) {
    if (memoryFile) memoryFile->SaveDateTime(key, value);
}

int32_t SaveManager::LoadValue(const std::string& key, int32_t defaultValue) const {
    return memoryFile ? memoryFile->LoadInt(key, defaultValue) : defaultValue;
}
std::string SaveManager::LoadValue(const std::string& key, const std::string& defaultValue) const {
    return LoadStringValue(key, defaultValue);
}
// A null default becomes an empty string, since building a std::string from null is undefined.
std::string SaveManager::LoadValue(const std::string& key, const char* defaultValue) const {
    return LoadStringValue(key, defaultValue ? defaultValue : "");
}
DateTime SaveManager::LoadValue(const std::string& key, DateTime defaultValue) const {
    return memoryFile ? memoryFile->LoadDateTime(key, defaultValue) : defaultValue;
}
std::string SaveManager::LoadStringValue(const std::string& key, const std::string& defaultValue) const {
    return memoryFile ? memoryFile->LoadString(key, defaultValue) : defaultValue;
}

// Without a document or a folder there is nowhere to write, so the result is false before Write is
// tried.
bool SaveManager::ForceSyncMemoryFile() {
    if (!memoryFile || Folder().empty()) return false;
    return memoryFile->Write();
}

// Asks about the file on disk: values saved in memory but not yet synced do not make it true.
bool SaveManager::ExistsSaveFile() const {
    return !Folder().empty() && memoryFile && memoryFile->FileExists();
}

}  // namespace td
