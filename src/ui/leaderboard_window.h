#pragma once
// The leaderboard window: today's simulated ranking with the player placed by today's kills, the
// player's own row, and the countdown to the next ranking at local midnight.
#include <functional>
#include <string>

#include "economy/leaderboard_manager.h"
#include "platform/ui.h"
#include "ui/animate_ui.h"

namespace td {

class LeaderboardPerson : public Component {
  public:
    Ref<Label> mainText, kills;
    Ref<Image> icon, bar;

    // Rank and name ("12. Ninja"; the name alone above 100), kills, avatar and the row's colour.
    void Display(const LeaderboardScore& score, int rank);
};

class LeaderboardWindow : public AnimateUI {
  public:
    static constexpr int kShown = 100;
    Ref<RectTransform> peopleParent;
    Ref<LeaderboardPerson> myScore;
    Ref<Label> nextRanking;
    bool reloadedScores = false;
    // Makes one row under the list (the layout's row template).
    std::function<LeaderboardPerson*(Transform* parent)> makeRow;
    // The rank ShowScores gave the player's own record.
    int playerRank = 0;

    void OpenUI() override;
    void ShowScores();
    void Update() override;

    // The time to the next local midnight as "hh:mm:ss".
    static std::string TimeToReset(DateTime now);
};

}  // namespace td
