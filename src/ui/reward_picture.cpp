/*
 * Turns a reward's kind and id into either a live model or a flat picture: the switch fills in a
 * model name or a sprite and tint, and the code after it shows one view and hides the other.
 */
#include "ui/reward_picture.h"

#include "economy/shop_manager.h"
#include "foundation/extensions.h"
#include "match/maps_manager.h"

namespace td {

void ShowRewardPicture(Image* picture, ItemPreview* model, RewardKind kind, int id) {
    const ShopManager* shop = ShopManager::Instance;
    std::string modelName;
    Color modelColor;
    SpritePtr sprite;
    Color tint{1.f, 1.f, 1.f, 1.f};
    switch (kind) {
        case RewardKind::Car:
            // Without a shop, or with an id TryAt cannot resolve, the name stays empty and the
            // flat picture is used, without a sprite.
            if (const ShopCarModel* c = shop ? Extensions::TryAt(shop->shopCars, id) : nullptr) {
                modelName = c->carModel;
                modelColor = c->color;
            }
            break;
        case RewardKind::Bowler:
            if (const ShopBowlerModel* b = shop ? Extensions::TryAt(shop->shopBowlers, id) : nullptr) {
                modelName = b->model;
                modelColor = b->color;
            }
            break;
        case RewardKind::Avatar:
            if (const ShopAvatarModel* a = shop ? Extensions::TryAt(shop->shopAvatars, id) : nullptr)
                if (a->picture) sprite = Sprite::FromTexture(a->picture, a->sprite);
            break;
        case RewardKind::Flag:
            if (const ShopFlagModel* f = shop ? Extensions::TryAt(shop->shopFlags, id) : nullptr)
                if (f->picture) sprite = Sprite::FromTexture(f->picture, f->flagName);
            break;
        case RewardKind::Map:
            // An arena reward has no sprite here; its preview colour tints the bare picture.
            if (const MapsManager* maps = MapsManager::Instance)
                if (const Map* m = Extensions::TryAt(maps->maps, id)) tint = m->previewColor;
            break;
        case RewardKind::Keys:
            sprite = RewardIcons::key;
            break;
        case RewardKind::Coins:
            sprite = RewardIcons::coin;
            break;
    }
    // A car or ball needs both a name and a preview to show as a model.
    const bool asModel = !modelName.empty() && model;
    if (model) {
        model->gameObject()->SetActive(asModel);
        if (asModel)
            model->Show(modelName, modelColor);
        else
            model->Clear();
    }
    if (picture) {
        picture->gameObject()->SetActive(!asModel);
        // Sprite and tint are both written every time, so a reused picture keeps nothing from the
        // previous reward.
        picture->sprite = sprite;
        picture->color = tint;
        picture->preserveAspect = true;
    }
}

}  // namespace td
