#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ad_setup.h"
#include "app/command_line.h"
#include "app/install_check.h"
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
#include "content/item_art.h"
#include "content/promo_builder.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"
#include "platform/engine/background_task.h"
#include "platform/engine/startup_phases.h"
#include "platform/json_reader.h"
#include "platform/store/data_folder_lock.h"
#include "services/ad_manager.h"
#include "services/gdpr_manager.h"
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

// The developer shortcuts: window sizes from data/input.json, U hides the screens.
void AddDeveloperKeys(Scene& scene, const std::string& contentDir) {
    auto* keys = scene.CreateGameObject("DeveloperKeys")->AddComponent<PcControls>();
    if (const auto input = json_reader::ReadObjectFile(contentDir + "/input.json"))
        for (const auto& r : json_reader::Array(*input, "developerResolutions"))
            if (r.is_array() && r.size() == 2 && r[0].is_number_integer() && r[1].is_number_integer())
                keys->resolutions.emplace_back(r[0].get<int>(), r[1].get<int>());
    keys->uiObject = scene.Find("HudCanvas");
    PcControls::setResolution = [](int width, int height) { RequestWindowSize(width, height); };
}

// Creates the data folder and locks it for this process. Another copy on the same folder is refused
// before any file there is touched: two games writing one profile lose half of each other's progress.
int PrepareDataDir(const std::string& dir, std::unique_ptr<DataFolderLock>* lock) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        std::cerr << "tether-derby: cannot use the data folder '" << dir << "': " << ec.message() << "\n";
        return 1;
    }
    DataFolderLock::Result locked = DataFolderLock::Acquire(dir);
    if (locked.outcome == DataFolderLock::Outcome::Busy) {
        std::cerr << "Another Tether Derby is already using " << dir << "\n";
        return 1;
    }
    *lock = std::move(locked.lock);
    Log::SetFile(dir + "/log.txt");
    // A folder we cannot write to runs on from memory (the stores say so); it cannot be lost to a rival.
    if (locked.outcome == DataFolderLock::Outcome::Unavailable)
        Log::Warning(Str("Data folder: cannot lock ", dir, " (", locked.reason, "); running without a lock"));
    return 0;
}
}  // namespace

int RunProgram(int argc, char** argv) {
    StartupPhases::Begin();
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
    // Every flag and file the command names is checked before the data folder is made or touched.
    std::vector<ScriptEvent> script;
    bool scripted = false;
    bool varnex = true;
    int bots = -1;
    if (o.command == "simulate") {
        if (SimulateCheck check = CheckSimulateOptions(o); check.status != 0) {
            std::cerr << "tether-derby: " << check.problem << "\n";
            return check.status;
        }
    }
    for (const auto& [flag, value] : o.command == "simulate" ? decltype(o.extra){} : o.extra) {
        if (flag == "--script") {
            std::string error;
            if (!LoadScriptFile(value, script, error)) return Refuse(error);
            scripted = true;
        } else if (flag == "--edition") {
            if (value != "varnex" && value != "standard")
                return Refuse("--edition takes varnex or standard, not '" + value + "'");
            varnex = value == "varnex";
        } else if (flag == "--bots") {
            // Crowded matches are how the frame's cost per car is measured.
            auto n = ParseInteger(value, 0, 64);
            if (!n) return Refuse("--bots takes a whole number from 0 to 64, not '" + value + "'");
            bots = static_cast<int>(*n);
        }
    }

    const std::string servicesFile = ExtraValue(o, "--services");
    if (!servicesFile.empty() && !std::filesystem::is_regular_file(servicesFile))
        return Refuse("--services needs a readable file, not '" + servicesFile + "'");

    std::string dataDir = ResolveDataDir(o);
    std::unique_ptr<DataFolderLock> lock;
    if (int refused = PrepareDataDir(dataDir, &lock); refused != 0) return refused;
    if (o.seed) Random::InitState(*o.seed);
    PcControls::enabled = o.developer;
    Log::Info(Str("Data folder: ", dataDir));
    InstallQuitSignalHandlers();
    StartupPhases::Mark("data_folder");
    if (o.command != "simulate") OpenStores(dataDir);
    StartupPhases::Mark("stores");
    LoadServiceSettings(GameDataDir(), dataDir, servicesFile);
    Http::Bind(MakeHttpClient());
    RemoteConfig::BindService(MakeRemoteConfigService(ExtraValue(o, "--remote-config"), dataDir));
    StartupPhases::Mark("service_settings");
    if (o.command == "record") {
        const int recorded = RunRecord(o, dataDir);
        Http::Bind(nullptr);
        CloseStores();
        Log::SetFile("");
        return recorded;
    }
    if (o.command == "simulate") {
        // simulate opens the stores itself, once.
        const int simulated = RunSimulate(o, dataDir);
        Http::Bind(nullptr);
        Log::SetFile("");
        return simulated;
    }

    // The game in a window: the arena with the player's car under the main menu.
    bool offscreen = false;
    for (const auto& [flag, value] : o.extra)
        if (flag == "--offscreen") offscreen = true;
    const std::string contentDir = GameDataDir();
    ExitWindow::onQuit = [] { RequestWindowClose(); };
    SetUpAds(contentDir, dataDir);
    // Scripted and offscreen runs play no sound.
    const bool quietAudio = scripted || offscreen;
    // Synthesizing the sounds takes as long as a good part of opening the window: both at once.
    std::future<PreparedSounds> sounds = PrepareSounds(quietAudio, contentDir);
    // So are the catalogue's pictures.
    std::future<ShopManager::PictureEntries> pictures = PaintCatalogueAhead(contentDir);
    // And the check of the files the game cannot do without: the scene waits for its answer.
    std::future<std::optional<DamagedInstall>> installCheck =
        RunInBackground([contentDir] { return CheckInstall(contentDir); });
    int status = RunWindowed(o, dataDir, [&](Scene& scene) {
        const std::optional<DamagedInstall> damage = installCheck.get();
        StartupPhases::Mark("install_check");
        if (damage) {
            Log::Error(Str("Damaged install: ", damage->file, " (", damage->what, ")"));
            // No game without its menu, match end, cars or balls: say which file and how to repair it.
            BuildDamagedInstallScreen(scene, *damage, [] { RequestWindowClose(); });
            if (scripted) ScriptPlayer::Install(scene, std::move(script), [] { RequestWindowClose(); });
            return;
        }
        // A script that never touches the consent window has no player to answer it: like simulate, it
        // keeps the stored answer, else refuses, so the window does not cover what the script clicks.
        if (scripted && std::none_of(script.begin(), script.end(),
                                     [](const ScriptEvent& e) { return e.name.rfind("Consent", 0) == 0; }))
            GDPRManager::AnswerWithCurrent();
        PlaySceneOptions play;
        play.contentDir = contentDir;
        play.varnexEdition = varnex;
        play.botsCount = bots;
        play.quietAudio = quietAudio;
        play.preparedSounds = &sounds;
        play.paintedCatalogue = &pictures;
        BuildPlayScene(scene, play);
        if (AdManager* ads = AdManager::Instance) ads->appKey = ServiceSettings::Current().adsAppKey();
        BuildCrossPromotion(scene, contentDir, dataDir, ServiceSettings::Current().promoStorageUrl());
        if (o.developer) AddDeveloperKeys(scene, contentDir);
        if (scripted) ScriptPlayer::Install(scene, std::move(script), [] { RequestWindowClose(); });
        StartupPhases::Mark("cross_promotion");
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
