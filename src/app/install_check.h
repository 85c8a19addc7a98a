#pragma once
// The files of the install the game cannot do without: the menu (its Play button), the match-end
// screens (the buttons that close the result lists and bank the coins) and the car and ball catalogues.
// When one is missing or damaged the window shows one screen that names it and how to repair it,
// instead of a menu without a Play button or a match end that never banks.
#include <functional>
#include <optional>
#include <string>

namespace td {

class Scene;

struct DamagedInstall {
    std::string file;  // the full path
    std::string what;  // why it cannot be used
};

// The first file of `contentDir` that cannot be used, or nothing when the install is whole.
std::optional<DamagedInstall> CheckInstall(const std::string& contentDir);
// The text of the screen: the file, what is wrong, and how to repair it.
std::string DamagedInstallText(const DamagedInstall& damage);
// Builds the screen (built from code: it cannot rely on the install's layouts); its one button,
// "DamagedInstallQuit", calls `quit`.
void BuildDamagedInstallScreen(Scene& scene, const DamagedInstall& damage, std::function<void()> quit);

}  // namespace td
