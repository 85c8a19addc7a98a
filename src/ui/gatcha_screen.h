#pragma once
// The reward chest's panel: the chest model, the key count and cooldown timer, the key button and the
// open button; after the one-second opening, the prize (its model or picture) and the claim button.
// The rules live in GatchaController; this shows them and forwards the buttons.
#include "platform/ui.h"
#include "ui/animate_ui.h"
#include "ui/item_preview.h"

namespace td {

class GatchaScreen : public AnimateUI {
  public:
    Ref<Label> talonsMain, gatchaTimerGatcha, ads, coinsValue, prizeName;
    Ref<GameObject> openScreen, resultScreen, coinsPrefab, adsIcon, coinsIcon, secondKey, gatchaTimer;
    Ref<Button> freeButton;
    Ref<ItemPreview> chest;       // the chest model
    Ref<ItemPreview> prizeModel;  // a won car or ball
    Ref<Image> prizeImage;        // a won avatar or flag, or the coin icon
    float lidOpenDegrees = 105.f;

    void OpenUI() override;
    void CloseUI() override;
    void Update() override;

    // Buttons.
    void TryOpen();
    void LoadAdChest();
    void Claim();

  private:
    void ShowClosedChest();
    void ShowResult();
    void SetLid(float share);
    bool showingResult_ = false;
};

}  // namespace td
