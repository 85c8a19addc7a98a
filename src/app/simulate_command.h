#pragma once
// tether-derby simulate: whole matches headless on the virtual clock, through the same flow a player
// takes (menu, play, clock, end, coins, after-match step, menu again), one JSON line per match.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "vehicles/ai_car_driver.h"
#include "vehicles/player_car_driver.h"

namespace td {

// Status 0 on success, 2 (with a one-line reason on stderr) for a bad flag value, 128 + the signal
// when SIGINT or SIGTERM stopped the run after a match.
int RunSimulate(const Options& options, const std::string& dataDir);
// The flags of simulate checked without touching any file: status 0, or the status to exit with and
// the one-line reason.
struct SimulateCheck {
    int status = 0;
    std::string problem;
};
SimulateCheck CheckSimulateOptions(const Options& options);
// Watchers of a run (tests and the liveliness bench): called once the game scene is built, and after
// every frame of a match.
struct SimulateHooks {
    std::function<void()> onSceneBuilt;
    std::function<void()> onMatchFrame;
};
// The same, writing the match lines to `out`.
int RunSimulate(const Options& options, const std::string& dataDir, std::ostream& out, std::ostream& err,
                const SimulateHooks& hooks = {});

// The player's driver of a headless run: the bots' logic steers, with two habits of a careful player on
// top (it keeps clear of balls swinging at it and keeps well inside the safe circle), and as the
// player's driver its death goes through the player's death flow.
class AutopilotDriver : public PlayerCarDriver {
  public:
    AutopilotDriver(CarBase* car, const AISettings& settings) : PlayerCarDriver(car), brain(car, settings) {}
    CarInput GetCurrentInput() override;
    void ResetControl() override;
    AICarDriver brain;
    // How near a rival ball may come (units, within the look-ahead) before the autopilot turns away.
    static inline float dodgeDistance = 1.2f;
    // The share of the safe circle's radius the autopilot keeps inside.
    static inline float insideShare = 0.6f;
};

// The player's car of the next matches is steered by the autopilot (its settings from
// data/ai_settings.json).
void InstallAutopilot(const std::string& contentDir);
class MatchFlow;
// The fixed policy of headless runs answers the dialog on top; false when nothing was open.
bool AnswerTopDialog(MatchFlow& flow);

// How lively seeded autopilot matches are: kills per match, cars the zone destroyed, and cars that stood
// alive in play without moving 0.1 units for 10 seconds.
struct LivelinessReport {
    std::vector<int> kills;
    int zoneDeaths = 0;
    int stuckCars = 0;
    // Alive in play but travelling under 2 units in 10 s: pressed against something and sliding.
    int crawlingCars = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    double MeanKills() const;
    int MinKills() const;
};
LivelinessReport MeasureLiveliness(int matches, uint32_t seed, const std::string& dataDir, int bots = 8,
                                   const std::string& arena = "map01");

}  // namespace td
