#include "app/program.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/audio_setup.h"
#include "app/command_line.h"
#include "app/persistence_setup.h"
#include "app/quit_signal.h"
#include "app/remote_config_setup.h"
#include "app/simulate_command.h"
#include "content/game_data.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"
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
    RemoteConfig::BindService(MakeRemoteConfigService(ExtraValue(o, "--remote-config")));
    if (o.command == "simulate") {
        const int simulated = RunSimulate(o, dataDir);
        CloseStores();
        Log::SetFile("");
        return simulated;
    }

    int status = 0;
    {
        Scene scene;
        Engine engine(scene);
        SetUpAudio(scene, true, GameDataDir());
        engine.RunVirtualUntil([] { return QuitSignalReceived(); }, 50, Time::kFixedDeltaTime);
        std::cout << "tether-derby: the engine ran " << Time::frameCount() << " frames headless\n";
        // Quitting is the moment the stores are written: the pause moment, then the quit moment.
        scene.SendApplicationPause(true);
        scene.SendApplicationQuit();
    }
    CloseStores();
    Log::SetFile("");
    return status;
}

}  // namespace td
