/*
 * Settles the data folder on the first call and keeps it, so later changes to the environment
 * variable go unnoticed.
 */
#include "content/game_data.h"

#include <cstdlib>

namespace td {

const std::string& GameDataDir() {
    static const std::string dir = [] {
        const char* env = std::getenv("TETHER_DERBY_DATA");
        return std::string(env && *env ? env : TD_DATA_DIR_DEFAULT);
    }();
    return dir;
}

std::string GameDataPath(const std::string& relative) {
    return GameDataDir() + "/" + relative;
}

}  // namespace td
