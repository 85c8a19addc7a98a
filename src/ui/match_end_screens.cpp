/*
 * Shows the dialogs that follow a wreck or a finished match and passes the player's choices to
 * MatchFlow, which decides what happens next. The screens read kills, coins and level from
 * GameManager and the revive countdown and coin overlay data from MatchFlow, without changing
 * those values themselves. Offers that may cost a video go through PayableOrNotice before the flow
 * is asked. The result lists must be loaded before the coins overlay opens, since the overlay
 * copies the place text that GameWonScreen stored.
 */
#include "ui/match_end_screens.h"

#include <map>

#include <algorithm>
#include <cmath>

#include "economy/level_reward_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/match_events.h"
#include "match/game_manager.h"
#include "match/match_flow.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_source.h"
#include "presentation/sfx_coins_fade.h"
#include "ui/reward_picture.h"
#include "ui/small_dialogs.h"
#include "ui/widgets/button_pair.h"
#include "ui/widgets/progress_bars.h"
#include "vehicles/car_base.h"
#include "vehicles/colors_manager.h"
#include "vehicles/match_player.h"

namespace td {

namespace {
GameManager* GM() {
    return GameManager::Instance;
}
MatchFlow* Flow() {
    return MatchFlow::Instance;
}
// The price label and the button's enabled state both use this figure, so they agree even on the
// fallback of 50.
int ReviveCost() {
    return VarnexManager::Instance ? VarnexManager::Instance->reviveCost : 50;
}
// An offer paid with a video, or with coins where `coinsPay` (the Varnex edition): true when it can be
// paid now; otherwise the no-video notice appears (and a countdown under it goes on).
bool PayableOrNotice(bool coinsPay) {
    if (coinsPay || RewardedVideo::Available()) return true;
    InfoScreen::OpenWithMessage("No available ads!\nTry later!", 1.5f);
    return false;
}

constexpr float kRowStep = 112.f;  // a result row and the gap below it, canvas units
}  // namespace

// Revive offer.
void GameOverTimerScreen::OpenUI() {
    AnimateUI::OpenUI();
    // The Varnex edition pays the revive in coins; the standard edition's revive is a video.
    if (Label* p = varnexPriceDisplay.get())
        p->text = VarnexManager::IsOn() ? "<sprite=0> " + std::to_string(ReviveCost()) : "REVIVE <sprite=1>";
    if (Label* k = killDisplay.get())
        k->text = "Kills " + std::to_string(GM() && GM()->match() ? GM()->match()->PlayerKills() : 0);
    // Taken on opening as the full length of the countdown; Update divides the remaining time by
    // it.
    if (MatchFlow* flow = Flow()) maxTime = flow->reviveMaxTime;
    if (Label* l = destroyedBy.get()) l->text = ResultListScreen::DestroyedByText();
}

void GameOverTimerScreen::Update() {
    AnimateUI::Update();
    MatchFlow* flow = Flow();
    if (!flow || !isOpen_) return;
    const float left = std::max(0.f, flow->reviveTime);
    // With 3 of 5 seconds left the bar stands at 0.6. A maxTime of zero gives an empty bar instead
    // of a division by zero.
    if (CircularProgressBar* bar = timeLeft.get()) bar->value = maxTime > 0.f ? left / maxTime : 0.f;
    if (Label* s = secondsText.get()) s->text = std::to_string(static_cast<int>(std::ceil(left)));
    // Only the Varnex edition greys the button out, when the total is below the cost; an exact
    // match is enough. Otherwise it stays pressable, and a missing video is answered with the
    // notice.
    if (GameObject* b = reviveButton.get())
        if (auto* button = b->GetComponent<Button>())
            button->interactable = !VarnexManager::IsOn() || (GM() && GM()->totalPoints >= ReviveCost());
}

void GameOverTimerScreen::WatchAdvertisement() {
    MatchFlow* flow = Flow();
    if (flow && PayableOrNotice(VarnexManager::IsOn())) flow->AcceptRevive();
}

void GameOverTimerScreen::OnBack() {
    // Going back counts as turning the offer down.
    if (MatchFlow* flow = Flow()) flow->DeclineRevive();
}

// Result rows.
void PlayerStatView::Load(const MatchPlayer& player, int position, const std::string& name, int kills,
                          bool isPlayer) {
    if (Label* n = playerName.get()) {
        n->SetLiteralText(name);
        n->color = isPlayer ? Color(0.f, 0.f, 0.f, 1.f) : Color(1.f, 1.f, 1.f, 1.f);
    }
    if (Label* k = playerKills.get()) {
        k->text = std::to_string(kills);
        k->color = isPlayer ? Color(0.f, 0.f, 0.f, 1.f) : Color(1.f, 1.f, 1.f, 1.f);
    }
    if (Image* background = img.get()) background->color = isPlayer ? playerSprite : enemySprite;
    isPlayerRow = isPlayer;
    const CarBase* car = player.car.get();
    // A row is marked dead when its car is missing or inactive. The player's row also goes by the
    // Dead state, which covers a wreck whose object is still active.
    const bool dead =
        !car || !car->gameObject()->activeSelf() || (isPlayer && GM() && GM()->state == GameState::Dead);
    if (GameObject* d = wasDead.get()) d->SetActive(dead);
    if (Image* placeImage = playerAvatarPlace.get()) {
        ColorsManager defaults;
        const ColorsManager* colors = ColorsManager::Instance ? ColorsManager::Instance : &defaults;
        // Positions count from zero, so 0 to 2 carry the place badge. Later positions also get a
        // colour below, but on a hidden object.
        placeImage->gameObject()->SetActive(position <= 2);
        placeImage->color = position == 0 ? colors->st1 : position == 1 ? colors->nd2 : colors->rd3;
    }
}

// Result lists.
void ResultListScreen::OpenUI() {
    AnimateUI::OpenUI();
    LoadList();
    // Starts each opening at the top of the list, wherever it was scrolled to before.
    if (ScrollView* s = scroll2.get()) s->SetNormalizedPosition({0.f, 1.f});
}

std::string ResultListScreen::DestroyedByText() {
    const CarBase* car = GM() ? GM()->playerCar.get() : nullptr;
    if (!car || car->destroyedBy.empty()) return {};
    return "Destroyed by " + car->destroyedBy;
}

// The pinned copy stands in for the player's row whenever that row is not wholly inside the
// visible part of the list. If the row or the view cannot be found, it counts as seen and the copy
// stays hidden.
void ResultListScreen::Update() {
    AnimateUI::Update();
    GameObject* pinned = pinnedRow.get();
    if (!pinned) return;
    GameObject* own = nullptr;
    for (auto& r : listObjects)
        if (GameObject* g = r.get())
            if (auto* v = g->GetComponent<PlayerStatView>(); v && v->isPlayerRow) own = g;
    // Without a separate viewport, the scroll view's own rectangle marks the visible part.
    RectTransform* view =
        scroll2 ? (scroll2->viewport ? scroll2->viewport.get() : scroll2->GetComponent<RectTransform>())
                : nullptr;
    bool seen = true;
    if (own && view)
        if (auto* rt = own->GetComponent<RectTransform>()) {
            const UIRect row = rt->ScreenRect(), box = view->ScreenRect();
            // One unit of slack absorbs rounding at the edges: in a box from 100 to 500, a row
            // starting at 99.5 still counts as visible, one starting at 98 does not.
            seen = row.min.y >= box.min.y - 1.f && row.max.y <= box.max.y + 1.f;
        }
    pinned->SetActive(!seen);
}

void ResultListScreen::OnBack() {
    if (MatchFlow* flow = Flow()) flow->CloseResults();
}

// Rebuilds everything from the match's kill order. The old rows and the pinned copy go first, so a
// call without a match leaves an empty list instead of outdated rows.
void ResultListScreen::LoadList() {
    for (auto& row : listObjects)
        if (GameObject* g = row.get()) Destroy(g);
    listObjects.clear();
    if (GameObject* g = pinnedRow.get()) Destroy(g);
    pinnedRow.reset();
    GameManager* gm = GM();
    Match* match = gm ? gm->match() : nullptr;
    if (!match) return;
    if (Label* l = destroyedBy.get()) l->text = DestroyedByText();
    if (Label* k = playerKills.get()) k->text = "Kills " + std::to_string(match->PlayerKills());
    RectTransform* container = listContainer.get();
    std::vector<MatchPlayer*> order = match->ByKills();
    int n = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        MatchPlayer* p = order[i];
        if (!p || !container || !makeRow) continue;
        PlayerStatView* row = makeRow(container->transform());
        if (!row) continue;
        if (auto* rt = row->GetComponent<RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0.5f, 1.f};
            // Rows hang from the container's top edge by their centres, after a margin of 12: the
            // first at -12 - 56 = -68, the second at -180. The index i sets the slot, so a skipped
            // entry leaves its place empty.
            rt->anchoredPosition = {0.f, -12.f - kRowStep * 0.5f - kRowStep * static_cast<float>(i)};
        }
        row->transform()->SetLocalScale(Vector3(1.f));
        row->Load(*p, static_cast<int>(i), p->name, p->kills, p->isPlayer);
        OnRow(static_cast<int>(i), p->isPlayer);
        listObjects.emplace_back(row->gameObject());
        ++n;
        // A second copy of the player's row is made under the scroll view itself, outside the
        // scrolled container, so it keeps its place at the bottom while the list moves.
        if (p->isPlayer && scroll2)
            if (PlayerStatView* pin = makeRow(scroll2->transform())) {
                if (auto* rt = pin->GetComponent<RectTransform>()) {
                    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.f};
                    rt->anchoredPosition = {0.f, 6.f};
                }
                pin->transform()->SetLocalScale(Vector3(1.f));
                pin->Load(*p, static_cast<int>(i), p->name, p->kills, true);
                pin->isPlayerRow = false;  // the copy is not the row it stands for
                // Hidden at first; Update decides from the real row's position.
                pin->gameObject()->SetActive(false);
                pinnedRow = pin->gameObject();
            }
    }
    // Axis 1 is the height: both margins of 12 plus one step per row made, so 8 rows need 24 + 896
    // = 920 units.
    if (container) container->SetSizeWithCurrentAnchors(1, 24.f + kRowStep * static_cast<float>(n));
}

// Takes a position counted from zero, so 3 gives "4th".
std::string GameWonScreen::NumToPlace(int i) {
    switch (i) {
        case 0:
            return "1st";
        case 1:
            return "2nd";
        case 2:
            return "3rd";
        default:
            return std::to_string(i + 1) + "th";
    }
}

void GameWonScreen::LoadList() {
    // The base pass has to come first: it calls OnRow, which writes the place text that is then
    // kept in lastText for the coins overlay.
    ResultListScreen::LoadList();
    if (Label* p = placeText.get()) lastText = p->text;
}

void GameWonScreen::OnRow(int position, bool isPlayer) {
    if (!isPlayer) return;
    if (Label* p = placeText.get()) p->text = "You were " + NumToPlace(position);
}

// Coins overlay.
int CoinsOverlayScreen::coins() const {
    return GM() ? GM()->currentPoints : 0;
}

void CoinsOverlayScreen::OpenUI() {
    AnimateUI::OpenUI();
    // Every opening counts up from zero and allows one claim again.
    displayedCoins = 0;
    carry_ = 0.f;
    claimed_ = false;
    MatchFlow* flow = Flow();
    if (flow) {
        isWinOverlay = flow->coinOverlayWon;
        place = flow->coinOverlayPlace;
    }
    GameManager* gm = GM();
    if (Label* k = killsText.get())
        k->text = "Kills " + std::to_string(gm && gm->match() ? gm->match()->PlayerKills() : 0);
    // The place text appears after a win only, and is empty when no won screen is linked.
    if (Label* r = resultText.get()) {
        r->text = isWinOverlay && wonScreen ? wonScreen->lastText : "";
        r->gameObject()->SetActive(isWinOverlay);
    }
    ShowMultiplyOffer();
    // With no coins the shown number already equals the target, so neither sound is started.
    if (coins() > 0) {
        AudioManager::PlaySfx(nullptr, "coinsCountingStart", true);
        EnsureCountingSound();
    }
}

bool CoinsOverlayScreen::MultiplyOffered() const {
    if (VarnexManager::IsOn()) return false;
    const MatchFlow* flow = Flow();
    // Once the coins are multiplied the offer stays in place whether or not another video is
    // ready; ShowMultiplyOffer then disables its button.
    return (flow && flow->coinsMultiplied) || RewardedVideo::Available();
}

void CoinsOverlayScreen::ShowMultiplyOffer() {
    ShowBeside(adsButton.get(), claimButton.get(), claimX_, MultiplyOffered());
    if (GameObject* ads = adsButton.get())
        if (auto* b = ads->GetComponent<Button>()) b->interactable = !(Flow() && Flow()->coinsMultiplied);
}

// May be called on every counting frame: a loop that is already held is kept, so no second one
// starts over it.
void CoinsOverlayScreen::EnsureCountingSound() {
    counting_ = true;
    if (sfxCoinsFade) return;
    AudioSource* loop = AudioManager::PlayEditableSfx("coinsCountingLoop");
    if (!loop) return;  // no such sound: counting goes on silently
    auto* fade = loop->gameObject()->AddComponent<SfxCoinsFade>();
    fade->source = loop;
    fade->playing = true;
    sfxCoinsFade = fade;
}

// Only tells the fade to stop playing and lets go of it; a later count starts a fresh loop.
void CoinsOverlayScreen::StopCountingSound() {
    counting_ = false;
    if (SfxCoinsFade* fade = sfxCoinsFade.get()) fade->playing = false;
    sfxCoinsFade = nullptr;
}

void CoinsOverlayScreen::Update() {
    AnimateUI::Update();
    // After closing or claiming, the count stands still and a loop still running is stopped.
    if (!isOpen_ || claimed_) {
        if (counting_) StopCountingSound();
        return;
    }
    // A video can become ready (or stop being) while the overlay is open.
    ShowMultiplyOffer();
    // Read anew each frame, so if the coins change while the overlay is open, the count goes on
    // from the number now shown, upwards or downwards.
    const int target = coins();
    if (displayedCoins != target) {
        // Fractions add up across frames, so the count finishes at any frame rate.
        carry_ += Time::deltaTime() * coinsSpeed;
        // At 60 frames per second and a coinsSpeed of 50, each frame adds 0.83: the first yields
        // no step and the second, at 1.67, yields one and carries 0.67 over. The min and max below
        // stop the count from passing the target.
        const int step = static_cast<int>(std::floor(carry_));
        carry_ -= static_cast<float>(step);
        if (displayedCoins < target) {
            displayedCoins = std::min(target, displayedCoins + step);
            EnsureCountingSound();
        } else {
            displayedCoins = std::max(target, displayedCoins - step);
        }
    }
    if (displayedCoins == target) {
        // A leftover fraction must not leak into a later count.
        carry_ = 0.f;
        if (counting_) StopCountingSound();
    }
    if (Label* c = coinsText.get()) c->text = std::to_string(displayedCoins);
}

void CoinsOverlayScreen::Claim() {
    MatchFlow* flow = Flow();
    if (claimed_ || !flow || !flow->IsOpen(Dialog::CoinOverlay)) return;
    // Set before the flow is called, so a second press, or one arriving during that call, cannot
    // claim again.
    claimed_ = true;
    StopCountingSound();
    flow->ClaimCoins();
}

void CoinsOverlayScreen::MultiplyCoins() {
    MatchFlow* flow = Flow();
    // Passes false because coins never pay for this offer; without a video the notice appears and
    // nothing is multiplied.
    if (flow && !claimed_ && PayableOrNotice(false)) flow->MultiplyCoins();
}

// Level-up dialog.
void LevelUpDialog::OpenUI() {
    AnimateUI::OpenUI();
    GameManager* gm = GM();
    // The dialog announces the level above the current one, so it expects currentPlayerLevel not
    // to have been raised yet.
    const int next = gm ? gm->currentPlayerLevel + 1 : 2;
    if (Label* l = level.get()) l->text = "New level " + std::to_string(next);
    const LevelReward* reward =
        LevelRewardManager::Instance ? LevelRewardManager::Instance->ForLevel(next) : nullptr;
    std::string shown = reward ? reward->AmountText() : "";
    // A non-empty text can only have come from a reward, so the pointer is valid here.
    if (!shown.empty() && reward->type == LevelReward::RewardType::COINS) shown = "<sprite=0> " + shown;
    if (Label* a = amount.get()) a->text = shown;
    if (reward) ShowRewardPicture(prizeImage.get(), prizeModel.get(), reward->kind(), reward->number);
}

void LevelUpDialog::ClaimLevel() {
    if (MatchFlow* flow = Flow()) flow->ConfirmLevelUp();
}

void LevelUpDialog::OnDestroy() {
    // Reports only a dialog destroyed while still open, so that the flow does not wait for an
    // answer that can no longer come. The test comes before the base class's own teardown.
    if (isOpen_ && Flow()) Flow()->OnDialogDestroyed(Dialog::LevelUp);
    AnimateUI::OnDestroy();
}

// Keep-streak dialog.
void LevelResetDialog::OpenUI() {
    AnimateUI::OpenUI();
    // The label shows this price in the Varnex edition only; otherwise it shows the video sprite.
    const int cost = VarnexManager::Instance ? VarnexManager::Instance->keepLevelCost : 50;
    if (Label* p = priceText.get())
        p->text = VarnexManager::IsOn() ? "KEEP   <sprite=0> " + std::to_string(cost) : "KEEP   <sprite=1>";
    ShowBeside(keepButton.get(), declineButton.get(), declineX_, KeepOffered());
}

bool LevelResetDialog::KeepOffered() const {
    return VarnexManager::IsOn() || RewardedVideo::Available();
}

void LevelResetDialog::Update() {
    AnimateUI::Update();
    // Repeated while open because a video can become available, or stop being so, at any time; the
    // keep button appears and disappears accordingly.
    if (isOpen_) ShowBeside(keepButton.get(), declineButton.get(), declineX_, KeepOffered());
}

void LevelResetDialog::TryVideo() {
    MatchFlow* flow = Flow();
    // In the Varnex edition the request goes straight to the flow; otherwise a missing video ends
    // in the notice and the dialog stays as it was.
    if (flow && PayableOrNotice(VarnexManager::IsOn())) flow->KeepStreak();
}

void LevelResetDialog::OnBack() {
    if (MatchFlow* flow = Flow()) flow->DeclineKeepStreak();
}

void LevelResetDialog::OnDestroy() {
    // As with the level-up dialog, the flow hears of it only if no choice had closed the dialog
    // before.
    if (isOpen_ && Flow()) Flow()->OnDialogDestroyed(Dialog::StreakReset);
    AnimateUI::OnDestroy();
}

}  // namespace td
