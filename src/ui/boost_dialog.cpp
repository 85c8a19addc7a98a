/*
 * Links the boost offer to the game manager: Confirm starts the boost, and the callback set in
 * Awake closes the dialog on the answer.
 */
#include "ui/boost_dialog.h"

#include "match/game_manager.h"

namespace td {

void BoostDialog::Awake() {
    Instance = this;
    GameManager::onBoostAnswered = [] {
        if (BoostDialog* d = BoostDialog::Instance; d && d->isOpen()) d->CloseUI();
    };
}

void BoostDialog::OnDestroy() {
    // A copy that is not the current instance must leave the callback in place.
    if (Instance == this) {
        Instance = nullptr;
        GameManager::onBoostAnswered = {};
    }
    AnimateUI::OnDestroy();
}

void BoostDialog::Confirm() {
    if (GameManager* gm = GameManager::Instance) gm->ActivateBoost();
}

}  // namespace td
