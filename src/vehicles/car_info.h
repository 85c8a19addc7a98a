#pragma once
// CarInfo: the name tag over a car; for the player's car it also counts down the seconds left outside
// the safe circle.
#include <string>

#include "platform/engine.h"

namespace td {

class MatchPlayer;
class WorldLabel;

class CarInfo : public Component {
  public:
    std::string playerName;
    std::string zoneDanger;
    MatchPlayer* player = nullptr;  // records live as long as their match
    bool canvasEnabled = false;
    // What the player sees: the name over the car and, above it, the zone countdown. Either may be
    // missing (a bare tag in a test); the texts above are kept all the same.
    Ref<WorldLabel> nameLabel;
    Ref<WorldLabel> dangerLabel;

    void Bind(MatchPlayer* p);
    void Update() override;

    // Whole seconds left before the zone destroys the car ("F0" of the clamped value).
    static std::string ZoneCountdown(float killTime, float timeOutsideZone);

  private:
    void Show();
};

}  // namespace td
