#include "app/persistence_setup.h"

#include "foundation/data.h"
#include "foundation/save_handler.h"
#include "foundation/save_manager.h"
#include "platform/store/sqlite_preferences.h"

namespace td {

bool OpenStores(const std::string& dataDir) {
    auto preferences = SqlitePreferences::Open(dataDir);
    const bool persistent = preferences->persistent();
    Data::Bind(std::move(preferences));
    SaveManager::SetDataFolder(dataDir);
    SaveHandler::SetDataFolder(dataDir);
    return persistent;
}

void CloseStores() {
    Data::Bind(nullptr);
}

}  // namespace td
