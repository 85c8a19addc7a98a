#pragma once
// Opens the stores of the data folder for the game: preferences.db behind Data, and the folders of the
// document store and the text save file.
#include <string>

namespace td {

// True when preferences.db is open for writing; false when the game runs on with its preferences in
// memory (the reason is in the log). The other stores are set up either way.
bool OpenStores(const std::string& dataDir);
// Unbinds Data (closing preferences.db) after the last frame.
void CloseStores();

}  // namespace td
