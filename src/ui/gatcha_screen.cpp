/*
 * Presents the chest and its prize. The player's actions are handed to the GatchaController, and
 * Update polls that controller every frame to bring the lid, the views, the button and the labels
 * in line with it. showingResult_ records whether the result view is up, so each switch is made
 * once rather than every frame. The controller is looked up on each use, and without one its steps
 * are skipped.
 */
#include "ui/gatcha_screen.h"

#include "economy/gatcha_controller.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "match/game_manager.h"
#include "match/game_state.h"
#include "presentation/particle_manager.h"
#include "ui/reward_picture.h"

namespace td {

namespace {
GatchaController* Chest() {
    return GatchaController::Instance;
}
void Show(const Ref<GameObject>& o, bool on) {
    // An unset reference is skipped, so a layout may leave a part out.
    if (GameObject* g = o.get()) g->SetActive(on);
}
}  // namespace

void GatchaScreen::OpenUI() {
    AnimateUI::OpenUI();
    if (GameManager* gm = GameManager::Instance) gm->state = GameState::OtherMenu;
    if (GatchaController* g = Chest()) {
        g->isChestOpen = false;
        g->panelOpen = true;
    }
    ShowClosedChest();
}

void GatchaScreen::CloseUI() {
    // Read before the base call clears it, so that closing a screen that is already closed claims
    // nothing and leaves the game state alone.
    const bool wasOpen = isOpen();
    AnimateUI::CloseUI();
    if (!wasOpen) return;
    // Closing collects what the chest gave, also in the middle of the opening.
    if (GatchaController* g = Chest()) {
        g->Claim();
        g->panelOpen = false;
    }
    ShowClosedChest();
    // A state that something else has set in the meantime is kept.
    if (GameManager* gm = GameManager::Instance; gm && gm->state == GameState::OtherMenu)
        gm->state = GameState::Menu;
}

void GatchaScreen::ShowClosedChest() {
    showingResult_ = false;
    Show(openScreen, true);
    Show(resultScreen, false);
    if (ItemPreview* c = chest.get()) {
        c->gameObject()->SetActive(true);
        // The model is made once and reused at later openings.
        if (!c->model()) c->Show("chest", Color::FromHex(0xb5733a));
    }
    // Has to follow the chest's Show, because SetLid looks for the lid inside the model.
    SetLid(0.f);
    if (ItemPreview* p = prizeModel.get()) p->Clear();
}

void GatchaScreen::SetLid(float share) {
    ItemPreview* c = chest.get();
    Transform* lid = c && c->model() ? c->model()->transform()->Find("chest/lid") : nullptr;
    // The share is clamped to 0 (shut) through 1 (fully open); 0.5 turns the lid by half of
    // lidOpenDegrees.
    if (lid) lid->SetLocalRotation(Euler(Vector3(-lidOpenDegrees * Clamp01(share), 0.f, 0.f)));
}

void GatchaScreen::TryOpen() {
    GatchaController* g = Chest();
    // When the controller refuses, the screen stays as it is.
    if (!g || !g->TryOpen()) return;
    Show(openScreen, false);
    if (ItemPreview* c = chest.get(); c && c->stage())
        ParticleManager::SpawnEffect("chestOpen", c->stage()->transform()->position());
}

void GatchaScreen::LoadAdChest() {
    if (GatchaController* g = Chest()) g->LoadAdChest();
}

void GatchaScreen::Claim() {
    if (GatchaController* g = Chest()) g->Claim();
    // Resets the view at once instead of waiting for the next Update to notice that the result is
    // gone.
    ShowClosedChest();
}

void GatchaScreen::ShowResult() {
    GatchaController* g = Chest();
    if (!g) return;
    showingResult_ = true;
    if (ItemPreview* c = chest.get()) c->gameObject()->SetActive(false);
    Show(resultScreen, true);
    const bool coins = g->coinsToAdd > 0;
    Show(coinsPrefab, coins);
    if (Label* l = coinsValue.get()) l->text = "+" + std::to_string(g->coinsToAdd);
    const RewardKind kind = g->wonItem ? g->wonItem->kind : RewardKind::Coins;
    // -1 goes with the Coins kind when no item was won; it is not used as an index, since the
    // naming below requires wonItem.
    const int id = g->wonItem ? g->wonItem->id : -1;
    ShowRewardPicture(prizeImage.get(), prizeModel.get(), kind, id);
    if (Label* l = prizeName.get()) {
        const ShopManager* shop = ShopManager::Instance;
        std::string name = coins ? "COINS" : "NEW ITEM";
        if (shop && g->wonItem) {
            // The id of a won car, ball or flag must be a position in the shop's list of that
            // kind.
            const size_t i = static_cast<size_t>(id);
            if (kind == RewardKind::Car) name = "NEW CAR: " + shop->shopCars[i].carName;
            if (kind == RewardKind::Bowler) name = "NEW BALL: " + shop->shopBowlers[i].bowlerName;
            if (kind == RewardKind::Flag) name = "NEW FLAG: " + shop->shopFlags[i].flagName;
            if (kind == RewardKind::Avatar) name = "NEW AVATAR";
        }
        l->SetLiteralText(name);
    }
}

void GatchaScreen::Update() {
    AnimateUI::Update();
    GatchaController* g = Chest();
    if (!g || !isOpen()) return;
    // With 1 of 2 seconds elapsed the share is 0.5. The floor of 0.01 avoids a division by zero
    // when no delay is set.
    if (g->isOpening) SetLid(g->openElapsed / std::max(0.01f, g->delayedOpenTime));
    if (g->resultShown && !showingResult_) ShowResult();
    // Covers a result that was cleared without going through this screen's Claim; while the chest
    // is opening, the view is left alone.
    if (!g->resultShown && !g->isOpening && showingResult_) ShowClosedChest();
    const bool standard = !VarnexManager::IsOn();
    // The ladder value picks the icons: 0 hides them all, and 3 shows the ad icon, or the coin
    // icon while Varnex is on. 5 adds the second key, but not with Varnex.
    const int ladder = g->AdsForTalon();
    if (Button* b = freeButton.get()) b->interactable = g->CanOpen();
    if (Label* l = talonsMain.get()) l->text = std::to_string(g->GatchaTalons());
    Show(adsIcon, ladder != 0 && standard);
    Show(coinsIcon, ladder != 0 && !standard);
    Show(secondKey, ladder == 5 && standard);
    if (Label* l = ads.get()) {
        l->text = g->KeyButtonText();
        l->alignment = ladder <= 0 ? Label::HorizontalAlign::Center : Label::HorizontalAlign::Right;
    }
    Show(gatchaTimer, g->TimerRunning());
    if (Label* l = gatchaTimerGatcha.get()) l->text = g->TimerText();
}

}  // namespace td
