/*
 * Runs a timed notice, the rate-us prompt, the quit button, the settings switches, the tutorial
 * hand and the opening of web addresses. Choices live in Data under string keys; the settings code
 * stores a value first and then applies it to the music, the effects or the cars. Delayed steps go
 * through Utils::SetTimeout with a Ref and a copy of the panel's serial number, and do nothing if
 * the panel is gone or its serial has moved on. The rate-us dialog opens and closes through
 * MatchFlow, not by itself.
 */
#include "ui/small_dialogs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "foundation/data.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "foundation/utils.h"
#include "match/game_manager.h"
#include "match/match_flow.h"
#include "platform/input.h"
#include "presentation/audio_manager.h"
#include "presentation/background_music.h"
#include "services/events_manager.h"
#include "ui/ui_style.h"
#include "vehicles/car_controller.h"
#include "vehicles/control_mode.h"
#include "vehicles/player_car_driver.h"

namespace td {

namespace {

// Sets the mode on the cars found in the game manager's scene. The clamp keeps the cast within 0
// to 2: a stored 7 becomes 2 and a stored -1 becomes 0.
void ApplyControlMode(int mode) {
    if (!GameManager::Instance) return;
    Scene* scene = GameManager::Instance->gameObject()->scene();
    for (CarController* c : scene->FindObjectsOfType<CarController>(true))
        c->controlMode = static_cast<ControlMode>(std::clamp(mode, 0, 2));
}
}  // namespace

// Notice panel.
void InfoScreen::Awake() {
    // A second panel removes its own object and returns early, so the first one stays registered.
    if (Instance && Instance != this) {
        Destroy(gameObject());
        return;
    }
    Instance = this;
}

void InfoScreen::OnDestroy() {
    // A duplicate that goes away must not clear the pointer to the panel still in use.
    if (Instance == this) Instance = nullptr;
    AnimateUI::OnDestroy();
}

void InfoScreen::NotEnoughCoins() {
    AudioManager::PlaySfx(nullptr, "cantPurchaseCoins", true);
    OpenWithMessage("Not enough coins!", 1.2f);
}

void InfoScreen::OpenWithMessage(const std::string& message, float seconds) {
    InfoScreen* self = Instance;
    if (!self) {
        Log::Info(Str("Notice: ", message));
        return;
    }
    self->OpenUI();
    if (Label* t = self->text.get()) t->text = message;
    // A newer message keeps the panel open for its own time.
    const long serial = ++self->serial_;
    // Example: a 1.2 s message at 0 s gets serial 1, another at 1 s gets serial 2. The first timer
    // fires at 1.2 s, finds 2 instead of 1 and leaves the panel open; the second closes it at 2.2
    // s.
    Ref<InfoScreen> ref(self);
    Utils::SetTimeout(
        [ref, serial] {
            if (InfoScreen* s = ref.get(); s && s->serial_ == serial) s->CloseUI();
        },
        seconds);
}

// Rate-us dialog.
int RateUsScreen::toNextTry() {
    return Data::GetInt("ToNextRate", 3);
}

void RateUsScreen::TryOpen() {
    // A missing remote value counts as permission. When it is false the return comes before the
    // countdown, so the stored count stands still.
    if (RemoteConfig::proposeRate.exists() && !RemoteConfig::proposeRate.Value()) return;
    const int left = toNextTry() - 1;
    // From the default 3 the calls store 2, 1 and 0, and the third one opens the dialog. The count
    // is stored before opening, so a button's new value is not overwritten.
    Data::Set("ToNextRate", left);
    if (left != 0) return;
    Analytics::EventsManager::ShowRateUsWindow();
    if (MatchFlow* flow = MatchFlow::Instance) flow->OpenDialog(Dialog::RateUs);
}

namespace {
void CloseRateUs() {
    if (MatchFlow* flow = MatchFlow::Instance) flow->CloseDialog(Dialog::RateUs);
}
std::string Remote(const RemoteConfigSlot<RemoteConfigString>& slot, const std::string& fallback) {
    // A slot that exists but holds an empty text also gives the fallback.
    const std::string v = slot.exists() ? std::string(slot.Value()) : std::string();
    return v.empty() ? fallback : v;
}
}  // namespace

void RateUsScreen::RateGood() {
    // A count this large keeps the countdown from reaching 0 in any real use, which is how a
    // rating ends the offers.
    Data::Set("ToNextRate", 1000000000);
    Analytics::EventsManager::RateUsResult(5);
    WebLink::Open(Remote(RemoteConfig::rateUsAppStoreURL, appStoreUrl));
    CloseRateUs();
}

void RateUsScreen::RateBad() {
    Analytics::EventsManager::RateUsResult(3);
    Data::Set("ToNextRate", 1000000000);
    // The address comes from outside: WebLink opens only web addresses.
    WebLink::Open(Remote(RemoteConfig::rateUsSupportURL, supportUrl));
    CloseRateUs();
}

void RateUsScreen::CloseMe() {
    Analytics::EventsManager::RateUsResult(0);
    // The tenth call of TryOpen after this one brings the count to 0 again.
    Data::Set("ToNextRate", 10);
    CloseRateUs();
}

// Quit dialog.
void ExitWindow::QuitGame() {
    Log::Info("Quit requested from the quit dialog");
    // Calling an empty std::function throws, so a program that installed nothing gets only the log
    // line.
    if (onQuit) onQuit();
}

// Settings.
int SettingsView::sfxState() {
    return Data::GetInt("sfxEnabled", 1);
}
int SettingsView::musicState() {
    return Data::GetInt("muxEnabled", 1);
}

// The stored 0 or 1 serves directly as the volume. The default mode 1 must match the default in
// ToggleControls and Update, or the panel would show a mode the cars do not use.
void SettingsView::ApplyStored() {
    if (BackgroundMusic* music = BackgroundMusic::Instance) music->SetBase(static_cast<float>(musicState()));
    if (AudioManager* audio = AudioManager::Instance) audio->volume = static_cast<float>(sfxState());
    ApplyControlMode(Data::GetInt("ControlMode", 1));
}

void SettingsView::ChangeMusic() {
    // Stored before ApplyStored, which reads the value back from Data. Anything other than 1
    // counts as off and turns to 1.
    Data::Set("muxEnabled", musicState() == 1 ? 0 : 1);
    ApplyStored();
}

void SettingsView::ChangeSfx() {
    Data::Set("sfxEnabled", sfxState() == 1 ? 0 : 1);
    ApplyStored();
}

void SettingsView::ToggleControls() {
    // Alternates between two modes: 1 gives 2 % 2 = 0, and 0 gives 1. A stored 2 gives 3 % 2 = 1.
    const int mode = (Data::GetInt("ControlMode", 1) + 1) % 2;
    Data::Set("ControlMode", mode);
    // The next match shows the new mode's tutorial.
    Data::Set(std::string("TutorialMatches_") + MatchFlow::ControlModeName(static_cast<ControlMode>(mode)),
              0);
    ApplyControlMode(mode);
}

void SettingsView::Update() {
    AnimateUI::Update();
    const int mode = Data::GetInt("ControlMode", 1);
    const UIStyle& style = UIStyle::Current();
    if (Label* v = controlValue.get()) v->gameObject()->SetActive(false);  // the chips show the mode
    // Each switch says what it is now, ON or OFF.
    auto show = [&](GameObject* o, bool on) {
        if (!o) return;
        o->SetActive(true);
        ShowOnOff(o->GetComponent<Label>(), on);
    };
    show(musicEnabled.get(), musicState() == 1);
    // The effects switch follows the live volume when there is an audio manager, so a volume of
    // 0.05 reads as OFF whatever is stored.
    const float fx = AudioManager::Instance ? AudioManager::Instance->volume : static_cast<float>(sfxState());
    show(sfxEnabled.get(), fx > 0.1f);
    // The mode chips: the chosen one lit, the other one dim.
    auto chip = [&](Graphic* g, Graphic* text, bool chosen) {
        if (g) g->color = style.ColorOf(chosen ? "primary" : "panelDeep", g->color);
        if (text) text->color = style.ColorOf(chosen ? "text" : "textDim", text->color);
    };
    chip(leftRightControl.get(), leftRightLabel.get(), mode == 1);
    chip(joystickControl.get(), joystickLabel.get(), mode == 0);
}

// Tutorial hand.
void Tutorial::Start() {
    if (GameObject* h = tapHand.get()) h->SetActive(false);
    if (GameObject* h = infiniteHand.get()) h->SetActive(false);
    if (GameObject* h = swingHint.get()) h->SetActive(false);
    isShowing = false;
}

void Tutorial::OpenJoystick() {
    isShowing = true;
    if (GameObject* h = swingHint.get()) h->SetActive(true);
    pressSeen_ = false;
    if (GameObject* h = infiniteHand.get()) h->SetActive(true);
}

// Starts the loop of Swap, which goes on only while tapHand stays active and the serial is
// unchanged.
void Tutorial::OpenTap() {
    isShowing = true;
    if (GameObject* h = swingHint.get()) h->SetActive(true);
    pressSeen_ = false;
    if (GameObject* h = tapHand.get()) h->SetActive(true);
    Swap();
}

void Tutorial::Hide() {
    isShowing = false;
    // Timers queued by Swap hold the old number and now do nothing. Without this, Hide and a new
    // OpenTap within a second would leave two loops switching sides.
    ++serial_;
    if (GameObject* h = tapHand.get()) h->SetActive(false);
    if (GameObject* h = infiniteHand.get()) h->SetActive(false);
    if (GameObject* h = swingHint.get()) h->SetActive(false);
}

// One cycle lasts a second: the untapped pose at 0 s, the tapped one at 0.5 s, and at 1 s the next
// Swap on the other side. With isLeft false at first, the hand begins on the left at 0.15 of the
// width.
void Tutorial::Swap() {
    isTapped = false;
    isLeft = !isLeft;
    const Vector2 anchor(isLeft ? 0.15f : 0.85f, 0.2f);
    // Both poses move together, so changing from one to the other does not shift the hand. Equal
    // anchors pin each to a point.
    for (GameObject* pose : {tapped.get(), untapped.get()})
        if (pose)
            if (auto* rt = pose->GetComponent<RectTransform>()) rt->anchorMin = rt->anchorMax = anchor;
    if (GameObject* u = untapped.get()) u->SetActive(true);
    if (GameObject* t = tapped.get()) t->SetActive(false);
    const long serial = serial_;
    Ref<Tutorial> ref(this);
    Utils::SetTimeout(
        [ref, serial] {
            Tutorial* self = ref.get();
            if (!self || self->serial_ != serial) return;
            if (GameObject* t = self->tapped.get()) t->SetActive(true);
            if (GameObject* u = self->untapped.get()) u->SetActive(false);
            self->isTapped = true;
        },
        0.5f);
    Utils::SetTimeout(
        [ref, serial] {
            Tutorial* self = ref.get();
            if (!self || self->serial_ != serial) return;
            if (GameObject* h = self->tapHand.get(); h && h->activeSelf()) self->Swap();
        },
        1.f);
}

void Tutorial::Update() {
    if (!isShowing) return;
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    // Holds the match while the hint shows. Steering seen in this same call sets the state back to
    // Playing below.
    if (gm->state == GameState::Playing) gm->state = GameState::Idle;
    // Any way of steering starts the match: arrow keys, the gamepad stick, a press on the screen.
    if (PlayerCarDriver::AnySteeringInput() && gm->state == GameState::Idle) {
        // Hide clears isShowing, so the next Update returns early instead of putting the match
        // back to Idle.
        Hide();
        gm->state = GameState::Playing;
    }
}

// System browser.
bool WebLink::IsOpenable(const std::string& url) {
    auto starts = [&](const char* scheme) {
        const std::string s(scheme);
        if (url.size() <= s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    // Control characters never belong in an address handed on.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool WebLink::Open(const std::string& url) {
    if (!IsOpenable(url)) {
        Log::Warning(Str("Not opening '", url, "': only http and https addresses are opened"));
        return false;
    }
    // The check above also applies to an installed launcher, which gets accepted addresses only.
    if (launcher) return launcher(url);
    const pid_t child = fork();
    if (child < 0) {
        Log::Warning(Str("Could not start the browser for ", url));
        return false;
    }
    if (child == 0) {
        // A grandchild runs the browser, so nothing is left waiting for it here.
        if (fork() == 0) {
            // execvp needs the closing null pointer. The address is a single argument, so
            // characters such as & or ; in it have no special meaning here.
            std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
            execvp("xdg-open", argv.data());
            // Reached only when execvp fails. _exit ends the copied process without running the
            // game's exit handlers or flushing its buffers a second time.
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // The first child exits right after its own fork, so this wait is short. It collects that
    // child, and the system adopts the grandchild.
    waitpid(child, &status, 0);
    Log::Info(Str("Opened ", url, " in the browser"));
    return true;
}

}  // namespace td
