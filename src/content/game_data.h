#pragma once
// Where the game's data files (catalogues, arenas, tuning) are read from: $TETHER_DERBY_DATA when set,
// else the data/ folder the program was built with.
#include <string>

namespace td {

const std::string& GameDataDir();
// A file below the data folder, e.g. GameDataPath("arenas/map01.json").
std::string GameDataPath(const std::string& relative);

}  // namespace td
