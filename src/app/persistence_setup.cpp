/*
 * Binds the stores of one data folder to the game and releases the bound ones at the end.
 */
#include "app/persistence_setup.h"

#include "foundation/data.h"
#include "foundation/save_handler.h"
#include "foundation/save_manager.h"
#include "platform/store/sqlite_event_queue.h"
#include "platform/store/sqlite_preferences.h"
#include "services/event_collector.h"

namespace td {

bool OpenStores(const std::string& dataDir) {
    auto preferences = SqlitePreferences::Open(dataDir);
    // Has to be asked before the move below, which leaves the pointer empty.
    const bool persistent = preferences->persistent();
    Data::Bind(std::move(preferences));
    // After the preferences: a damaged preferences.db has been set aside by now.
    EventCollector::Bind(SqliteEventQueue::Open(dataDir, EventCollector::settings().queueCap));
    SaveManager::SetDataFolder(dataDir);
    SaveHandler::SetDataFolder(dataDir);
    return persistent;
}

void CloseStores() {
    // Released in the reverse of the opening order, the event queue before the preferences.
    EventCollector::Bind(nullptr);
    Data::Bind(nullptr);
}

}  // namespace td
