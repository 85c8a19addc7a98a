#pragma once
// A whole game headless: the stores in a temporary data folder, the services the game scene needs, the
// game scene built from data/, and the engine on the virtual clock. Tests play matches through the
// same operations the screens call.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/audio_setup.h"
#include "app/persistence_setup.h"
#include "app/remote_config_setup.h"
#include "app/services_setup.h"
#include "app/simulate_command.h"
#include "content/game_scene.h"
#include "economy/bot_names_generator.h"
#include "foundation/data.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "foundation/save_manager.h"
#include "foundation/utils.h"
#include "match/game_manager.h"
#include "match/match_flow.h"
#include "platform/engine.h"
#include "platform/headless/headless_audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "services/analytics_manager.h"
#include "vehicles/ai_car_driver.h"
#include "vehicles/car_base.h"
#include "vehicles/combat_feedback.h"
#include "vehicles/player_car_driver.h"

namespace td::testing_support {

// A fresh folder under the system's temporary folder, removed with the object.
struct TempFolder {
    std::string path;
    TempFolder() {
        static std::atomic<int> counter{0};
        path = (std::filesystem::temp_directory_path() /
                ("td-match-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                   .string();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
    }
};

struct WorldOptions {
    uint32_t seed = 7;
    int bots = 8;
    bool varnex = true;
    bool autopilot = false;
    bool audio = false;              // the headless sound device, which records what was played
    std::string remoteConfigFile{};  // empty: the service cannot be reached
    std::string dataDir{};           // empty: a fresh temporary folder
    // Tests that are not about the daily reward start with it claimed, so no window covers the menu.
    bool dailyRewardDue = false;
    // Likewise they start with the consent window answered (the stored consents are left alone).
    bool consentAsked = false;
};

struct GameWorld {
    static constexpr double kFrame = Time::kFixedDeltaTime;
    WorldOptions options;
    std::unique_ptr<TempFolder> ownFolder;
    std::string dataDir;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;

    explicit GameWorld(WorldOptions o = {}) : options(std::move(o)) {
        if (options.dataDir.empty()) {
            ownFolder = std::make_unique<TempFolder>();
            dataDir = ownFolder->path;
        } else {
            dataDir = options.dataDir;
        }
        Time::Loop::Reset();
        Time::SetTimeScale(1.f);
        Input::Reset();
        Random::InitState(options.seed);
        CombatFeedback::Reset();
        Templates::Clear();
        Utils::ClearTimeouts();
        MatchEvents::analytics = nullptr;
        RewardedVideo::isAvailable = nullptr;
        RewardedVideo::show = nullptr;
        RewardedVideo::isDailyRewardDue = nullptr;
        RewardedVideo::showRateUs = nullptr;
        BotNamesGenerator::Reset();
        OpenStores(dataDir);
        if (!options.dailyRewardDue && !Data::KeyExists("DailyRewardNext"))
            Data::SetDateTime("DailyRewardNext",
                              std::chrono::time_point_cast<DateTime::duration>(
                                  std::chrono::system_clock::now() + std::chrono::hours(24 * 365)));
        if (!options.consentAsked && !Data::KeyExists("InitialSet")) Data::Set("InitialSet", 1);
        RemoteConfig::ResetStatics();
        RemoteConfig::BindService(MakeRemoteConfigService(options.remoteConfigFile));
        scene = std::make_unique<Scene>("Game");
        AddServices(*scene);
        GameSceneOptions sceneOptions;
        sceneOptions.dataDir = DefaultContentDir();
        sceneOptions.varnexEdition = options.varnex;
        sceneOptions.botsCount = options.bots;
        BuildGameScene(*scene, sceneOptions);
        if (options.audio) SetUpAudio(*scene, true, DefaultContentDir());
        Match::playerDriverFactory = nullptr;
        if (options.autopilot)
            Match::playerDriverFactory = [](CarBase* car) -> std::unique_ptr<CarDriver> {
                AISettings s;
                s.randomness = 0.1f;
                s.zoneAvoider = 60.f;
                s.playerSeeker = 0.f;
                s.pussyness = -2.f;
                s.foresight = 1.f;
                return std::make_unique<AutopilotDriver>(car, s);
            };
        engine = std::make_unique<Engine>(*scene);
        RunUntil([] { return RemoteConfig::RemoteConfigLoaded || RemoteConfig::Instance == nullptr; }, 100);
        Run(2);
    }

    ~GameWorld() {
        if (SaveManager* save = SaveManager::Instance) save->ForceSyncMemoryFile();
        engine.reset();
        scene.reset();
        Match::playerDriverFactory = nullptr;
        PlayerCarDriver::onPlayerDeath = nullptr;
        GameManager::onArenaPlaced = nullptr;
        CombatFeedback::Reset();
        Templates::Clear();
        Utils::ClearTimeouts();
        RemoteConfig::ResetStatics();
        if (options.audio) {
            Audio::Bind(nullptr);
            Haptics::Bind(nullptr);
        }
        CloseStores();
    }

    // What the headless sound device heard (only with the audio option).
    HeadlessAudio* sound() const { return dynamic_cast<HeadlessAudio*>(&Audio::backend()); }

    GameManager& gm() const { return *GameManager::Instance; }
    MatchFlow& flow() const { return *MatchFlow::Instance; }
    Match& match() const { return *GameManager::Instance->currentMatch; }
    CarBase* playerCar() const { return GameManager::Instance->playerCar.get(); }

    void Run(long frames) { engine->RunVirtual(frames, kFrame); }
    void RunSeconds(double seconds) { Run(static_cast<long>(seconds / kFrame + 0.5)); }
    long RunUntil(const std::function<bool()>& done, long maxFrames) {
        return engine->RunVirtualUntil(done, maxFrames, kFrame);
    }

    // Waits for the play button and presses it; the powerup offer, if any, stays open.
    bool Play() {
        RunUntil([this] { return flow().CanPlay(); }, 500);
        return flow().PressPlay();
    }

    // The simulate policy: every dialog declined, closed, claimed or confirmed.
    bool AnswerTop() {
        if (!flow().Top()) return false;
        flow().CloseTopDialog();
        return true;
    }
    // Plays on with the policy until the game is back in the menu with nothing open.
    bool FinishMatch(double maxSeconds = 400) {
        RunUntil(
            [this] {
                AnswerTop();
                return gm().state == GameState::Menu && !flow().Top();
            },
            static_cast<long>(maxSeconds / kFrame));
        return gm().state == GameState::Menu && !flow().Top();
    }

    // Removes the cars of every bot at once (a scripted wipe-out).
    void DestroyAllBots() {
        for (auto& p : match().players)
            if (!p->isPlayer)
                if (CarBase* car = p->car.get()) {
                    car->hasRespawned = true;  // no second life
                    car->Destruct(true);
                }
    }
};

}  // namespace td::testing_support
