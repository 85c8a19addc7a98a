/*
 * Plays .webm files from local folders as rewarded videos. Show rescans the folders, picks a clip,
 * builds a tree of UI objects under one root and starts the player. The clip's end, the close
 * button and the teardown of the view all meet in VideoAdView::End, which calls Finish once;
 * Finish removes the tree and raises the closing events. The view_ reference marks a show in
 * progress, and a show that cannot start raises showFailed and then closed.
 */
#include "services/local_video_ads.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/ui.h"
#include "platform/video.h"

namespace td {

namespace {

// The full-screen view of one show: the clip fitted to the window, the countdown, the close button.
class VideoAdView : public Component {
  public:
    // A plain pointer that End follows even during teardown, so the provider must outlive the
    // view.
    LocalVideoAds* provider = nullptr;
    Ref<VideoPlayer> player;
    Ref<Image> picture;
    Ref<Label> countdown;
    std::string prefix;
    bool finished = false;

    void Update() override {
        VideoPlayer* p = player.get();
        if (!p) return;
        if (Image* img = picture.get()) {
            if (!img->sprite || img->sprite->texture != p->texture())
                img->sprite = Sprite::FromTexture(p->texture(), "videoAd");
            // Transparent until the player has shown a frame, so no empty texture appears.
            img->color.a = p->framesShown() > 0 ? 1.f : 0.f;
        }
        // Rounded up, so 4.2 seconds left reads as 5 and 0 appears only when no time is left. A
        // negative rest is held at 0.
        if (Label* l = countdown.get())
            l->text = prefix + std::to_string(static_cast<int>(std::ceil(std::max(0.0, p->timeLeft()))));
    }
    void End(bool reachedEnd) {
        if (finished) return;
        // Set before Finish runs, because Finish destroys the root and OnDestroy then calls End
        // again.
        finished = true;
        if (provider) provider->Finish(reachedEnd);
    }
    // A view torn down with its scene ends the show too, so the game's sound always comes back.
    void OnDestroy() override { End(false); }
};

RectTransform* FullScreen(GameObject* go) {
    auto* rt = go->AddComponent<RectTransform>();
    rt->Stretch();
    return rt;
}

}  // namespace

LocalVideoAds::LocalVideoAds(std::vector<std::string> folders, VideoAdStyle style)
    : folders_(std::move(folders)), style_(std::move(style)) {}

void LocalVideoAds::Initialize(const std::string&, bool, RewardedVideoEvents events) {
    events_ = std::move(events);
    Rescan();
}

// Scans only if no scan has run yet; later calls answer from the kept list, which Show refreshes.
bool LocalVideoAds::IsAvailable() {
    if (!scanned_) Rescan();
    return !clips_.empty() && !showing();
}

// Folders are tried in order and the first with a readable clip supplies the whole list; lists are
// not merged. If the first folder has no playable clip and the second has two, those two are the
// result. A folder that cannot be opened sets the error code instead of throwing and counts as
// empty.
void LocalVideoAds::Rescan() {
    scanned_ = true;
    clips_.clear();
    for (const std::string& folder : folders_) {
        std::error_code ec;
        std::vector<std::string> found;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".webm" || !it->is_regular_file(ec)) continue;
            VideoInfo info;
            std::string error;
            // The header is enough for the list; FFmpeg loads when a clip is shown.
            if (Video::ReadHeader(path.string(), info, error))
                found.push_back(path.string());
            else
                Log::Warning(Str("Video refused: ", error));
        }
        if (found.empty()) continue;
        // Directory order is unspecified; sorting gives ties in Show a fixed winner.
        std::sort(found.begin(), found.end());
        clips_ = std::move(found);
        return;
    }
}

void LocalVideoAds::Show(const std::string&) {
    Scene* scene = Scene::Active();
    Rescan();
    if (showing() || clips_.empty() || !scene) {
        RewardedVideoEvents::Raise(events_.showFailed);
        RewardedVideoEvents::Raise(events_.closed);
        return;
    }
    // The least shown clip, the first of the list among equals.
    const std::string clip = *std::min_element(
        clips_.begin(), clips_.end(), [&](const auto& a, const auto& b) { return shown_[a] < shown_[b]; });
    // With counts A 1, B 0 and C 0, B plays now and C next time. The count rises before playback,
    // so a clip that fails to start also falls behind the others if a later scan lists it again.
    // Counts live in memory with this object.
    ++shown_[clip];

    GameObject* root = scene->CreateGameObject("VideoAd");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = style_.sortingOrder;
    auto* backdrop = root->AddComponent<Image>();  // catches every touch under the video
    backdrop->color = style_.background;
    auto* view = root->AddComponent<VideoAdView>();
    view->provider = this;
    view->prefix = style_.countdownPrefix;

    GameObject* pictureObject = scene->CreateGameObject("VideoAdPicture", root->transform());
    FullScreen(pictureObject);
    auto* fitter = pictureObject->AddComponent<AspectRatioFitter>();
    auto* picture = pictureObject->AddComponent<Image>();
    picture->raycastTarget = false;
    picture->color.a = 0.f;
    auto* player = pictureObject->AddComponent<VideoPlayer>();
    player->url = clip;
    // The only route that passes true, and so the only one from this view that earns the reward.
    player->loopPointReached.push_back([view](VideoPlayer&) { view->End(true); });

    GameObject* countdownObject = scene->CreateGameObject("VideoAdCountdown", root->transform());
    auto* crt = countdownObject->AddComponent<RectTransform>();
    // Anchors and pivot share the top left corner, so the position is an inset of 40 to the right
    // and 30 down.
    crt->anchorMin = crt->anchorMax = crt->pivot = Vector2(0.f, 1.f);
    crt->anchoredPosition = Vector2(40.f, -30.f);
    crt->sizeDelta = Vector2(600.f, style_.countdownSize * 1.4f);
    auto* label = countdownObject->AddComponent<Label>();
    label->fontSize = style_.countdownSize;
    label->color = style_.countdownColor;
    label->alignment = Label::HorizontalAlign::Left;
    label->raycastTarget = false;

    GameObject* closeObject = scene->CreateGameObject("VideoAdClose", root->transform());
    auto* brt = closeObject->AddComponent<RectTransform>();
    brt->anchorMin = brt->anchorMax = brt->pivot = Vector2(1.f, 1.f);
    brt->anchoredPosition = Vector2(-30.f, -30.f);
    brt->sizeDelta = Vector2(style_.closeSize);
    closeObject->AddComponent<Image>()->color = style_.closeColor;
    closeObject->AddComponent<Button>()->onClick.AddListener([view] { view->End(false); });
    GameObject* closeLabelObject = scene->CreateGameObject("VideoAdCloseText", closeObject->transform());
    FullScreen(closeLabelObject);
    auto* closeLabel = closeLabelObject->AddComponent<Label>();
    closeLabel->text = style_.closeText;
    closeLabel->fontSize = style_.closeSize * 0.6f;
    closeLabel->raycastTarget = false;

    view->player = player;
    view->picture = picture;
    view->countdown = label;
    view_ = root;
    if (!player->Play()) {
        // A clip that went bad since the scan: the show fails and the clip leaves the list.
        std::erase(clips_, clip);
        // Marked finished before Destroy, so that OnDestroy does not reach Finish and raise closed
        // a second time.
        view->finished = true;
        Destroy(root);
        view_ = {};
        RewardedVideoEvents::Raise(events_.showFailed);
        RewardedVideoEvents::Raise(events_.closed);
        return;
    }
    // Both sides are cast before dividing: 1920 by 1080 gives about 1.78, where integer division
    // would give 1.
    fitter->aspectRatio =
        static_cast<float>(player->info().width) / static_cast<float>(player->info().height);
    RewardedVideoEvents::Raise(events_.opened);
    RewardedVideoEvents::Raise(events_.started);
}

void LocalVideoAds::Finish(bool reachedEnd) {
    if (GameObject* root = view_.get()) {
        // Finish can also be called directly, without End. Marking the view here keeps its
        // teardown from calling back.
        if (auto* view = root->GetComponent<VideoAdView>()) view->finished = true;
        if (auto* player = root->GetComponentInChildren<VideoPlayer>()) player->Stop();
        Destroy(root);
    }
    // Cleared before the events go out, so a listener already sees showing() as false.
    view_ = {};
    // The reward is raised before closed, so a listener that settles the result on closing already
    // knows of it.
    if (reachedEnd) {
        RewardedVideoEvents::Raise(events_.ended);
        RewardedVideoEvents::Raise(events_.rewarded);
    }
    RewardedVideoEvents::Raise(events_.closed);
}

}  // namespace td
