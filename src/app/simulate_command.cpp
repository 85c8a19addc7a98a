/*
 * Plays whole matches without a window, on a virtual clock, and writes one JSON line per match.
 * RunSimulate checks the flags, resets process-wide state, opens the stores, builds the scene,
 * then repeats menu, match and report, while AnswerTopDialog answers the dialogs that come up. The
 * player's car gets its driver from a static factory that InstallAutopilot fills, and
 * AutopilotDriver lays dodging and zone-keeping over the bots' logic. MeasureLiveliness is a
 * client of the same run: it watches through the hooks and reads its totals back from the printed
 * lines.
 */
#include "app/simulate_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/persistence_setup.h"
#include "app/quit_signal.h"
#include "app/remote_config_setup.h"
#include "app/services_setup.h"
#include "content/arena_builder.h"
#include "content/game_scene.h"
#include "economy/bot_names_generator.h"
#include "economy/daily_reward_manager.h"
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "foundation/save_manager.h"
#include "foundation/utils.h"
#include "match/game_manager.h"
#include "match/kill_zone.h"
#include "match/maps_manager.h"
#include "match/match_flow.h"
#include "platform/input.h"
#include "platform/json_reader.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "services/analytics_manager.h"
#include "services/event_collector.h"
#include "services/gdpr_manager.h"
#include "vehicles/ai_car_driver.h"
#include "vehicles/car_base.h"
#include "vehicles/combat_feedback.h"
#include "vehicles/player_car_driver.h"

namespace td {

namespace {

// Each frame lasts one fixed physics step, so how far the game clock moves does not depend on how
// fast the machine runs the loop.
constexpr double kFrame = Time::kFixedDeltaTime;

// The defaults stand for flags that were not given. An unset arena leaves the stored selection in
// force.
struct SimulateSettings {
    long matches = 1;
    int bots = 8;
    uint32_t seed = 1;
    std::optional<std::string> arena;
    bool autopilot = true;
    std::string remoteConfig;
    bool varnex = true;
};

// A flag's whole number in [min, max], or the message saying what it takes.
template <typename T>
std::optional<std::string> ReadNumber(const std::string& flag, const std::string& value, long long min,
                                      long long max, T* out) {
    // The cast below loses nothing, since the callers' ranges end at 100000 for a long and 64 for
    // an int.
    auto n = ParseInteger(value, min, max);
    if (!n) return Str(flag, " takes a whole number from ", min, " to ", max, ", not '", value, "'");
    *out = static_cast<T>(*n);
    return std::nullopt;
}

// A flag of two values: `*out` is whether it is `yes`; anything else gives the message.
std::optional<std::string> ReadChoice(const std::string& flag, const std::string& value, const char* yes,
                                      const char* no, bool* out) {
    // With `yes` as "autopilot" and `no` as "idle", the value "idle" stores false. A refused value
    // leaves `*out` as it was.
    if (value != yes && value != no) return Str(flag, " takes ", yes, " or ", no, ", not '", value, "'");
    *out = value == yes;
    return std::nullopt;
}

// Returns the message of the first refused flag, or nothing when all are accepted. Flags are
// applied in order, so a repeated one takes its last value, and after a refusal `*s` may be partly
// filled.
std::optional<std::string> ParseSettings(const Options& options, SimulateSettings* s) {
    if (options.seed) s->seed = *options.seed;
    for (const auto& [flag, value] : options.extra) {
        std::optional<std::string> refused;
        if (flag == "--matches") {
            refused = ReadNumber(flag, value, 1, 100000, &s->matches);
        } else if (flag == "--bots") {
            refused = ReadNumber(flag, value, 0, 64, &s->bots);
        } else if (flag == "--arena") {
            if (value.empty()) return std::string("--arena needs an arena code");
            s->arena = value;
        } else if (flag == "--player") {
            refused = ReadChoice(flag, value, "autopilot", "idle", &s->autopilot);
        } else if (flag == "--remote-config") {
            // The error_code overload turns a file system error into "not a file" instead of an
            // exception.
            std::error_code ec;
            if (value.empty() || !std::filesystem::is_regular_file(value, ec))
                return "--remote-config needs a readable file, not '" + value + "'";
            s->remoteConfig = value;
        } else if (flag == "--edition") {
            refused = ReadChoice(flag, value, "varnex", "standard", &s->varnex);
        } else if (flag == "--services") {
            // Read by the program before the run, with the other service settings.
        } else {
            return "simulate does not take " + flag;
        }
        if (refused) return refused;
    }
    return std::nullopt;
}

// One row per player in the order ByKills gives, or an empty array without a current match. The
// rows are copies, so they stay valid after the match is gone.
nlohmann::ordered_json Ranking(GameManager& gm) {
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    if (!gm.currentMatch) return players;
    for (MatchPlayer* p : gm.currentMatch->ByKills()) {
        nlohmann::ordered_json row;
        row["name"] = p->name;
        row["isPlayer"] = p->isPlayer;
        row["kills"] = p->kills;
        row["inPlay"] = Match::InPlay(*p);
        players.push_back(row);
    }
    return players;
}

// Rounds to two decimals. The cast cuts towards zero, so the half takes the sign of the value:
// 12.346 becomes 1235.1, then 1235, then 12.35, and -0.126 becomes -13.1, then -13, then -0.13.
double Rounded(double v) {
    return static_cast<double>(static_cast<long long>(v * 100.0 + (v >= 0 ? 0.5 : -0.5))) / 100.0;
}

}  // namespace

// Handles at most one dialog per call. RunSimulate calls it from its wait conditions, so a stack
// of dialogs is worked off over repeated calls.
bool AnswerTopDialog(MatchFlow& flow) {
    const std::optional<Dialog> top = flow.Top();
    if (!top) return false;
    // As the back key would, except that the autopilot always plays on and takes the daily reward.
    if (*top == Dialog::LeaveMatch) {
        flow.BackToGame();
        return true;
    }
    // Unlike the leave question, this case does not return: the reward is claimed first and the
    // dialog then goes through Back like the others.
    if (*top == Dialog::DailyReward)
        if (DailyRewardManager* daily = DailyRewardManager::Instance) daily->ClaimDailyReward();
    flow.Back(*top);
    return true;
}

// Fills the static factory, which stays in force until it is replaced or cleared; RunSimulate
// clears it before the scene goes. Without an "autopilot" entry the two distances keep their
// present values.
void InstallAutopilot(const std::string& contentDir) {
    // The autopilot's own personality, when the data gives one; else the bots' of the level.
    std::optional<AISettings> own;
    if (auto doc = json_reader::ReadObjectFile(contentDir + "/ai_settings.json");
        doc && doc->contains("autopilot")) {
        const nlohmann::json& a = (*doc)["autopilot"];
        own = ReadAISettings(a);
        AutopilotDriver::dodgeDistance = json_reader::Get<float>(a, "dodgeDistance", 1.6f);
        AutopilotDriver::insideShare = json_reader::Get<float>(a, "insideShare", 0.6f);
    }
    // `own` is captured by value because the factory outlives this call. The level is looked up
    // each time a driver is made, so with the bots' settings a level gained in one match counts
    // for drivers made later.
    Match::playerDriverFactory = [own](CarBase* car) -> std::unique_ptr<CarDriver> {
        GameManager* gm = GameManager::Instance;
        const AISettings s = own ? *own
                                 : AICarDriver::ForLevel(gm ? gm->aiSettings : std::vector<AISettings>{},
                                                         gm ? gm->currentPlayerLevel : 1);
        return std::make_unique<AutopilotDriver>(car, s);
    };
}

// Three rules in order of urgency: dodge a ball, return towards the centre, else follow the
// brain's plan. The brain is asked on every call, even when its answer is then overruled.
CarInput AutopilotDriver::GetCurrentInput() {
    const CarInput planned = brain.GetCurrentInput();
    if (!car) return planned;
    const Vector3 p = AICarDriver::Flatten(car->transform()->position());
    // A car without a rigid body is taken as standing still, and so is a ball below.
    const Vector3 v = car->_rigidBody ? AICarDriver::Flatten(car->_rigidBody->velocity()) : Vector3(0.f);
    const Vector3 forward = AICarDriver::Flatten(car->transform()->forward());
    // A rival ball about to reach the car: steer away from where it will be.
    GameManager* gm = GameManager::Instance;
    if (Match* match = gm ? gm->match() : nullptr) {
        for (const auto& record : match->players) {
            CarBase* other = record->car.get();
            if (!other || other == car || !other->gameObject()->activeInHierarchy()) continue;
            GameObject* ball = other->bowler();
            if (!ball) continue;
            Rigidbody* body = ball->GetComponent<Rigidbody>();
            const Vector3 b = AICarDriver::Flatten(ball->transform()->position());
            const Vector3 u = body ? AICarDriver::Flatten(body->velocity()) : Vector3(0.f);
            // Both are moved on in straight lines and compared at 0, 0.2, 0.4 and 0.6 seconds. A
            // car at 0 driving at 5 units a second towards a resting ball at 4 is 4, 3, 2 and 1
            // units away; with a dodge distance of 1.2 the last sample triggers and it steers
            // back. The first ball found in player order decides, not the nearest.
            for (float t = 0.f; t <= 0.6f; t += 0.2f)
                if (Distance(p + v * t, b + u * t) < dodgeDistance)
                    return SteerTowards(forward, (p + v * t) - (b + u * t));
        }
    }
    // Well inside the circle, where the zone cannot catch it and few balls swing.
    if (KillZone* zone = KillZone::Instance) {
        // The distance is measured from the world origin, which is taken as the circle's centre.
        // With a radius of 20 and a share of 0.6, a car more than 12 units out heads for the
        // middle.
        const float r = zone->CurrentRadius();
        if (Magnitude(p) > r * insideShare) return SteerTowards(forward, -p);
    }
    return planned;
}

// The brain is a separate driver with its own control state, so resetting only the base would
// leave its half behind.
void AutopilotDriver::ResetControl() {
    PlayerCarDriver::ResetControl();
    brain.ResetControl();
}

// The empty case comes first because the division below would otherwise be by zero.
double LivelinessReport::MeanKills() const {
    if (kills.empty()) return 0;
    double sum = 0;
    for (int k : kills)
        sum += k;
    return sum / static_cast<double>(kills.size());
}

// An empty list has no smallest element to dereference, hence the 0.
int LivelinessReport::MinKills() const {
    return kills.empty() ? 0 : *std::min_element(kills.begin(), kills.end());
}

// Kills and times come from the JSON lines of RunSimulate, car movement and zone deaths from hooks
// called during the run. A run that is refused or stops early yields fewer entries in `kills` than
// matches asked for.
LivelinessReport MeasureLiveliness(int matches, uint32_t seed, const std::string& dataDir, int bots,
                                   const std::string& arena) {
    LivelinessReport report;
    // Two measures per car: `anchor` and `since` tell how long it has stayed in one spot, `path`
    // and `pathSince` how far it travelled in the present 10 second window. The flags count a car
    // once per match for each measure.
    struct Watch {
        Vector3 anchor{0.f};
        float since = 0.f;
        bool counted = false;
        Vector3 last{0.f};
        float path = 0.f, pathSince = 0.f;
        bool crawlCounted = false;
    };
    std::map<std::string, Watch> watches;  // by car name: names are unique within a match
    float playing = 0.f;
    const Match* watched = nullptr;
    SimulateHooks hooks;
    hooks.onSceneBuilt = [&] {
        // Effects serve only as a signal here: the name is counted and null returned, so no object
        // is made.
        CombatFeedback::spawnEffect = [&](const std::string& name, const Vector3&,
                                          Transform*) -> GameObject* {
            if (name == "carDestroyedZone") ++report.zoneDeaths;
            return nullptr;
        };
    };
    hooks.onMatchFrame = [&] {
        GameManager* gm = GameManager::Instance;
        if (!gm || !gm->currentMatch) {
            watches.clear();
            playing = 0.f;
            return;
        }
        // A new match is recognised by its address, and the names and the playing clock start
        // afresh with it.
        if (gm->currentMatch.get() != watched) {
            watched = gm->currentMatch.get();
            watches.clear();
            playing = 0.f;
        }
        // Only frames in play advance the clock, so time spent in other states never makes a car
        // look stuck.
        if (gm->state != GameState::Playing) return;
        playing += Time::deltaTime();
        for (const auto& p : gm->currentMatch->players) {
            CarBase* car = p->car.get();
            Watch& w = watches[p->name];
            // While a car is out of play its timers are carried along to the present moment, so
            // the absence does not count towards the 10 seconds once it is back.
            if (!car || car->isDestroyed || !car->gameObject()->activeSelf()) {
                w.since = w.pathSince = playing;
                w.anchor = w.last = car ? car->transform()->position() : Vector3(0.f);
                w.path = 0.f;
                continue;
            }
            // Sets the starting anchor, which would otherwise be the origin. The factor 1.5 lets
            // only the first playing frame pass at a steady step: the clock then shows one step,
            // and two on the next.
            if (w.since == 0.f && playing <= Time::deltaTime() * 1.5f)
                w.anchor = car->transform()->position();
            const Vector3 at = car->transform()->position();
            // A zero `pathSince` means that `last` holds no position yet, so the first frame adds
            // no distance.
            w.path += w.pathSince > 0.f ? Distance(at, w.last) : 0.f;
            w.last = at;
            if (w.pathSince == 0.f) w.pathSince = playing;
            // The window closes after 10 seconds and a new one opens, whatever the result. The
            // path is the summed movement, so a car circling on one spot is not crawling.
            if (playing - w.pathSince >= 10.f) {
                if (w.path < 2.f && !w.crawlCounted) {
                    w.crawlCounted = true;
                    ++report.crawlingCars;
                }
                w.path = 0.f;
                w.pathSince = playing;
            }
            // The anchor moves only when the car is over 0.1 units from it. At 0.02 units a second
            // it moves about every 5 seconds, so the car is not stuck, yet 0.2 units in 10 seconds
            // is crawling. A car standing still can count as both.
            if (Distance(at, w.anchor) > 0.1f) {
                w.anchor = at;
                w.since = playing;
            } else if (!w.counted && playing - w.since >= 10.f) {
                w.counted = true;
                ++report.stuckCars;
            }
        }
    };
    Options o;
    o.command = "simulate";
    o.seed = seed;
    o.extra = {{"--matches", std::to_string(matches)}, {"--bots", std::to_string(bots)}, {"--arena", arena}};
    std::ostringstream out, err;
    RunSimulate(o, dataDir, out, err, hooks);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const std::optional<nlohmann::json> parsed = json_reader::Parse(line);
        if (!parsed) continue;
        const nlohmann::json& j = *parsed;
        int k = 0;
        // Sums the kills of every car in the match, the player's included.
        for (const auto& p : j["players"])
            k += p.value("kills", 0);
        report.kills.push_back(k);
        report.simulatedSeconds += j.value("simulatedSeconds", 0.0);
        report.wallSeconds += j.value("wallSeconds", 0.0);
    }
    return report;
}

int RunSimulate(const Options& options, const std::string& dataDir) {
    return RunSimulate(options, dataDir, std::cout, std::cerr);
}

// Yields status 2 for a bad flag and 1 for missing content. The parsed settings are thrown away;
// RunSimulate parses the options again for itself.
SimulateCheck CheckSimulateOptions(const Options& options) {
    SimulateSettings settings;
    if (auto problem = ParseSettings(options, &settings)) return {2, *problem};
    const std::string contentDir = DefaultContentDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(contentDir + "/arenas", ec))
        return {1, "no game content in '" + contentDir + "' (set TETHER_DERBY_DATA)"};
    // Only a code of the catalogue: the name is stored and later looked up, never used as a path.
    if (settings.arena) {
        const std::vector<std::string> codes = ArenaCodes(contentDir);
        if (std::find(codes.begin(), codes.end(), *settings.arena) == codes.end())
            return {2, "--arena names no arena of the catalogue: '" + *settings.arena + "'"};
    }
    return {};
}

int RunSimulate(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err,
                const SimulateHooks& hooks) {
    // Refusal comes before any reset or store is touched, so a bad flag leaves the process as it
    // was.
    if (SimulateCheck check = CheckSimulateOptions(options); check.status != 0) {
        err << "tether-derby: " << check.problem << "\n";
        return check.status;
    }
    SimulateSettings settings;
    // The result can be dropped because the same options have just passed the check.
    ParseSettings(options, &settings);
    const std::string contentDir = DefaultContentDir();

    // A run starts from a clean engine: the clocks, the templates and the hooks of an earlier run in the
    // same process must not leak into this one.
    Time::Loop::Reset();
    Time::SetTimeScale(1.f);
    Input::Reset();
    Templates::Clear();
    Utils::ClearTimeouts();
    CombatFeedback::Reset();
    BotNamesGenerator::Reset();
    OpenStores(dataDir);
    // Nobody is there to answer the consent window: the stored answer stands, else refused.
    GDPRManager::AnswerWithCurrent();
    Random::InitState(settings.seed);
    if (settings.arena) Data::Set("selectedArena", *settings.arena);
    RemoteConfig::ResetStatics();
    RemoteConfig::BindService(MakeRemoteConfigService(settings.remoteConfig, dataDir));

    int status = 0;
    {
        // Nobody sees these frames: nothing is drawn, and no 2D command is kept.
        struct Undrawn {
            Undrawn() { Draw2D::SetEnabled(false); }
            ~Undrawn() { Draw2D::SetEnabled(true); }
        } undrawn;
        // Declared after `undrawn`, so the scene and engine are torn down while drawing is still
        // off.
        Scene scene("Game");
        Engine engine(scene);
        AddServices(scene);
        GameSceneOptions sceneOptions;
        sceneOptions.dataDir = contentDir;
        sceneOptions.varnexEdition = settings.varnex;
        sceneOptions.botsCount = settings.bots;
        BuildGameScene(scene, sceneOptions);
        // Cleared first so that an idle run does not inherit a factory.
        Match::playerDriverFactory = nullptr;
        if (settings.autopilot) InstallAutopilot(contentDir);

        // Called after the resets above, so that what a watcher installs, such as the effect hook
        // of MeasureLiveliness, lasts for the run.
        if (hooks.onSceneBuilt) hooks.onSceneBuilt();
        // Start-up: the game manager prepares the menu and the remote values arrive.
        // A fetch from a server takes real time: while one is out, frames wait for it a little.
        for (long frame = 0; !RemoteConfig::RemoteConfigLoaded &&
                             (frame < 200 || (Http::client().inFlight() > 0 && frame < 20000));
             ++frame) {
            engine.Frame(kFrame);
            // Virtual frames pass much faster than real ones, so the short sleep gives the request
            // real time to finish. The 20000 frame limit thus allows at least some 20 seconds for
            // a slow answer; after it the run goes on without the values.
            if (Http::client().inFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        GameManager* gm = GameManager::Instance;
        MatchFlow* flow = MatchFlow::Instance;
        if (!gm || !flow) {
            err << "tether-derby: the game scene could not be built\n";
            status = 1;
        }
        // SIGINT or SIGTERM: the match under way is played to its end, then the run saves and stops.
        for (long m = 1; status == 0 && m <= settings.matches && !QuitSignalReceived(); ++m) {
            // The menu: answer what is open, wait until play is possible.
            engine.RunVirtualUntil(
                [&] {
                    // The condition also does the work: each check answers one dialog. If the
                    // limit runs out first, PressPlay is what decides whether the run fails.
                    AnswerTopDialog(*flow);
                    return flow->CanPlay();
                },
                100000, kFrame);
            // Both counters start after the menu wait, so the reported figures cover the match and
            // its after-match steps only.
            const auto wallStart = std::chrono::steady_clock::now();
            const long stepsStart = engine.physicsSteps();
            if (!flow->PressPlay()) {
                err << "tether-derby: the match could not start\n";
                status = 1;
                break;
            }
            nlohmann::ordered_json line;
            line["match"] = m;
            line["seed"] = settings.seed;
            line["arena"] = gm->selectedArena;
            line["bots"] = gm->botsCount;
            line["roundTime"] = static_cast<int>(gm->gameTime);
            nlohmann::ordered_json players;
            std::string endReason = "time";
            double simulated = 0;
            int place = -1;
            bool captured = false;
            // A generous limit against a match that never ends. For a 120 second round and a step
            // of 0.02 seconds, it is 240 / 0.02 = 12000 frames, times 4 = 48000.
            const long maxFrames = static_cast<long>((gm->gameTime + 120.f) / kFrame) * 4;
            engine.RunVirtualUntil(
                [&] {
                    // The result is taken once, at the first sign of the end, and before
                    // AnswerTopDialog below, because answering the end dialog moves the flow on
                    // and the match may be gone afterwards.
                    if (!captured && (flow->IsOpen(Dialog::Victory) || flow->IsOpen(Dialog::Defeat) ||
                                      (gm->state == GameState::Menu))) {
                        players = Ranking(*gm);
                        place = gm->currentMatch ? gm->currentMatch->PlayerPlace() : -1;
                        endReason = EndReasonName(flow->endReason);
                        simulated = gm->gameTime - gm->timeLeft;
                        captured = true;
                    }
                    AnswerTopDialog(*flow);
                    if (hooks.onMatchFrame && !captured) hooks.onMatchFrame();
                    // Waiting for the menu with no dialog left lets the after-match steps finish
                    // before the next round begins.
                    return gm->state == GameState::Menu && !flow->Top();
                },
                maxFrames, kFrame);
            // Nothing captured means the frame limit passed without an end, so there is no result
            // to print.
            if (!captured) {
                err << "tether-derby: match " << m << " did not end\n";
                status = 1;
                break;
            }
            line["endReason"] = endReason;
            line["simulatedSeconds"] = Rounded(simulated);
            line["players"] = players;
            line["playerPlace"] = place;
            // Coins and profile are read after the wait, unlike the ranking, so they include what
            // the after-match steps changed.
            line["coinsBanked"] = flow->lastBankedCoins;
            nlohmann::ordered_json profile;
            profile["totalPoints"] = gm->totalPoints;
            profile["currentPlayerLevel"] = gm->currentPlayerLevel;
            profile["WinStreak"] = gm->WinStreak();
            profile["GlobalKills"] = gm->GlobalKills();
            profile["PlayCount"] = gm->playCount();
            line["profile"] = profile;
            line["physicsSteps"] = engine.physicsSteps() - stepsStart;
            line["wallSeconds"] =
                Rounded(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
            out << line.dump() << "\n";
            // Flushed per match, so a reader sees each result at once and an aborted run keeps the
            // finished ones.
            out.flush();
        }
        // An earlier failure keeps its own status. Otherwise SIGINT (2) gives 130 and SIGTERM (15)
        // gives 143.
        if (status == 0 && QuitSignalReceived()) status = 128 + QuitSignalNumber();
        // What the matches reported goes out before the run ends; what cannot go waits in the queue.
        for (long frame = 0; frame < 3000 && !QuitSignalReceived() && EventCollector::Busy(); ++frame) {
            engine.Frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (SaveManager* save = SaveManager::Instance) save->ForceSyncMemoryFile();
        scene.SendApplicationQuit();
        // These hooks are static and outlive the scene, so they are cleared before the objects
        // they may refer to are destroyed.
        Match::playerDriverFactory = nullptr;
        PlayerCarDriver::onPlayerDeath = nullptr;
        GameManager::onArenaPlaced = nullptr;
    }
    // The remote values of this run go with it (they refer to each other through their registration
    // lists, which must not outlive them at exit).
    RemoteConfig::ResetStatics();
    // Comes after the block above, so the stores are still open while the scene and its services
    // are torn down.
    CloseStores();
    return status;
}

}  // namespace td
