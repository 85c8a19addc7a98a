/*
 * Polls the keyboard once a frame and forwards shortcuts to the match link, the stored data or the
 * installed hooks. Ctrl combinations and plain keys form two separate sets.
 */
#include "vehicles/pc_controls.h"

#include "foundation/data.h"
#include "platform/input.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

void PcControls::showResolution(int width, int height) {
    resolutionText = Str(width, "x", height);
    // Unscaled time lets the text expire even while F has frozen the game clock.
    resolutionShownUntil = Time::unscaledTime() + 1.5f;
}

void PcControls::Update() {
    // This runs before the enabled check, so a shown resolution also disappears with the shortcuts
    // off. The value -1 means nothing is pending.
    if (resolutionShownUntil >= 0.f && Time::unscaledTime() > resolutionShownUntil) {
        resolutionText.clear();
        resolutionShownUntil = -1.f;
    }
    if (!enabled) return;
    const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    if (ctrl) {
        const KeyCode digits[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3,
                                  KeyCode::Alpha4, KeyCode::Alpha5, KeyCode::Alpha6};
        // Digits beyond the end of the resolutions list do nothing.
        for (size_t i = 0; i < 6; ++i)
            if (Input::GetKeyDown(digits[i]) && i < resolutions.size() && setResolution)
                setResolution(resolutions[i].first, resolutions[i].second);
        if (Input::GetKeyDown(KeyCode::L)) GameLink::Current().DevLevelUp();
        if (Input::GetKeyDown(KeyCode::R)) {
            // The stored data is wiped before the reload, so the first scene starts from the reset
            // values.
            Data::Reset();
            if (reloadFirstScene) reloadFirstScene();
        }
        if (Input::GetKeyDown(KeyCode::T)) GameLink::Current().DevTakeTime(5.f);
        // Leaving here keeps Ctrl+C or Ctrl+S from also triggering the plain key.
        return;
    }
    // Any running speed, even 0.5, freezes to 0; the next press restores 1, not the earlier speed.
    if (Input::GetKeyDown(KeyCode::F)) Time::SetTimeScale(Time::timeScale() == 0.f ? 1.f : 0.f);
    if (Input::GetKeyDown(KeyCode::M) && toggleAudioPause) toggleAudioPause();
    if (Input::GetKeyDown(KeyCode::U))
        if (GameObject* ui = uiObject.get()) ui->SetActive(!ui->activeSelf());
    if (Input::GetKeyDown(KeyCode::W))
        for (CarBase* car : gameObject()->scene()->FindObjectsOfType<CarBase>())
            if (!car->isPlayer) car->Destruct(true);
    if (Input::GetKeyDown(KeyCode::C)) GameLink::Current().DevAddCoins(1000);
    if (Input::GetKeyDown(KeyCode::S))
        if (CarBase* player = GameLink::Current().PlayerCar()) player->SetShieldActive(true);
}

}  // namespace td
