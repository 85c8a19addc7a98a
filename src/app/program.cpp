#include "app/program.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/ad_setup.h"
#include "app/command_line.h"
#include "app/persistence_setup.h"
#include "app/play_scene.h"
#include "app/quit_signal.h"
#include "app/record_command.h"
#include "app/remote_config_setup.h"
#include "app/script_player.h"
#include "app/services_setup.h"
#include "app/simulate_command.h"
#include "app/window_runner.h"
#include "content/game_data.h"
#include "content/game_feedback.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"
#include "services/ad_manager.h"
#include "services/service_settings.h"
#include "ui/small_dialogs.h"
#include "vehicles/pc_controls.h"

namespace td {

namespace {
int Refuse(const std::string& reason) {
    std::cerr << "tether-derby: " << reason << "\n" << UsageText();
    return 2;
}

std::string ExtraValue(const Options& o, const std::string& flag) {
    std::string value;
    for (auto& [name, v] : o.extra)
        if (name == flag) value = v;
    return value;
}

bool PrepareDataDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        std::cerr << "tether-derby: cannot use the data folder '" << dir << "': " << ec.message() << "\n";
        return false;
    }
    Log::SetFile(dir + "/log.txt");
    return true;
}
}  // namespace

int RunProgram(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) return Refuse(parsed.error);
    const Options& o = parsed.options;
    if (o.help) {
        std::cout << UsageText();
        return 0;
    }
    if (o.version) {
        std::cout << "tether-derby " << TD_VERSION << "\n";
        return 0;
    }
    std::string dataDir = ResolveDataDir(o);
    if (!PrepareDataDir(dataDir)) return 1;
    if (o.seed) Random::InitState(*o.seed);
    PcControls::enabled = o.developer;
    Log::Info(Str("Data folder: ", dataDir));
    InstallQuitSignalHandlers();
    OpenStores(dataDir);
    const std::string servicesFile = ExtraValue(o, "--services");
    if (!servicesFile.empty() && !std::filesystem::is_regular_file(servicesFile)) {
        CloseStores();
        return Refuse("--services needs a readable file, not '" + servicesFile + "'");
    }
    LoadServiceSettings(GameDataDir(), dataDir, servicesFile);
    Http::Bind(MakeHttpClient());
    RemoteConfig::BindService(MakeRemoteConfigService(ExtraValue(o, "--remote-config"), dataDir));
    if (o.command == "record") {
        const int recorded = RunRecord(o, dataDir);
        Http::Bind(nullptr);
        CloseStores();
        Log::SetFile("");
        return recorded;
    }
    if (o.command == "simulate") {
        const int simulated = RunSimulate(o, dataDir);
        Http::Bind(nullptr);
        CloseStores();
        Log::SetFile("");
        return simulated;
    }

    // The game in a window: the arena with the player's car under the main menu.
    std::vector<ScriptEvent> script;
    bool scripted = false;
    bool varnex = true;
    for (const auto& [flag, value] : o.extra) {
        if (flag == "--script") {
            std::string error;
            if (!LoadScriptFile(value, script, error)) {
                CloseStores();
                return Refuse(error);
            }
            scripted = true;
        } else if (flag == "--edition") {
            if (value != "varnex" && value != "standard") {
                CloseStores();
                return Refuse("--edition takes varnex or standard, not '" + value + "'");
            }
            varnex = value == "varnex";
        }
    }
    bool offscreen = false;
    for (const auto& [flag, value] : o.extra)
        if (flag == "--offscreen") offscreen = true;
    const std::string contentDir = GameDataDir();
    ExitWindow::onQuit = [] { RequestWindowClose(); };
    SetUpAds(contentDir, dataDir);
    int status = RunWindowed(o, dataDir, [&](Scene& scene) {
        PlaySceneOptions play;
        play.contentDir = contentDir;
        play.varnexEdition = varnex;
        play.quietAudio = scripted || offscreen;  // scripted and offscreen runs play no sound
        BuildPlayScene(scene, play);
        if (AdManager* ads = AdManager::Instance) ads->appKey = ServiceSettings::Current().adsAppKey();
        if (scripted) ScriptPlayer::Install(scene, std::move(script), [] { RequestWindowClose(); });
    });
    ExitWindow::onQuit = {};
    AdManager::BindProvider(nullptr);
    DisconnectGameFeedback();
    Http::Bind(nullptr);
    CloseStores();
    Log::SetFile("");
    return status;
}

}  // namespace td
