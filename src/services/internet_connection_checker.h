#pragma once
// InternetConnectionChecker: whether the game is online, from a probe every `interval` seconds to the
// "connectivityUrl" setting, which must answer 204 (no content). The probe runs on the HTTP client's
// worker; its verdict is set on the main thread. Without an address nothing is probed and the game
// counts as offline: nothing outside is asked on the game's behalf.
#include <memory>
#include <string>

#include "platform/engine.h"

namespace td {

class InternetConnectionChecker : public SingletonComponent<InternetConnectionChecker> {
  public:
    static constexpr const char* kNoInternet = "No internet\nconnection!";

    bool internetReady = false;  // false until the first successful probe
    float interval = 10.f;       // seconds between probes
    int timeoutMs = 5000;        // a probe that takes longer fails

    // True when the last probe succeeded; otherwise asks for a probe now and, with showMsg, shows
    // "No internet\nconnection!" for 1.2 seconds.
    bool checkInternetConnection(bool showMsg);
    // One probe now; its verdict arrives later.
    void forceSingleCheck();
    const std::string& address() const { return url_; }

    void Awake() override;
    void Update() override;

  private:
    void Probe();

    std::string url_;
    bool probing_ = false;
    float nextProbe_ = 0.f;
    // Cleared with the component: a verdict that arrives later has no one to tell.
    std::shared_ptr<InternetConnectionChecker*> self_;
};

}  // namespace td
