#pragma once
// The garage: tabs for cars, flags, balls and avatars, and the player's name. Cars and balls show as
// live models with their price or lock state, bought with coins (or videos in the standard edition)
// and selected; flags and avatars are pictures in a grid. What is chosen is stored and worn by the
// player's car in the menu and in the next match.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "ui/item_preview.h"

namespace td {

// The name a player typed, as the game keeps it: valid text without control characters, at most
// kMaxNameLength characters, and "Player" when nothing is left.
std::string CleanPlayerName(const std::string& typed);
constexpr size_t kMaxNameLength = 16;

// Whether an owned car, ball or flag was never looked at, or an available arena never played: the
// new-item badge of the garage button.
bool AnythingNew();

class ShopScreen : public AnimateUI {
  public:
    enum View { Cars = 0, Flags = 1, Balls = 2, Avatars = 3 };

    Ref<ItemPreview> preview;
    Ref<Label> carName, coinsPrice, adsPrice, levelUnlock, progress;
    Ref<GameObject> modelView, gridView, purchaseCoinsButton, purchaseAdsButton, selectCar, isSelected, next,
        prev;
    Ref<RectTransform> grid;
    Ref<TextInput> nickEditor;
    std::vector<Ref<Image>> viewButtons;  // one per tab
    // Makes one cell of the flag or avatar grid (the layout's cell template).
    std::function<GameObject*(Transform* parent)> makeCell;

    View view = Cars;
    int currentId = 0;  // position in the sorted car or ball list
    int lastClosedId = 0;

    void OpenUI() override;
    void CloseUI() override;
    void SelectView(int v);
    void Next();
    void Previous();
    void Render();
    void SelectCurrent(bool playAudio);
    bool PurchaseCoins();
    void PurchaseAds();
    void afterItemAd(bool result);
    void SelectFlag(int flagId);
    void SelectAvatar(int avatarId);
    void UpdateName(const std::string& typed);
    void Update() override;

    int Count() const;
    // Catalogue id of the car or ball at `currentId`.
    int CurrentCatalogueId() const;

  private:
    void RenderModelView();
    void RenderGrid();
    int SelectedPosition() const;
    std::vector<Ref<GameObject>> cells_;
    float coinsX_ = 0.f, adsX_ = 0.f;  // the buy buttons' places when both show
};

}  // namespace td
