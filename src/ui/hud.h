#pragma once
// The match HUD: the clock, the three leaders and the player's kills (GameScreen), the centre-screen
// message strip (ScreenCenterInfo) and the active-powerup indicator (PowerupTimer).
#include <deque>
#include <string>

#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "ui/panel_instance.h"
#include "vehicles/powerup.h"

namespace td {

class CircularProgressBar;

class GameScreen : public AnimateUI {
  public:
    Ref<Label> topKills, topName, nd2Kills, nd2Name, rd3Kills, rd3Name;
    // The rows holding those labels; a row without a participant is hidden.
    Ref<GameObject> topRow, nd2Row, rd3Row;
    Ref<Label> playerKills;
    Ref<Label> timeText;
    Ref<Image> img;  // badge coloured by the player's rank
    Ref<GameObject> timeOverText;
    // The banner while the player's car is outside the circle, with the seconds it has left.
    Ref<GameObject> zoneWarning;
    Ref<Label> zoneWarningText;
    // The coin boost's remaining time, shown while a boost runs.
    Ref<GameObject> boostTime;
    Ref<Label> boostTimeText;

    // "m:ss" for a minute or more, else "ss" (65.4 → "1:05", 59.9 → "59", 7.2 → "07").
    static std::string FormatClock(float timeLeft);
    float matchTime() const;
    float timeLeft() const;

    // Also shows the new match's clock and leaders at once, so the frame behind the powerup offer
    // (play has not started yet) shows this match rather than the layout's placeholders.
    void OpenUI() override;
    void Update() override;
    // The pause step: while playing, the leave-match panel opens.
    void OnBack() override;

  private:
    void ShowRanks();
    void ShowZoneWarning();
};

class ScreenCenterInfo : public PanelInstance<ScreenCenterInfo, Component> {
  public:
    Ref<RectTransform> rt;
    Ref<Label> lastText, newText;
    std::deque<std::string> toShow;
    float screenTime = 0.8f;
    float animTime = 0.2f;
    float timeLeft = 0.f;
    Vector2 offsetMin{0.f}, offsetMax{0.f};

    // "<color=#RRGGBB>" + text.
    static std::string Colored(const std::string& text, Color color);
    void NextText(const std::string& text) { NextText(text, Color(1.f, 1.f, 1.f, 1.f)); }
    void NextText(const std::string& text, Color color) { toShow.push_back(Colored(text, color)); }
    // Queues a text that already carries its markup.
    void NextMarkedText(const std::string& text) { toShow.push_back(text); }
    void ReplaceText(const std::string& text, Color color);

    void Update() override;

  private:
    bool offsetsTaken_ = false;
};

class PowerupTimer : public Component {
  public:
    Ref<GameObject> powerUp;
    Ref<CircularProgressBar> powerUpTimer;
    Ref<Image> icon;
    Ref<Label> nameText;

    void Update() override;
};

// Shows the stock of one powerup type in the first label on or below its object.
class PowerupCountDisplayer : public Component {
  public:
    PowerupType type = PowerupType::SHIELD;
    void Update() override;
};

// One pip of the win-streak row: shown up to the streak the next level needs, ticked for the wins
// before the latest, red for the latest, numbered for the wins still to come.
class WinstreakDisplayer : public Component {
  public:
    Ref<GameObject> ticked, numbered, red;
    Ref<Label> text;
    void Update() override;
};

}  // namespace td
