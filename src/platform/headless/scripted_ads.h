#pragma once
// A rewarded-video provider that plays a script instead of a video: each show delivers the scripted
// events, each after its delay (real seconds from the show), so a test can produce every order the
// networks produce (rewarded before or after closed, a failed show, a close with nothing else).
#include <string>
#include <vector>

#include "platform/ads.h"

namespace td {

class ScriptedAds : public RewardedVideoProvider {
  public:
    enum class Event { Opened, Started, Ended, Rewarded, Closed, ShowFailed };
    struct Step {
        Event event;
        double after = 0.0;  // seconds after the show
    };

    bool available = true;
    // The events of the next shows; the last script repeats for later shows. Empty: a show does nothing.
    std::vector<std::vector<Step>> scripts;
    // What the game asked for, for tests.
    std::vector<std::string> placements;
    std::string appKey;
    bool consent = false;
    bool paused = false;

    void Initialize(const std::string& key, bool personal, RewardedVideoEvents e) override {
        appKey = key;
        consent = personal;
        events_ = std::move(e);
    }
    void SetConsent(bool personal) override { consent = personal; }
    bool IsAvailable() override { return available; }
    void Show(const std::string& placement) override;
    void SetPaused(bool p) override { paused = p; }
    void Update(double realSeconds) override;
    bool pending() const { return !pending_.empty(); }

  private:
    void Deliver(Event e);
    RewardedVideoEvents events_;
    std::vector<Step> pending_;
    double clock_ = 0.0;
    size_t shows_ = 0;
};

}  // namespace td
