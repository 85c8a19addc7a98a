/*
 * Builds a small promotional frame attached to the play button, laid out from a JSON view file
 * with built-in values for whatever is absent. The frame holds an inset picture, two video players
 * and a button that passes clicks to the ad component. It is left inactive, and a separate manager
 * object receives the ad, the play button and the locations to use. Without a play button nothing
 * is created.
 */
#include "content/promo_builder.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/json_reader.h"
#include "platform/ui.h"
#include "services/pendrix_manager.h"

namespace td {

namespace {
// Gives the fallback for anything but exactly two numbers, including the null passed for an absent
// key.
Vector2 Pair(const nlohmann::json& v, Vector2 fallback) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return fallback;
    return Vector2(v[0].get<float>(), v[1].get<float>());
}
}  // namespace

void BuildCrossPromotion(Scene& scene, const std::string& contentDir, const std::string& dataDir,
                         const std::string& storageUrl) {
    using json_reader::Get;
    GameObject* play = nullptr;
    // There is no break, so if several objects carry the name, the last one found is used.
    for (RectTransform* rt : scene.FindObjectsOfType<RectTransform>(true))
        if (rt->gameObject()->name == "PlayButton") play = rt->gameObject();
    if (!play) return;
    const nlohmann::json view =
        json_reader::ReadObjectFile(contentDir + "/promo/view.json").value_or(nlohmann::json::object());
    const Vector2 size = Pair(view.value("size", nlohmann::json()), Vector2(320.f, 180.f));
    const Vector2 offset = Pair(view.value("offset", nlohmann::json()), Vector2(24.f, 16.f));
    // The frame's scale follows the window's shape, as the menu around it does.
    const float aspect =
        static_cast<float>(Screen::height()) / static_cast<float>(std::max(1, Screen::width()));
    float scale = 0.8f;
    // The first band whose "below" exceeds height over width wins, so bands must be listed in
    // rising order. At 1920 x 1080 the ratio is 0.5625: a band below 0.6 matches, one below 0.5
    // does not.
    if (auto bands = view.find("scaleByAspect"); bands != view.end() && bands->is_array())
        for (const auto& band : *bands)
            if (aspect < Get<float>(band, "below", 0.f)) {
                scale = Get<float>(band, "scale", scale);
                break;
            }

    GameObject* container = scene.CreateGameObject("SmallPromoAd", play->transform());
    auto* rt = container->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vector2(1.f, 1.f);
    rt->pivot = Vector2(0.f, 0.f);
    rt->anchoredPosition = offset;
    // With both anchors on one point, sizeDelta is the full size: 320 x 180 at scale 0.8 gives 256
    // x 144.
    rt->sizeDelta = size * scale;
    auto* frame = container->AddComponent<Image>();
    frame->color = json_reader::Get<Color>(view, "frameColor", Color::FromHex(0xffffff));
    GameObject* pictureObject = scene.CreateGameObject("SmallPromoAdPicture", container->transform());
    auto* prt = pictureObject->AddComponent<RectTransform>();
    prt->Stretch();
    const float border = Get<float>(view, "frameWidth", 6.f);
    // Insetting the stretched picture leaves the container's own image visible around it as the
    // border, whose width is not scaled.
    prt->SetOffsetMin(Vector2(border));
    prt->SetOffsetMax(Vector2(-border));
    auto* picture = pictureObject->AddComponent<Image>();
    picture->raycastTarget = false;
    picture->color.a = 0.f;

    auto* ad = container->AddComponent<SmallPendrixAd>();
    ad->_container = container;
    ad->_clip_player = pictureObject->AddComponent<VideoPlayer>();
    ad->_url_player = container->AddComponent<VideoPlayer>();
    ad->picture = picture;
    Ref<SmallPendrixAd> adRef(ad);
    // The listener keeps a Ref and asks it on each click, so a click that finds no ad does
    // nothing.
    container->AddComponent<Button>()->onClick.AddListener([adRef] {
        if (SmallPendrixAd* a = adRef.get()) a->AdClicked();
    });
    container->SetActive(false);

    GameObject* managerObject = scene.CreateGameObject("PendrixManager");
    auto* manager = managerObject->AddComponent<PendrixManager>();
    manager->_smallPendrixAd = ad;
    manager->playButton = play->GetComponent<RectTransform>();
    manager->builtInFolder = contentDir + "/promo";
    manager->downloadFolder = dataDir + "/PendrixArt/smallAds";
    manager->defaultAdsPath = contentDir + "/promo/default_ads.json";
    manager->storageUrl = storageUrl;
}

}  // namespace td
