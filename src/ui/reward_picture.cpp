#include "ui/reward_picture.h"

#include "economy/shop_manager.h"
#include "match/maps_manager.h"

namespace td {

namespace {
template <typename T>
const T* At(const std::vector<T>& list, int id) {
    return id >= 0 && static_cast<size_t>(id) < list.size() ? &list[static_cast<size_t>(id)] : nullptr;
}
}  // namespace

void ShowRewardPicture(Image* picture, ItemPreview* model, RewardKind kind, int id) {
    const ShopManager* shop = ShopManager::Instance;
    std::string modelName;
    Color modelColor;
    SpritePtr sprite;
    Color tint{1.f, 1.f, 1.f, 1.f};
    switch (kind) {
        case RewardKind::Car:
            if (const ShopCarModel* c = shop ? At(shop->shopCars, id) : nullptr) {
                modelName = c->carModel;
                modelColor = c->color;
            }
            break;
        case RewardKind::Bowler:
            if (const ShopBowlerModel* b = shop ? At(shop->shopBowlers, id) : nullptr) {
                modelName = b->model;
                modelColor = b->color;
            }
            break;
        case RewardKind::Avatar:
            if (const ShopAvatarModel* a = shop ? At(shop->shopAvatars, id) : nullptr)
                if (a->picture) sprite = Sprite::FromTexture(a->picture, a->sprite);
            break;
        case RewardKind::Flag:
            if (const ShopFlagModel* f = shop ? At(shop->shopFlags, id) : nullptr)
                if (f->picture) sprite = Sprite::FromTexture(f->picture, f->flagName);
            break;
        case RewardKind::Map:
            if (const MapsManager* maps = MapsManager::Instance;
                maps && id >= 0 && static_cast<size_t>(id) < maps->maps.size())
                tint = maps->maps[static_cast<size_t>(id)].previewColor;
            break;
        case RewardKind::Keys:
            sprite = RewardIcons::key;
            break;
        case RewardKind::Coins:
            sprite = RewardIcons::coin;
            break;
    }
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
        picture->sprite = sprite;
        picture->color = tint;
        picture->preserveAspect = true;
    }
}

}  // namespace td
