#pragma once
// The small panels around the menus: the timed notice (InfoScreen), the quit dialog (ExitWindow),
// the settings panel (SettingsView), the first-match tutorial hand (Tutorial) and the system-browser
// opener the settings and rate-us dialogs use (WebLink).
#include <functional>
#include <string>

#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "ui/panel_instance.h"

namespace td {

class InfoScreen : public AnimateUI {
  public:
    static inline InfoScreen* Instance = nullptr;
    Ref<Label> text;

    // Opens with the message and closes `seconds` later. Without a notice panel the message is logged.
    static void OpenWithMessage(const std::string& message, float seconds);
    // What a tap on a price the player cannot pay gives: the refusal sound and "Not enough coins!".
    static void NotEnoughCoins();

    void Awake() override;
    void OnDestroy() override;

  private:
    long serial_ = 0;
};

// The rate-us dialog: offered after the third eligible match end, again ten ends after "later", never
// after a rating.
class RateUsScreen : public AnimateUI {
  public:
    // The deployment's addresses, used when the remote configuration gives none.
    std::string supportUrl, appStoreUrl;

    static int toNextTry();
    // After a match: counts down and opens the dialog when the count reaches exactly 0.
    static void TryOpen();
    void RateGood();
    void RateBad();
    void CloseMe();
};

class ExitWindow : public AnimateUI {
  public:
    // Ends the application; the program installs what that means (closing the window).
    static inline std::function<void()> onQuit;
    void QuitGame();
};

class SettingsView : public PanelInstance<SettingsView, AnimateUI> {
  public:
    Ref<Label> controlValue;
    Ref<GameObject> musicEnabled, sfxEnabled;
    Ref<Image> joystickControl, leftRightControl;
    Ref<Label> joystickLabel, leftRightLabel;
    // The privacy-policy address (a deployment setting from the data).

    static int sfxState();
    static int musicState();
    // Applies the stored switches to the music, the effects and the player's control mode.
    static void ApplyStored();
    void ChangeMusic();
    void ChangeSfx();
    void ToggleControls();

    void Update() override;
};

class Tutorial : public PanelInstance<Tutorial, Component> {
  public:
    Ref<GameObject> tapHand, infiniteHand, tapped, untapped;
    Ref<GameObject> swingHint;  // the one thing to learn, shown under the car in every mode
    bool isLeft = false, isTapped = false, isShowing = false;

    void OpenTap();
    void OpenJoystick();
    void Hide();

    void Start() override;
    void Update() override;

  private:
    void Swap();
    long serial_ = 0;
    bool pressSeen_ = false;
};

// Hands an address to the system browser. Only http and https addresses are opened; anything else is
// logged and refused. The browser starts through xdg-open with an argument vector, never a shell.
struct WebLink {
    static bool IsOpenable(const std::string& url);
    static bool Open(const std::string& url);
    // Replaces the browser start in tests; returns whether it started.
    static inline std::function<bool(const std::string& url)> launcher;
};

}  // namespace td
