#pragma once
// What the match flow asks of the screen about its dialogs. The screen answers from its panel stack
// (ui/match_screens), so the flow keeps the rules and the stack alone records what is open and what
// is drawn on top; headless runs use the same stack with bare panels.
#include <optional>

namespace td {

// The dialogs of a match, as far as the flow needs to know which are open.
enum class Dialog {
    PowerupOffer,
    LeaveMatch,
    Revive,
    Defeat,
    Victory,
    CoinOverlay,
    StreakReset,
    LevelUp,
    DailyReward,
    RateUs,
};

class MatchDialogs {
  public:
    virtual ~MatchDialogs() = default;
    // Opens the dialog over everything open; nothing when it is open already.
    virtual void Open(Dialog d) = 0;
    virtual void Close(Dialog d) = 0;
    virtual bool IsOpen(Dialog d) const = 0;
    // The open dialog drawn on top, if any.
    virtual std::optional<Dialog> Top() const = 0;
};

}  // namespace td
