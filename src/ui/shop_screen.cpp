/*
 * Runs the garage, where the player browses, buys and chooses cars, balls, flags and avatars and
 * edits the name. The view decides the layout: cars and balls are paged one at a time as a live
 * model, while flags and avatars fill a grid whose cells are rebuilt on each render. For the paged
 * views currentId is a position in the purchasable list, and CurrentCatalogueId turns it into the
 * catalogue id that prices, ownership and the saved selection use. A coin purchase unlocks the
 * item and then goes through SelectCurrent, which stores the choice and renders again.
 */
#include "ui/shop_screen.h"

#include "economy/ads_manager.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/extensions.h"
#include "foundation/match_events.h"
#include "foundation/remote_values.h"
#include "match/game_manager.h"
#include "match/maps_manager.h"
#include "presentation/audio_manager.h"
#include "services/events_manager.h"
#include "ui/small_dialogs.h"
#include "ui/ui_style.h"
#include "ui/widgets/button_pair.h"
#include "vehicles/car_base.h"

namespace td {

namespace {
// Null for an unassigned object, so callers can pass the result on without testing the reference
// first.
RectTransform* RectOf(const Ref<GameObject>& o) {
    return o ? o->GetComponent<RectTransform>() : nullptr;
}

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}
GameManager* GM() {
    return GameManager::Instance;
}
// Falls back to the stored counter while there is no ads manager.
int TotalAds() {
    return AdsManager::Instance ? AdsManager::Instance->totalAds : Data::GetInt("totalAds", 0);
}
// Redraws the player's car in the scene with the selected model; it does nothing when there is no
// car. Ball and flag changes call it too, not only car changes.
void Rerender() {
    if (GameManager* gm = GM())
        if (CarBase* car = gm->playerCar.get()) car->RenderCar(gm->selectedCarModel);
}

// Length of the UTF-8 sequence starting with `lead`, 0 for a byte that cannot start one.
// Makes a ball or a car owned and reports where it came from.
void Unlock(const ShopManager& shop, bool balls, int id, ContentUnlockSource source) {
    // The id must be a valid catalogue index: callers take it from CurrentCatalogueId and have
    // already turned away -1.
    const size_t i = static_cast<size_t>(id);
    if (balls) {
        shop.shopBowlers[i].SetIsAvalible(true);
        Analytics::EventsManager::BowlerUnlock(id, source);
    } else {
        shop.shopCars[i].SetIsAvalible(true);
        Analytics::EventsManager::CarUnlock(id, source);
    }
}

// Bytes 0x80 to 0xbf only continue a sequence, 0xc0 and 0xc1 could only begin overlong forms, and
// those above 0xf4 lie beyond the Unicode range, so all of these give 0. An "é" begins with 0xc3
// and gives 2.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// Whether entry `id` of one of the shop's lists is the player's to choose (and a profile keeps it).
template <typename Entry>
bool Choosable(std::vector<Entry> ShopManager::*list, int id) {
    // The pointer to member lets flags and avatars share one test. It also covers the game
    // manager, so callers may use GM() without checking once this returns true.
    const ShopManager* shop = ShopManager::Instance;
    const Entry* entry = shop ? Extensions::TryAt(shop->*list, id) : nullptr;
    return GM() && entry && entry->IsAvalible();
}
}  // namespace

// Copies the typed text one whole character at a time, so the limit counts characters and not
// bytes, and no multi-byte character is cut in half. Two spaces, "Al" and a newline become "Al":
// the newline is dropped in the loop and the spaces are trimmed at the end.
std::string CleanPlayerName(const std::string& typed) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < typed.size() && characters < kMaxNameLength;) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        const size_t n = SequenceLength(lead);
        // The length test comes first and stops the loop from reading past the end. A lone 0xc3 as
        // the last byte asks for two bytes where one is left, so it is invalid and dropped.
        bool valid = n > 0 && i + n <= typed.size();
        for (size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(typed[i + k]) & 0xc0) == 0x80;
        if (!valid) {  // a broken byte is dropped, not kept to break the saves that hold names
            // Skips one byte only, so reading resumes at the very next byte that can start a
            // character.
            ++i;
            continue;
        }
        // Control characters, newline and tab among them, are dropped and do not count towards the
        // limit.
        if (n == 1 && (lead < 0x20 || lead == 0x7f)) {
            ++i;
            continue;
        }
        out.append(typed, i, n);
        ++characters;
        i += n;
    }
    // Trimming happens after the limit is applied, so leading spaces use up characters. Spaces
    // inside the name stay, and a name with nothing but spaces, or nothing at all, becomes
    // "Player".
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "Player";
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    return out;
}

// An item is new while it is available but unseen. Arenas lose that state when selected, cars and
// balls when shown in the model view, and flags when the grid draws them.
bool AnythingNew() {
    if (const MapsManager* maps = MapsManager::Instance)
        for (const Map& m : maps->maps)
            if (m.IsAvalible() && !m.WasPlayed()) return true;
    const ShopManager* shop = ShopManager::Instance;
    if (!shop) return false;
    for (const auto& c : shop->shopCars)
        if (c.IsAvalible() && !c.EverSeen()) return true;
    for (const auto& b : shop->shopBowlers)
        if (b.IsAvalible() && !b.EverSeen()) return true;
    for (const auto& f : shop->shopFlags)
        if (f.IsAvalible() && !f.EverSeen()) return true;
    return false;
}

int ShopScreen::Count() const {
    const ShopManager* shop = ShopManager::Instance;
    if (!shop) return 0;
    return static_cast<int>(view == Balls ? shop->shopBowlers.size() : shop->shopCars.size());
}

// Returns -1 when there is no valid item, and callers must test for it before indexing. Position
// and id are different numbers: if the third car in the purchasable list has carId 7, position 2
// gives 7.
int ShopScreen::CurrentCatalogueId() const {
    const ShopManager* shop = ShopManager::Instance;
    if (!shop || currentId < 0 || currentId >= Count()) return -1;
    if (view == Balls) return shop->PurchasableBowlers()[static_cast<size_t>(currentId)]->bowlerId();
    return shop->PurchasableCars()[static_cast<size_t>(currentId)]->carId();
}

// The reverse of CurrentCatalogueId for the item in use. If that item is not in the purchasable
// list, browsing starts at position 0.
int ShopScreen::SelectedPosition() const {
    const ShopManager* shop = ShopManager::Instance;
    GameManager* gm = GM();
    if (!shop || !gm) return 0;
    if (view == Balls) {
        const auto list = shop->PurchasableBowlers();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->bowlerId() == gm->selectedBowler) return static_cast<int>(i);
    } else {
        const auto list = shop->PurchasableCars();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->carId() == gm->selectedCarModel) return static_cast<int>(i);
    }
    return 0;
}

void ShopScreen::OpenUI() {
    AnimateUI::OpenUI();
    // Filled without notification, so that putting the current name in the field is not taken for
    // an edit by the player.
    if (TextInput* input = nickEditor.get(); input && GM())
        input->SetTextWithoutNotify(GM()->currentPlayerName());
    // Selecting the same view again keeps the last tab but moves a paged view back to the item in
    // use.
    SelectView(view);
}

void ShopScreen::CloseUI() {
    // Read before the base class closes the panel, because afterwards isOpen no longer tells
    // whether this call did the closing. A second close then skips the clean-up below.
    const bool wasOpen = isOpen();
    AnimateUI::CloseUI();
    if (!wasOpen) return;
    // A name still being typed counts when the garage closes.
    if (TextInput* input = nickEditor.get(); input && input->isFocused()) input->DeactivateInputField();
    lastClosedId = currentId;
    if (ItemPreview* p = preview.get()) p->Clear();
}

void ShopScreen::SelectView(int v) {
    // Out-of-range numbers land on the nearest view, so 9 becomes 3.
    view = static_cast<View>(std::clamp(v, 0, 3));
    for (size_t i = 0; i < viewButtons.size(); ++i)
        if (Image* img = viewButtons[i].get())
            img->color = UIStyle::Current().ColorOf(static_cast<int>(i) == view ? "gold" : "secondary");
    const bool models = view == Cars || view == Balls;
    Show(modelView, models);
    Show(gridView, !models);
    // Only the paged views use currentId; the grid marks its selection itself.
    if (models) currentId = SelectedPosition();
    Render();
}

// Stops at the last item instead of wrapping round; Previous does the same at the first.
void ShopScreen::Next() {
    if (currentId < Count() - 1) ++currentId;
    Render();
}

void ShopScreen::Previous() {
    if (currentId > 0) --currentId;
    Render();
}

void ShopScreen::Render() {
    if (view == Cars || view == Balls)
        RenderModelView();
    else
        RenderGrid();
}

// Draws the item at currentId. With no valid item it returns before touching any widget.
void ShopScreen::RenderModelView() {
    const ShopManager* shop = ShopManager::Instance;
    GameManager* gm = GM();
    const int id = CurrentCatalogueId();
    if (!shop || !gm || id < 0) return;
    const bool balls = view == Balls;
    // Exactly one of car and ball is set, according to balls. The conditionals below depend on
    // that, so each has to test balls before using either pointer.
    const ShopCarModel* car = balls ? nullptr : &shop->shopCars[static_cast<size_t>(id)];
    const ShopBowlerModel* ball = balls ? &shop->shopBowlers[static_cast<size_t>(id)] : nullptr;
    if (ItemPreview* p = preview.get()) {
        p->Show(balls ? ball->model : car->carModel, balls ? ball->color : car->color);
    }
    Show(prev, currentId > 0);
    Show(next, currentId < Count() - 1);
    if (Label* l = carName.get()) l->SetLiteralText(balls ? ball->bowlerName : car->carName);
    const bool owned = balls ? ball->IsAvalible() : car->IsAvalible();
    const bool selected = balls ? gm->selectedBowler == id : gm->selectedCarModel == id;
    if (Label* l = progress.get()) l->text = std::to_string(currentId + 1) + " / " + std::to_string(Count());
    // Showing an owned item marks it as seen, which removes it from AnythingNew. The early return
    // skips prices and progress, which matter only for items still to be obtained.
    if (owned) {
        if (balls)
            ball->SetEverSeen(true);
        else
            car->SetEverSeen(true);
        if (Label* l = levelUnlock.get()) l->text = "";
        Show(selectCar, !selected);
        Show(purchaseCoinsButton, false);
        Show(purchaseAdsButton, false);
        Show(isSelected, selected);
        return;
    }
    // A price of 0 means the item is not sold for coins, so its button is hidden; PurchaseCoins
    // refuses such an item as well.
    const int coins = balls ? ball->BowlerPriceCoins() : car->CarPriceCoins();
    Show(purchaseCoinsButton, coins != 0);
    if (Label* l = coinsPrice.get()) {
        l->text = "<sprite=0> " + std::to_string(coins);
        ShowAffordable(l, gm->totalPoints >= coins, "primary");
    }
    const int videos = balls ? ball->BowlerPriceAds() : car->CarPriceAds();
    Show(purchaseAdsButton, videos != 0);
    // One way to buy stands alone in the middle.
    ShowBeside(purchaseAdsButton.get(), RectOf(purchaseCoinsButton), coinsX_, videos != 0);
    ShowBeside(purchaseCoinsButton.get(), RectOf(purchaseAdsButton), adsX_, coins != 0);
    if (Label* l = adsPrice.get()) {
        // With the remote setting at 0 all items share one count of watched videos; otherwise each
        // item has its own. An item with 2 of its 5 videos watched shows 2/5.
        const int watched = RemoteValues::GreedyUnlockAds() != 0
                                ? (balls ? ball->GreedyAds() : car->GreedyAds())
                                : TotalAds();
        const int threshold = balls ? ball->AdThreshold() : car->AdThreshold();
        l->text = "<sprite=1> " + std::to_string(watched) + "/" + std::to_string(threshold);
    }
    const int level = balls ? ball->levelUnlock : car->levelUnlock;
    // A level of -1 means that no level unlocks the item, so the text is left empty.
    if (Label* l = levelUnlock.get())
        l->text = level == -1 ? "" : "Unlocks\nat level " + std::to_string(level);
    Show(selectCar, false);
    Show(isSelected, false);
}

// The item must already be owned: the select button is shown only for owned items, and the
// purchase paths unlock before calling this. The choice goes to the live field and to the stored
// key, so the two agree.
void ShopScreen::SelectCurrent(bool playAudio) {
    GameManager* gm = GM();
    const int id = CurrentCatalogueId();
    if (!gm || id < 0) return;
    if (playAudio) AudioManager::PlaySfx(nullptr, "skinChoose", true);
    if (view == Balls) {
        gm->selectedBowler = id;
        Data::Set("selectedBowler", static_cast<int32_t>(id));
    } else {
        gm->selectedCarModel = id;
        Data::Set("selectedCarModel", static_cast<int32_t>(id));
    }
    Rerender();
    Render();
}

bool ShopScreen::PurchaseCoins() {
    const ShopManager* shop = ShopManager::Instance;
    GameManager* gm = GM();
    const int id = CurrentCatalogueId();
    if (!shop || !gm || id < 0) return false;
    const bool balls = view == Balls;
    const size_t i = static_cast<size_t>(id);
    const int price = balls ? shop->shopBowlers[i].BowlerPriceCoins() : shop->shopCars[i].CarPriceCoins();
    const bool owned = balls ? shop->shopBowlers[i].IsAvalible() : shop->shopCars[i].IsAvalible();
    // Tested before the coin total, because a price of 0 would pass the affordability check and
    // give away an item that is not sold for coins.
    if (owned || price <= 0) {
        AudioManager::PlaySfx(nullptr, "cantPurchaseCoins", true);
        return false;
    }
    if (gm->totalPoints < price) {
        InfoScreen::NotEnoughCoins();
        return false;
    }
    AudioManager::PlaySfx(nullptr, "purchaseCoins", true);
    gm->TakeCoins(price);
    // The unlock has to precede SelectCurrent, whose Render reads ownership to decide between the
    // price buttons and the selected mark.
    Unlock(*shop, balls, id, ContentUnlockSource::Coins);
    SelectCurrent(true);
    return true;
}

void ShopScreen::PurchaseAds() {
    const ShopManager* shop = ShopManager::Instance;
    const int id = CurrentCatalogueId();
    if (!shop || id < 0 || VarnexManager::IsOn()) return;
    const bool balls = view == Balls;
    const size_t i = static_cast<size_t>(id);
    const int threshold = balls ? shop->shopBowlers[i].AdThreshold() : shop->shopCars[i].AdThreshold();
    const int mode = RemoteValues::GreedyUnlockAds();
    const int watched =
        mode == 0 ? TotalAds() : (balls ? shop->shopBowlers[i].GreedyAds() : shop->shopCars[i].GreedyAds());
    // Only modes 0 and 1 start a video, and none is offered once the count has reached the
    // threshold.
    if ((mode != 0 && mode != 1) || watched >= threshold) return;
    if (!RewardedVideo::Available()) {
        if (GameManager::onNotice) GameManager::onNotice("No available ads!\nTry later!", 1.5f);
        return;
    }
    // The video ends later, when the garage may already be gone, so the callback holds a reference
    // it can test and not a bare pointer.
    Ref<ShopScreen> self(this);
    RewardedVideo::Show(balls ? "ball_selector" : "car_selector", [self](bool result) {
        if (ShopScreen* s = self.get()) s->afterItemAd(result);
    });
}

// Handles a finished video; one that earned nothing changes nothing.
void ShopScreen::afterItemAd(bool result) {
    const ShopManager* shop = ShopManager::Instance;
    const int id = CurrentCatalogueId();
    if (!result || !shop || id < 0) return;
    AdsManager::Report("unlock");
    const bool balls = view == Balls;
    const size_t i = static_cast<size_t>(id);
    // With per-item counting the new count is stored first and the item unlocks on reaching its
    // threshold: at 2 of 3, this video makes 3, and the item is unlocked and selected. With the
    // shared count nothing is unlocked here; the item is selected only if it reports itself
    // available after the video was reported.
    if (RemoteValues::GreedyUnlockAds() != 0) {
        const int count = (balls ? shop->shopBowlers[i].GreedyAds() : shop->shopCars[i].GreedyAds()) + 1;
        const int threshold = balls ? shop->shopBowlers[i].AdThreshold() : shop->shopCars[i].AdThreshold();
        if (balls)
            shop->shopBowlers[i].SetGreedyAds(count);
        else
            shop->shopCars[i].SetGreedyAds(count);
        if (count >= threshold) {
            Unlock(*shop, balls, id, ContentUnlockSource::Ads);
            SelectCurrent(true);
        }
    } else if (balls ? shop->shopBowlers[i].IsAvalible() : shop->shopCars[i].IsAvalible()) {
        SelectCurrent(true);
    }
    // Needed even when nothing was unlocked, so that the progress text shows the new count.
    Render();
}

// Rebuilds the grid from scratch. Old cells are destroyed before the early return, so the grid is
// left empty if the shop, the game manager, the cell maker or the parent is missing.
void ShopScreen::RenderGrid() {
    for (Ref<GameObject>& c : cells_)
        if (GameObject* o = c.get()) DestroyImmediate(o);
    cells_.clear();
    const ShopManager* shop = ShopManager::Instance;
    GameManager* gm = GM();
    if (!shop || !gm || !makeCell || !grid) return;
    const bool flags = view == Flags;
    const size_t count = flags ? shop->shopFlags.size() : shop->shopAvatars.size();
    if (Label* l = carName.get()) l->SetLiteralText(flags ? "FLAGS" : "AVATARS");
    for (size_t i = 0; i < count; ++i) {
        GameObject* cell = makeCell(grid->transform());
        if (!cell) continue;
        // For flags and avatars the list index serves as the id, and it is what the selection
        // stores, so reordering those lists would change what a saved choice points to.
        const int id = static_cast<int>(i);
        cell->name = (flags ? "GarageFlag" : "GarageAvatar") + std::to_string(id);
        cells_.emplace_back(cell);
        const bool owned = flags ? shop->shopFlags[i].IsAvalible() : shop->shopAvatars[i].IsAvalible();
        const int pool = flags ? shop->shopFlags[i].gatchaPoolAmount : shop->shopAvatars[i].gatchaPoolAmount;
        const bool selected = flags ? gm->selectedFlag == id : gm->currentPlayerAvatarId() == id;
        // Drawing an owned flag counts as seeing it, so opening this tab clears all flags from the
        // badge at once.
        if (flags && owned) shop->shopFlags[i].SetEverSeen(true);
        const TexturePtr picture = flags ? shop->shopFlags[i].picture : shop->shopAvatars[i].picture;
        // Looks up a cell's part by name. The names must match what makeCell builds; a part that
        // is not found is skipped.
        auto child = [cell](const char* name) {
            Transform* t = cell->transform()->Find(name);
            return t ? t->gameObject() : nullptr;
        };
        if (Image* img = child("CellPicture") ? child("CellPicture")->GetComponent<Image>() : nullptr) {
            img->sprite = picture ? Sprite::FromTexture(picture) : nullptr;
            // Items not yet owned are drawn at half opacity.
            img->color = Color{1.f, 1.f, 1.f, owned ? 1.f : 0.5f};
        }
        if (GameObject* mark = child("CellSelected")) mark->SetActive(selected);
        if (Label* lock = child("CellLock") ? child("CellLock")->GetComponent<Label>() : nullptr) {
            lock->gameObject()->SetActive(!owned);
            // A positive pool amount marks an item that comes from the chest; the others are
            // labelled as level unlocks.
            lock->text = pool > 0 ? "CHEST" : "LEVEL";
        }
        if (Button* b = cell->GetComponent<Button>()) {
            Ref<ShopScreen> self(this);
            // Flag mode and id are captured by value, so each cell keeps its own id after the loop
            // has moved on.
            b->onClick.AddListener([self, flags, id] {
                if (ShopScreen* s = self.get()) flags ? s->SelectFlag(id) : s->SelectAvatar(id);
            });
        }
    }
}

// Locked cells have a click listener too, so ownership is tested here, before anything is stored.
void ShopScreen::SelectFlag(int flagId) {
    if (!Choosable(&ShopManager::shopFlags, flagId)) return;
    GameManager* gm = GM();
    AudioManager::PlaySfx(nullptr, "skinChoose", true);
    gm->selectedFlag = flagId;
    Data::Set("selectedFlag", static_cast<int32_t>(flagId));
    Render();
    Rerender();
}

void ShopScreen::SelectAvatar(int avatarId) {
    if (!Choosable(&ShopManager::shopAvatars, avatarId)) return;
    AudioManager::PlaySfx(nullptr, "avatarChoose", true);
    // SetPlayerAvatar takes the whole change, so no field or stored key is written here, and the
    // car is not redrawn as it is for a flag.
    GM()->SetPlayerAvatar(avatarId);
    Render();
}

// Stores the cleaned name and writes it back to the field, so the player sees what was kept: " Bob
// " becomes "Bob". Writing without notification keeps this correction from counting as another
// edit.
void ShopScreen::UpdateName(const std::string& typed) {
    GameManager* gm = GM();
    if (!gm) return;
    const std::string name = CleanPlayerName(typed);
    gm->SetCurrentPlayerName(name);
    if (TextInput* input = nickEditor.get()) input->SetTextWithoutNotify(name);
}

void ShopScreen::Update() {
    AnimateUI::Update();
}

}  // namespace td
