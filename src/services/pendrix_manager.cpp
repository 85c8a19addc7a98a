/*
 * Decides when a promotion clip may appear and plays it. Start builds the clip set and the
 * storage, then Activate waits for analytics and the remote values before it switches the watch
 * on. From then on Update compares the play button's visibility with the last frame's, and each
 * change opens or closes the clip. The view picks a player, counts loops and tells its static
 * listener lists about loops, taps and closings. The remote switches can end the watch at any
 * later frame.
 */
#include "services/pendrix_manager.h"

#include <fstream>
#include <iterator>

#include "foundation/remote_config.h"
#include "services/analytics_manager.h"
#include "ui/small_dialogs.h"

namespace td {

namespace {

void Raise(const std::vector<std::function<void()>>& listeners) {
    // Works on a copy, so a listener may add or remove listeners while the calls run.
    auto copy = listeners;
    for (auto& l : copy)
        if (l) l();
}

// The module's own two events, only with its consent.
void SendPromoEvent(const char* event, const std::string& name) {
    if (!PendrixManager::consent) return;
    if (AnalyticsManager* analytics = AnalyticsManager::Instance) analytics->sendPromotionEvent(event, name);
}

// Remote switches read as their defaults until the remote values exist.
bool Enabled() {
    return !RemoteConfig::smallPendrixEnabled.exists() || RemoteConfig::smallPendrixEnabled.Value();
}
bool ShowAfterClick() {
    return !RemoteConfig::smallPendrixShowAfterClick.exists() ||
           RemoteConfig::smallPendrixShowAfterClick.Value();
}

}  // namespace

// The view.
VideoPlayer* SmallPendrixAd::Playing() const {
    for (VideoPlayer* p : {_clip_player.get(), _url_player.get()})
        if (p && p->isPlaying()) return p;
    return nullptr;
}

void SmallPendrixAd::ShowSmallAd(const SmallAdConfig& config, const AdSetsManager& sets, int cycles) {
    if (cycles == 0 || cycles < -1) return;
    _config = config;
    VideoPlayer* player = nullptr;
    const std::string path = sets.PathFor(config.smallAdName);
    if (path.empty()) {
        Log::Info("no ads to show");
        return;
    }
    // rfind from position 0 tests for a prefix: a path that begins with the download folder goes
    // to _url_player, any other to _clip_player.
    player = path.rfind(sets.downloadFolder(), 0) == 0 ? _url_player.get() : _clip_player.get();
    if (!player) return;
    player->url = path;
    player->isLooping = true;
    // The event, the container and the running flag wait for a successful start, so a clip that
    // fails is neither reported nor left as an empty frame.
    if (!player->Play()) return;
    Log::Info(Str("Promotion clip shown: ", config.smallAdName));
    SendPromoEvent("smallAdShowed", config.smallAdName);
    if (GameObject* c = _container.get()) c->SetActive(true);
    _cyclesToShow = cycles;
    running = true;
}

// With 2 cycles the first loop end lowers the count to 1 and play goes on; the second finds 1 and
// closes. At -1 the count is never touched.
void SmallPendrixAd::LoopPointReached() {
    Raise(OnSmallAdLoopPointReached);
    if (_cyclesToShow == -1) return;
    const int before = _cyclesToShow--;
    if (before <= 1) Close();
}

// Ends through Hide rather than Close, so a tap raises OnSmallAdClicked but not OnSmallAdClosed.
// The manager's smallAdWasClicked mark lets the remote switch hold back further clips after a tap.
void SmallPendrixAd::AdClicked() {
    SendPromoEvent("smallAdClicked", _config.smallAdName);
    if (PendrixManager* m = PendrixManager::Instance) m->smallAdWasClicked = true;
    Raise(OnSmallAdClicked);
    // Only http and https addresses reach the browser, as every other link of the game.
    WebLink::Open(_config.androidStoreURL);
    Hide();
}

void SmallPendrixAd::Close() {
    Raise(OnSmallAdClosed);
    Hide();
}

void SmallPendrixAd::Hide() {
    running = false;
    for (VideoPlayer* p : {_clip_player.get(), _url_player.get()})
        if (p) p->Stop();  // the pictures go with the clip
    // Dropping the sprite makes Update build a fresh one for the next clip instead of showing the
    // old picture.
    if (Image* img = picture.get()) img->sprite = nullptr;
    if (GameObject* c = _container.get()) c->SetActive(false);
}

void SmallPendrixAd::Update() {
    VideoPlayer* p = Playing();
    Image* img = picture.get();
    if (!p || !img) return;
    if (!img->sprite || img->sprite->texture != p->texture())
        img->sprite = Sprite::FromTexture(p->texture(), "promo");
    img->color.a = p->framesShown() > 0 ? 1.f : 0.f;
}

// The manager.
void PendrixManager::Awake() {
    if (!RegisterInstance()) {
        Destroy(gameObject());
        return;
    }
    startTime = Time::realtimeSinceStartup();
}

void PendrixManager::Start() {
    // A refused duplicate may still get here before its object is gone; it must not build storage
    // or start the coroutine.
    if (!isRegistered()) return;
    // The folders and the store address are set by whoever built the menu, after creation.
    sets_ = std::make_unique<AdSetsManager>(builtInFolder, downloadFolder);
    storage_ = std::make_shared<RemoteStorage>(storageUrl);
    if (SmallPendrixAd* view = _smallPendrixAd.get())
        for (VideoPlayer* p : {view->_clip_player.get(), view->_url_player.get()})
            if (p)
                p->loopPointReached.push_back([ad = _smallPendrixAd](VideoPlayer&) {
                    // The captured Ref is looked up at each loop end, so a view that is gone is
                    // skipped.
                    if (SmallPendrixAd* v = ad.get()) v->LoopPointReached();
                });
    StartCoroutine(Activate());
}

// Waits up to 30 times 0.5 seconds, about 15, for analytics to succeed or fail, and after success
// up to 15 more for the remote values. If those never come, the watch still starts, on the
// defaults. Loaded values that switch the feature off end the routine with active still false.
// Downloads are scheduled only when the values have loaded.
Routine PendrixManager::Activate() {
    for (int i = 0; i < 30; ++i) {
        AnalyticsManager* a = AnalyticsManager::Instance;
        if (a && (a->analyticsInitialized || a->analyticsInitError)) break;
        co_await WaitForSecondsRealtime{0.5f};
    }
    AnalyticsManager* a = AnalyticsManager::Instance;
    if (a && a->analyticsInitialized)
        for (int i = 0; i < 30 && !RemoteConfig::RemoteConfigLoaded; ++i)
            co_await WaitForSecondsRealtime{0.5f};
    const bool loaded = RemoteConfig::RemoteConfigLoaded;
    if (loaded && !Enabled()) co_return;
    active = true;
    if (loaded) StartCoroutine(FetchAfterDelay());
}

Routine PendrixManager::FetchAfterDelay() {
    co_await WaitForSecondsRealtime{3.f};
    if (RemoteConfig::smallPendrixFetchAndroid.Value()) FetchSmallAd();
}

// A remote list that parses wins outright and is not merged with the file. Missing, empty or
// unreadable remote text falls through to the file, and if that fails too the list is empty.
// Nothing is cached, so each call sees the current remote value.
std::vector<SmallAdConfig> PendrixManager::CurrentList() const {
    if (auto remote = RemoteConfig::service().GetValue("PendrixConfig");
        remote && !remote->StringValue().empty())
        if (auto parsed = PendrixConfig::Parse(remote->StringValue())) return parsed->SmallAdsConfigs;
    std::ifstream in(defaultAdsPath);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto parsed = PendrixConfig::Parse(text);
    return parsed ? parsed->SmallAdsConfigs : std::vector<SmallAdConfig>{};
}

void PendrixManager::FetchSmallAd() {
    if (sets_ && storage_) sets_->DownloadSmallAdSet(CurrentList(), *storage_);
}

void PendrixManager::ShowSmallAd(const std::string& placement) {
    SmallPendrixAd* view = _smallPendrixAd.get();
    if (!view || !sets_) return;
    if (auto entry = sets_->GetSmallAdConfig(CurrentList(), placement)) view->ShowSmallAd(*entry, *sets_);
}

bool PendrixManager::PlayButtonFullyOnScreen() const {
    RectTransform* rt = playButton.get();
    if (!rt || !rt->gameObject()->activeInHierarchy()) return false;
    const UIRect r = rt->ScreenRect();
    const auto w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // One edge outside is enough to fail: on a screen 1920 wide, a button from 1800 to 2000 does
    // not count. A rectangle without width is refused as well.
    return r.width() > 0.f && r.min.x >= 0.f && r.min.y >= 0.f && r.max.x <= w && r.max.y <= h;
}

void PendrixManager::Update() {
    if (!active) return;
    const bool visible = PlayButtonFullyOnScreen();
    // Only a change acts, so a clip closed while the button stays visible is not reopened on the
    // next frame.
    if (visible != playButtonVisible) {
        playButtonVisible = visible;
        VisibilityChange(visible);
    }
    // Also catches remote values that arrive after Activate stopped waiting. Clearing active is
    // final for this manager, since only Activate sets it and Start runs that once.
    if (RemoteConfig::RemoteConfigLoaded && (!Enabled() || (!ShowAfterClick() && smallAdWasClicked))) {
        if (SmallPendrixAd* view = _smallPendrixAd.get(); view && view->running) view->Close();
        active = false;
    }
}

void PendrixManager::VisibilityChange(bool visible) {
    // The caller has already recorded the change, so a button that appears at second 4 brings no
    // clip at second 10; it must leave the screen and return first.
    if (Time::realtimeSinceStartup() - startTime < quietSeconds) return;
    canShowSmallAd = true;
    SmallPendrixAd* view = _smallPendrixAd.get();
    if (visible) {
        if (Enabled() && (ShowAfterClick() || !smallAdWasClicked)) {
            smallAdWasRunning = true;
            ShowSmallAd("");
        }
    } else if (view && view->running) {
        view->Close();
    }
}

}  // namespace td
