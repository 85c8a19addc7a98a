/*
 * Builds what a car shows: its body model, its chain and its flag. RequestCarRender picks the
 * model index, from the player's selection or the bot's match entry, and RenderCar replaces the
 * old objects with new ones. The same car can be rendered repeatedly, so RenderCar first removes
 * the model it made before.
 */
#include "vehicles/car_appearance.h"

#include "vehicles/bowler.h"
#include "vehicles/car_base.h"
#include "vehicles/car_scaler.h"
#include "vehicles/game_link.h"

namespace td {

void ApplyModel(GameObject& target, const std::string& model, Color color) {
    if (applyModelHook) applyModelHook(target, model, color);
}

namespace {
// A stored or drawn index outside its catalogue (negative included) reads as the first entry.
int InCatalogue(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count ? index : 0;
}
}  // namespace

void CarBase::RenderCar(int carModel) {
    if (GameObject* m = lastModel.get()) DestroyImmediate(m);
    if (GameObject* f = flagModel.get()) DestroyImmediate(f);
    lastModel.reset();
    flagModel.reset();

    const auto& cars = GameLink::Current().Cars();
    if (carModel < 0 || static_cast<size_t>(carModel) >= cars.size()) {
        Log::Warning("Car model out of range??");
        carModel = 0;
    }
    // An empty catalogue gives no body and leaves carShopModelIndex as it was, but chain and flags
    // are still handled.
    if (!cars.empty()) {
        carShopModelIndex = carModel;
        const ShopCarModel& entry = cars[static_cast<size_t>(carModel)];
        Transform* anchor = modelLocation ? modelLocation->transform() : transform();
        GameObject* model = gameObject()->scene()->CreateGameObject("model", anchor);
        model->transform()->SetLocalPosition(vec3::zero);
        model->transform()->SetLocalRotation(Euler(modelEuler));
        model->transform()->SetLocalScale(vec3::one);
        ApplyModel(*model, entry.carModel, entry.color);
        lastModel = model;
    }

    // The old ball and links go at once, before Build adds new ones, so the two sets do not exist
    // together.
    DropChainObjects(true);
    if (ChainBuilder* c = chain.get()) c->Build();
    if (auto* scaler = gameObject()->GetComponent<CarScaler>()) scaler->forceUpdateScale = true;

    const auto& flags = GameLink::Current().Flags();
    if (flags.empty()) return;
    // Drawn once and kept, so a bot shows the same flag after a re-render.
    if (flagTexture < 0) flagTexture = Random::Range(0, static_cast<int>(flags.size()));
    const int flagIndex = isPlayer ? InCatalogue(GameLink::Current().SelectedFlag(), flags.size())
                                   : InCatalogue(flagTexture, flags.size());
    const ShopFlagModel& flag = flags[static_cast<size_t>(flagIndex)];
    for (FlagDisplay* display : gameObject()->GetComponentsInChildren<FlagDisplay>(true)) {
        display->SetMaterial(std::make_unique<FlagMaterial>(display->baseMaterial, flag.flagModel));
        // The pole and cloth, once; the cloth then shows the chosen flag's picture when it has one.
        if (!display->transform()->Find("flag")) ApplyModel(*display->gameObject(), "flag", Color{});
        // Without a picture the cloth keeps the texture it has.
        if (!flag.picture) continue;
        if (Transform* cloth = display->transform()->Find("flag/cloth"))
            if (auto* r = cloth->gameObject()->GetComponent<MeshRenderer>())
                r->material()->mainTexture = flag.picture;
    }
}

void CarBase::RequestCarRender() {
    if (isPlayer) {
        RenderCar(InCatalogue(GameLink::Current().SelectedCarModel(), GameLink::Current().Cars().size()));
        return;
    }
    // A bot without a match entry is not rendered. Its carTheme goes in unchecked, since RenderCar
    // itself turns an index out of range into 0.
    if (MatchPlayer* me = matchPlayer()) RenderCar(me->carTheme);
}

}  // namespace td
