#pragma once
// Cross-promotion: while the main menu's play button is fully on screen (never in the first ten
// seconds after start), a small muted looping clip of another game plays beside it; a tap opens that
// game's address. Which entry shows comes from the remote list "PendrixConfig" (else the built-in
// data/promo/default_ads.json), least shown first; clips are built in (data/promo/) or downloaded
// from the "promoStorageUrl" store into the data folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/video.h"
#include "services/ad_sets_manager.h"
#include "services/remote_storage.h"

namespace td {

// The view: one clip in a small frame that catches taps.
class SmallPendrixAd : public Component {
  public:
    Ref<GameObject> _container;
    Ref<VideoPlayer> _clip_player;  // built-in clips
    Ref<VideoPlayer> _url_player;   // downloaded files
    Ref<Image> picture;
    SmallAdConfig _config;
    int _cyclesToShow = -1;  // -1 loops until closed
    bool running = false;

    static inline std::vector<std::function<void()>> OnSmallAdClicked, OnSmallAdClosed,
        OnSmallAdLoopPointReached;

    // Shows the entry's clip for `cycles` loops (-1 endless; nothing for 0 or less otherwise).
    void ShowSmallAd(const SmallAdConfig& config, const AdSetsManager& sets, int cycles = -1);
    void AdClicked();
    void Close();
    void Hide();
    void Update() override;

    void LoopPointReached();

  private:
    VideoPlayer* Playing() const;
};

class PendrixManager : public SingletonComponent<PendrixManager> {
  public:
    Ref<SmallPendrixAd> _smallPendrixAd;
    Ref<RectTransform> playButton;
    std::string builtInFolder;   // data/promo
    std::string downloadFolder;  // the data folder + "/PendrixArt/smallAds/"
    std::string storageUrl;      // "promoStorageUrl"
    std::string defaultAdsPath;  // the built-in list
    bool playButtonVisible = false;
    bool canShowSmallAd = false;
    bool smallAdWasClicked = false;
    bool smallAdWasRunning = false;
    float startTime = 0.f;
    // Seconds after start in which the play button's changes are ignored.
    float quietSeconds = 10.f;
    bool active = false;  // the visibility watch runs

    // The list in force: the remote one when set and readable, else the built-in one.
    std::vector<SmallAdConfig> CurrentList() const;
    // Both exist once the manager started.
    AdSetsManager* adSets() { return sets_.get(); }
    RemoteStorage* storage() { return storage_.get(); }
    // Downloads one missing clip.
    void FetchSmallAd();
    void ShowSmallAd(const std::string& placement);
    // The module's own analytics consent (the consent window sets it).
    static void setPendrixConsent(bool value) { consent = value; }
    static inline bool consent = true;

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    Routine Activate();
    Routine FetchAfterDelay();
    bool PlayButtonFullyOnScreen() const;
    void VisibilityChange(bool visible);
    std::unique_ptr<AdSetsManager> sets_;
    std::shared_ptr<RemoteStorage> storage_;
};

}  // namespace td
